/*
 * Converts between the bytes of one non-BLOb Paradox record field and engine Values, and between
 * BLOb values and the bytes kept for them. decodeParadoxCell and encodeParadoxCell switch on the
 * field's Paradox type code. Each builds a Cell holding the field, the engine type and the
 * context, so every error names the file, the field and, on reading, the record; Cell::typed then
 * turns a value read in its stored kind into the engine field's kind. Integers and doubles are
 * stored big-endian with the sign bit turned (negative doubles wholly inverted), and a field of
 * all-zero bytes reads as Null.
 */
#include "engine/isam/paradox_cells.h"

#include "engine/conversions.h"
#include "engine/isam/isam_errors.h"

#include <QDate>
#include <QRegularExpression>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace veranth::engine::isam {

namespace {

// Day 1 of a Paradox date is 1 Jan of year 1; this is the Julian day number of the day before.
constexpr std::int64_t kJulianDayBeforeOne = 1721425;
constexpr std::int64_t kMillisecondsPerDay = 86400000;
// A BCD field holds 32 decimal digits, two per byte, in the 16 bytes after its leading sign byte:
// 17 bytes in all.
constexpr int kBcdDigits = 32;
// XOR with this maps signed order onto unsigned byte order: 1 is stored as 0x80000001 and -1 as
// 0x7FFFFFFF.
constexpr std::uint32_t kSign32 = 0x80000000u;

// Carries what each conversion step needs to build its error; built afresh for every cell and
// never outlives the call.
struct Cell {
    const ParadoxField& field;
    FieldType type;
    const ParadoxCellContext& context;

    // bad reports bytes already in the file that are no value of the field; doesNotFit reports a
    // value refused while writing.
    EngineError bad(const QString& fault) const { return badStoredValue(context.path, field.name, context.record, fault); }
    EngineError doesNotFit(const QString& fault) const { return valueDoesNotFit(context.path, field.name, fault); }

    // A value read in its stored kind, given in the kind the engine field has.
    Value typed(const Value& natural) const {
        const ValueType wanted = valueTypeOf(type);
        // Null, and values already of the wanted kind, pass through unchanged.
        if (natural.type() == wanted || natural.isNull()) return natural;
        try {
            return convertTo(natural, wanted);
        } catch (const EngineError&) {
            // A failed conversion of a stored value is reported as bad stored data, not as the
            // conversion's own error.
            throw bad(QStringLiteral("%1 does not fit a %2 field").arg(toText(natural), fieldTypeName(type)));
        }
    }
};

// True for a blank field. Decoding tests this first, so blank bytes are Null for every type.
bool allZero(const char* p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

std::int32_t readInt32(const char* p) { return static_cast<std::int32_t>(qFromBigEndian<std::uint32_t>(p) ^ kSign32); }
void writeInt32(char* p, std::int32_t v) { qToBigEndian<std::uint32_t>(static_cast<std::uint32_t>(v) ^ kSign32, p); }

// A set sign bit in the stored bits means a non-negative number, which only needs that bit
// cleared; otherwise every bit was inverted on writing and is inverted back.
double readDouble(const char* p) {
    std::uint64_t bits = qFromBigEndian<std::uint64_t>(p);
    bits = (bits & (1ull << 63)) ? bits & ~(1ull << 63) : ~bits;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Inverse of readDouble. 1.0 (0x3FF0…) is stored as 0xBFF0…, and -1.0 (0xBFF0…) as 0x400F…, so
// larger negatives sort lower. No double gives all-zero bytes, so zero is never read back as Null.
void writeDouble(char* p, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    bits = (bits & (1ull << 63)) ? ~bits : bits | (1ull << 63);
    qToBigEndian<std::uint64_t>(bits, p);
}

// Whether the double gives back the amount when read as Currency.
bool keepsAmount(double d, Currency amount) {
    try {
        return toCurrency(Value::doubleValue(d)) == amount;
    } catch (const EngineError&) {
        return false;  // rounded past the largest amount
    }
}

// Booleans give -1 for true and 0 for false. Fractions (2.5), non-finite values and magnitudes
// past 4e18 are refused, which also keeps the cast inside the int64 range.
std::int64_t wholeNumber(const Cell& cell, const Value& v) {
    if (v.type() == ValueType::Boolean) return toBoolean(v) ? -1 : 0;
    const double d = toDouble(v);
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 4e18)
        throw cell.doesNotFit(QStringLiteral("%1 is not a whole number").arg(toText(v)));
    return static_cast<std::int64_t>(d);
}

// Calendar parts of a date value, refused outside the years Paradox counts.
DateParts dateParts(const Cell& cell, const Value& v) {
    const double serial = toDate(v);
    if (!std::isfinite(serial)) throw cell.doesNotFit(QStringLiteral("the date is not finite"));
    const DateParts parts = splitDate(serial);
    if (parts.year < 1 || parts.year > 9999) throw cell.doesNotFit(QStringLiteral("the year %1 is outside the years 1 to 9999").arg(parts.year));
    return parts;
}

// Gives 1 for 1 Jan of year 1, counting on in the proleptic calendar QDate uses.
std::int32_t paradoxDay(const DateParts& parts) {
    return static_cast<std::int32_t>(QDate(parts.year, parts.month, parts.day).toJulianDay() - kJulianDayBeforeOne);
}

// DateParts carries no milliseconds, so the result is always a whole number of seconds times 1000.
std::int64_t millisecondsOf(const DateParts& parts) { return (parts.hour * 3600 + parts.minute * 60 + parts.second) * 1000ll; }

// The engine keeps times to the second; a stored millisecond part is rounded.
Value dateValue(const Cell& cell, std::int64_t day, std::int64_t ms) {
    // The bounds keep the day inside the years 1 to 9999 that the message names, and the
    // milliseconds inside one day.
    if (day < 1 || day > 3652059 || ms < 0 || ms >= kMillisecondsPerDay)
        throw cell.bad(QStringLiteral("day %1, millisecond %2 is not a date and time of the years 1 to 9999").arg(day).arg(ms));
    const QDate date = QDate::fromJulianDay(day + kJulianDayBeforeOne);
    // Rounds to the nearest second (1500 ms gives 2) and caps at 86399, so a time just before
    // midnight stays on its own day.
    const auto seconds = static_cast<int>(std::min<long long>(86399, std::llround(static_cast<double>(ms) / 1000.0)));
    return Value::date(dateSerial(date.year(), date.month(), date.day(), seconds / 3600, seconds / 60 % 60, seconds % 60));
}

// Negative values are stored with all 17 bytes inverted, so they are inverted back before the
// digits are read. The decimals come from the field, not from the leading byte.
Value decodeBcd(const Cell& cell, const char* p) {
    unsigned char b[17];
    std::memcpy(b, p, sizeof b);
    const bool negative = (b[0] & 0x80) == 0;
    if (negative)
        for (auto& c : b) c = static_cast<unsigned char>(~c);
    QString text = negative ? QStringLiteral("-") : QString();
    const int decimals = cell.field.decimals;
    for (int i = 0; i < kBcdDigits; ++i) {
        const int digit = (i % 2 == 0) ? b[1 + i / 2] >> 4 : b[1 + i / 2] & 0x0F;
        if (digit > 9) throw cell.bad(QStringLiteral("its BCD digits are not decimal"));
        // With 2 decimals the point goes before digit 30, leaving 30 whole digits. With 0 decimals
        // the index never reaches 32, so no point is added.
        if (i == kBcdDigits - decimals) text += QLatin1Char('.');
        text += QChar(QLatin1Char(static_cast<char>('0' + digit)));
    }
    // Currency is parsed from the digit text and never passes through a double, so its value stays
    // exact.
    if (cell.type == FieldType::Currency) {
        if (auto c = parseCurrencyInRange(text)) return Value::currency(*c);
        throw cell.bad(QStringLiteral("%1 is outside the range of Currency").arg(text));
    }
    return cell.typed(Value::doubleValue(text.toDouble()));
}

void encodeBcd(const Cell& cell, const Value& v, char* out) {
    const int decimals = cell.field.decimals;
    // Currency keeps its own exact text. Any other value is formatted with exactly the field's
    // decimals, rounding what lies past them.
    QString text = v.type() == ValueType::Currency ? currencyToText(v.rawCurrency()) : QString::number(toDouble(v), 'f', decimals);
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative) text.remove(0, 1);
    QString whole = text.section(QLatin1Char('.'), 0, 0);
    QString fraction = text.section(QLatin1Char('.'), 1);
    // Only nonzero digits past the field's decimals are refused; trailing zeros are simply cut off
    // at the next step.
    if (fraction.size() > decimals && fraction.mid(decimals).contains(QRegularExpression(QStringLiteral("[1-9]"))))
        throw cell.doesNotFit(QStringLiteral("%1 has more than %2 decimals").arg(toText(v)).arg(decimals));
    fraction = fraction.left(decimals).leftJustified(decimals, QLatin1Char('0'));
    while (whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
    if (whole.size() > kBcdDigits - decimals) throw cell.doesNotFit(QStringLiteral("%1 has too many digits").arg(toText(v)));
    const QString digits = whole.rightJustified(kBcdDigits - decimals, QLatin1Char('0')) + fraction;
    unsigned char b[17] = {};
    // The sign bit set marks a non-negative value; the decimals (at most 32) fill the low bits.
    // This byte is never zero, so a stored zero is never read as Null.
    b[0] = static_cast<unsigned char>(0x80 | decimals);
    for (int i = 0; i < kBcdDigits; ++i) {
        const int digit = digits[i].digitValue();
        b[1 + i / 2] = static_cast<unsigned char>(b[1 + i / 2] | (i % 2 == 0 ? digit << 4 : digit));
    }
    // A negative number whose digits are all zero, such as -0.00, is stored as positive zero.
    if (negative && digits.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        for (auto& c : b) c = static_cast<unsigned char>(~c);
    std::memcpy(out, b, sizeof b);
}

// The caller has already zeroed `out`, so a shorter text is left padded with zero bytes.
void encodeText(const Cell& cell, const QString& text, char* out) {
    QChar unencodable;
    const qsizetype written = cell.context.codePage.encodeInto(text, out, cell.field.size, &unencodable);
    // The code reads a result of -1 as a text too long for the field, and any other negative
    // result as a character the code page lacks.
    if (written == -1)
        throw cell.doesNotFit(QStringLiteral("the text takes more than the %1 bytes the field holds").arg(cell.field.size));
    if (written < 0)
        throw cell.doesNotFit(QStringLiteral("code page %1 has no place for the character '%2' (U+%3)")
                                  .arg(cell.context.codePage.name(), QString(unencodable))
                                  .arg(unencodable.unicode(), 4, 16, QLatin1Char('0')));
    // Decoding ends the text at its first zero byte, so a NUL inside the text would cut it short
    // on reading.
    if (std::memchr(out, 0, static_cast<size_t>(written)))
        throw cell.doesNotFit(QStringLiteral("an alpha field cannot hold the character U+0000"));
}

}  // namespace

Value decodeParadoxCell(const ParadoxField& field, FieldType type, const char* p, const ParadoxCellContext& context) {
    using namespace paradox_type;
    const Cell cell{field, type, context};
    if (allZero(p, field.size)) return Value::null();
    switch (field.type) {
    case kAlpha:
        // The text ends at the first zero byte, or at the field size if it has none.
        return cell.typed(Value(context.codePage.decode(p, static_cast<qsizetype>(qstrnlen(p, static_cast<uint>(field.size))))));
    case kBytes: return cell.typed(Value::binary(QByteArray(p, field.size)));
    case kShort: {
        // Flipping the top bit turns the stored order back into signed: 0x8001 gives 1.
        const auto v = static_cast<std::int16_t>(qFromBigEndian<std::uint16_t>(p) ^ 0x8000u);
        return cell.typed(Value::integer(v));
    }
    case kLong:
    case kAutoIncrement: return cell.typed(Value::longValue(readInt32(p)));
    case kMoney:
    case kNumber: {
        const double d = readDouble(p);
        if (!std::isfinite(d)) throw cell.bad(QStringLiteral("it holds a number that is not finite"));
        return cell.typed(Value::doubleValue(d));
    }
    case kLogical: {
        const auto b = static_cast<unsigned char>(p[0]);
        if (b != 0x80 && b != 0x81) throw cell.bad(QStringLiteral("the byte 0x%1 is no logical value").arg(b, 2, 16, QLatin1Char('0')));
        return cell.typed(Value::boolean(b == 0x81));
    }
    case kDate: return cell.typed(dateValue(cell, readInt32(p), 0));
    case kTime: {
        const std::int32_t ms = readInt32(p);
        if (ms < 0 || ms >= kMillisecondsPerDay) throw cell.bad(QStringLiteral("%1 milliseconds is not a time of day").arg(ms));
        // The milliseconds of the day become a day fraction: 43200000 ms gives 43200 s, which is
        // 0.5.
        return cell.typed(Value::date(static_cast<double>(std::min<long long>(86399, std::llround(ms / 1000.0))) / 86400.0));
    }
    case kTimestamp: {
        const double ms = readDouble(p);
        // The stored double counts milliseconds on the same day numbering as dates. The upper
        // bound keeps the cast below within int64 range before dateValue checks the day.
        if (!std::isfinite(ms) || ms < 0 || ms > 1e15) throw cell.bad(QStringLiteral("it holds no date and time"));
        const auto whole = static_cast<std::int64_t>(ms);
        return cell.typed(dateValue(cell, whole / kMillisecondsPerDay, whole % kMillisecondsPerDay));
    }
    // decodeBcd does its own typing, so that Currency fields are read exactly.
    case kBcd: return decodeBcd(cell, p);
    // BLOb kinds reach this case; they are read through paradoxBlobValue instead.
    default: throw cell.bad(QStringLiteral("it is a BLOb field"));
    }
}

void encodeParadoxCell(const ParadoxField& field, FieldType type, const Value& v, char* out, const ParadoxCellContext& context) {
    using namespace paradox_type;
    const Cell cell{field, type, context};
    // Zeroing first leaves a missing value as blank bytes, which read back as Null, and pads
    // shorter text and bytes.
    std::memset(out, 0, static_cast<size_t>(field.size));
    if (v.isMissing()) return;
    switch (field.type) {
    case kAlpha: return encodeText(cell, toText(v), out);
    case kBytes: {
        // A non-binary value is stored as its text in UTF-8.
        const QByteArray bytes = v.type() == ValueType::Binary ? v.rawBinary() : toText(v).toUtf8();
        if (bytes.size() > field.size)
            throw cell.doesNotFit(QStringLiteral("%1 bytes do not fit the %2 the field holds").arg(bytes.size()).arg(field.size));
        std::memcpy(out, bytes.constData(), static_cast<size_t>(bytes.size()));
        return;
    }
    case kShort: {
        // -32768 has the bytes of a blank field.
        const std::int64_t n = wholeNumber(cell, v);
        if (n < -32767 || n > 32767) throw cell.doesNotFit(QStringLiteral("%1 is outside -32767 to 32767").arg(n));
        qToBigEndian<std::uint16_t>(static_cast<std::uint16_t>(static_cast<std::uint16_t>(n) ^ 0x8000u), out);
        return;
    }
    case kLong:
    case kAutoIncrement: {
        const std::int64_t n = wholeNumber(cell, v);
        // The lowest int32 is refused, like -32768 for short fields, because its stored bytes
        // would be all zero and read back as Null.
        if (n <= std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
            throw cell.doesNotFit(QStringLiteral("%1 is outside -2147483647 to 2147483647").arg(n));
        return writeInt32(out, static_cast<std::int32_t>(n));
    }
    case kMoney:
    case kNumber: {
        const double d = v.type() == ValueType::Currency ? v.rawCurrency().toDouble() : toDouble(v);
        if (!std::isfinite(d)) throw cell.doesNotFit(QStringLiteral("the number is not finite"));
        // Money is kept as a double; an amount the double would round is refused, not changed.
        if (type == FieldType::Currency && !keepsAmount(d, toCurrency(v)))
            throw cell.doesNotFit(QStringLiteral("%1 has more digits than a Paradox money field keeps exactly").arg(toText(v)));
        return writeDouble(out, d);
    }
    case kLogical: out[0] = static_cast<char>(toBoolean(v) ? 0x81 : 0x80); return;
    case kDate: {
        const DateParts parts = dateParts(cell, v);
        if (millisecondsOf(parts) != 0)
            throw cell.doesNotFit(QStringLiteral("%1 has a time of day, which a date field cannot keep").arg(dateToText(toDate(v))));
        return writeInt32(out, paradoxDay(parts));
    }
    case kTime: {
        const double serial = toDate(v);
        // A time field takes only a serial whose whole-day part is zero.
        if (std::trunc(serial) != 0) throw cell.doesNotFit(QStringLiteral("%1 has a date, which a time field cannot keep").arg(dateToText(serial)));
        return writeInt32(out, static_cast<std::int32_t>(millisecondsOf(splitDate(serial))));
    }
    case kTimestamp: {
        const DateParts parts = dateParts(cell, v);
        // Day 1 at 12:00 gives 86400000 + 43200000 = 129600000 ms.
        return writeDouble(out, static_cast<double>(paradoxDay(parts) * kMillisecondsPerDay + millisecondsOf(parts)));
    }
    case kBcd: return encodeBcd(cell, v, out);
    default: throw cell.doesNotFit(QStringLiteral("it is a BLOb field"));
    }
}

// Null gives no bytes, which paradoxBlobValue reads back as Null. Only Memo fields use the table's
// code page; other BLOb kinds take binary values as they are and anything else as UTF-8 text.
QByteArray paradoxBlobBytes(const ParadoxField& field, const Value& v, const ParadoxCellContext& context) {
    if (v.isMissing()) return QByteArray();
    if (field.type != paradox_type::kMemo) return v.type() == ValueType::Binary ? v.rawBinary() : toText(v).toUtf8();
    QByteArray bytes;
    QChar unencodable;
    if (!context.codePage.encode(toText(v), bytes, &unencodable))
        throw valueDoesNotFit(context.path, field.name,
                              QStringLiteral("code page %1 has no place for the character '%2' (U+%3)")
                                  .arg(context.codePage.name(), QString(unencodable))
                                  .arg(unencodable.unicode(), 4, 16, QLatin1Char('0')));
    return bytes;
}

Value paradoxBlobValue(const ParadoxField& field, FieldType type, const QByteArray& data, const ParadoxCellContext& context) {
    if (data.isEmpty()) return Value::null();
    const Cell cell{field, type, context};
    if (field.type == paradox_type::kMemo) return cell.typed(Value(context.codePage.decode(data)));
    // Non-memo BLObs given a textual engine type are decoded in the code page without going
    // through typed.
    if (isTextual(type)) return Value(context.codePage.decode(data));
    return Value::binary(data);
}

}  // namespace veranth::engine::isam
