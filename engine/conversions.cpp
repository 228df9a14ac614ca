/*
 * Converts Values between Basic's kinds and turns numbers, Currency amounts and dates into text
 * and back. Text input goes through parseNumber, parseCurrency or parseDateText. The three
 * whole-number conversions share toRoundedInteger, which rounds halves to even and then checks the
 * target's range. Failures throw EngineError with Type mismatch, Overflow or Invalid use of Null.
 * Dates are day serials counted from 30 Dec 1899: the whole part is the day and the fraction is
 * the time. splitDate breaks a serial into DateParts, dateToText formats those parts, and
 * convertTo dispatches on the target kind to the single-kind functions.
 */
#include "engine/conversions.h"

#include "engine/errors.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <cstdint>
#include <limits>

namespace veranth::engine {

namespace {

constexpr double kSecondsPerDay = 86400.0;
// Basic's date range: 1 Jan 100 to 31 Dec 9999.
constexpr double kFirstSerial = -657434.0;
constexpr double kLastSerial = 2958465.99999;

// The Julian day of serial 0 is computed once, on first use, and then reused by dateSerial and by
// the QDate fallback in splitDate.
qint64 julianDayOfSerialZero() {
    static const qint64 julian = QDate(1899, 12, 30).toJulianDay();
    return julian;
}

[[noreturn]] void throwMismatch(const Value& value, ValueType target) {
    // A text value's own content appears in the message, so the user sees the string that failed;
    // any other kind is reported by its type name.
    QString shown = value.isText() ? value.rawString() : Value::typeName(value.type());
    throw EngineError(err::kTypeMismatch, shown, Value::typeName(target));
}

[[noreturn]] void throwOverflow(double x) {
    // The value is written with 15 significant digits in the message, so a huge number is shown as
    // it was and not cut to six digits.
    throw EngineError(err::kOverflow, QString::number(x, 'g', 15));
}

void requireValue(const Value& value) {
    if (value.isNull()) throw EngineError(err::kInvalidUseOfNull);
}

// Basic writes exponents as "1E+20", never "1e+20".
QString numberText(double x, int significantDigits) {
    // Zero returns early as "0", so negative zero never appears as "-0".
    if (x == 0) return QStringLiteral("0");
    // For example, 1e20 with 15 digits gives "1e+20", which becomes "1E+20" after the replace
    // below.
    QString text = QString::number(x, 'g', significantDigits);
    text.replace(QLatin1Char('e'), QLatin1Char('E'));
    return text;
}

double rangeChecked(double x, double low, double high) {
    // A NaN fails every comparison, so it is tested on its own; without that test it would pass
    // through as in range.
    if (std::isnan(x) || x < low || x > high) throwOverflow(x);
    return x;
}

int expandTwoDigitYear(int year, qsizetype digits) {
    if (digits > 2) return year;
    // Only one- and two-digit years are expanded: "29" gives 2029, "30" gives 1930, while "0029"
    // has four digits and stays year 29.
    return year < 30 ? 2000 + year : 1900 + year;
}

int monthFromName(const QString& name) {
    const QString lower = name.toLower();
    // Fewer than three letters never name a month: "Ma" is rejected, and "mar" matches March
    // because "march" starts with it.
    if (lower.size() < 3) return 0;
    for (int m = 1; m <= 12; ++m) {
        const QString full = monthName(m, false).toLower();
        if (full.startsWith(lower)) return m;
    }
    if (lower == QStringLiteral("sept")) return 9;
    return 0;
}

std::optional<double> serialIfValid(int year, int month, int day) {
    // QDate rejects impossible dates such as 31/04, so a text that fits a pattern but names no
    // real day gives nullopt and not a rolled-over date.
    if (!QDate::isValid(year, month, day)) return std::nullopt;
    return dateSerial(year, month, day);
}

std::optional<double> parseDatePart(const QString& text) {
    static const QRegularExpression iso(QStringLiteral(R"(^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})$)"));
    static const QRegularExpression dayFirst(QStringLiteral(R"(^(\d{1,2})[-/.](\d{1,2})[-/.](\d{2}|\d{4})$)"));
    static const QRegularExpression dayName(
        QStringLiteral(R"(^(\d{1,2})[-/ ]+([A-Za-z]+)\.?[-/ ,]+(\d{2}|\d{4})$)"));
    static const QRegularExpression nameDay(
        QStringLiteral(R"(^([A-Za-z]+)\.?[-/ ]+(\d{1,2})(?:st|nd|rd|th)?[-/ ,]+(\d{2}|\d{4})$)"));

    // The patterns are tried in order, and the first that matches decides the result with no
    // fallback. "04/16/2004" matches dayFirst, reads 16 as the month, and yields nullopt.
    if (auto m = iso.match(text); m.hasMatch())
        return serialIfValid(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (auto m = dayFirst.match(text); m.hasMatch())
        return serialIfValid(expandTwoDigitYear(m.captured(3).toInt(), m.capturedLength(3)), m.captured(2).toInt(),
                             m.captured(1).toInt());
    // This handles forms such as "05 Jan 2004" or "16-Apr-04". An unknown month word ends the
    // parse at once.
    if (auto m = dayName.match(text); m.hasMatch()) {
        const int month = monthFromName(m.captured(2));
        if (month == 0) return std::nullopt;
        return serialIfValid(expandTwoDigitYear(m.captured(3).toInt(), m.capturedLength(3)), month,
                             m.captured(1).toInt());
    }
    // This handles forms such as "April 16th, 2004". The ordinal suffix is matched and then
    // ignored.
    if (auto m = nameDay.match(text); m.hasMatch()) {
        const int month = monthFromName(m.captured(1));
        if (month == 0) return std::nullopt;
        return serialIfValid(expandTwoDigitYear(m.captured(3).toInt(), m.capturedLength(3)), month,
                             m.captured(2).toInt());
    }
    return std::nullopt;
}

// Signed-overflow aware reading of "&H" / "&O" literals: four hex digits are an Integer,
// eight a Long, as Basic reads them (&HFFFF is -1).
std::optional<double> parseRadixLiteral(const QString& digits, int base) {
    if (digits.isEmpty()) return std::nullopt;
    bool ok = false;
    const qulonglong raw = digits.toULongLong(&ok, base);
    if (!ok) return std::nullopt;
    // For hex, the digit count decides the width, not the value. "FFFF" (four digits) is an
    // Integer and reads as -1, while "0FFFF" has five digits and reads as the Long 65535. For
    // octal, the value decides: &O177777 is -1.
    const bool fitsInteger = base == 16 ? digits.size() <= 4 : raw <= 0177777;
    // Reinterpreting the bits as a signed 16-bit number is what turns 0xFFFF into -1 and 0x8000
    // into -32768.
    if (fitsInteger && raw <= 0xFFFF) return static_cast<double>(static_cast<std::int16_t>(raw));
    // The same applies at 32 bits: "FFFFFFFF" gives -1. Wider values stay unsigned.
    if (raw <= 0xFFFFFFFFull) return static_cast<double>(static_cast<std::int32_t>(raw));
    return static_cast<double>(raw);
}

std::optional<double> parseRadixPrefixed(const QString& text) {
    // Only "&H" and "&O", in either case, are accepted. Octal without the "O" is handled by val
    // before it calls this function.
    if (text.size() < 2 || text[0] != QLatin1Char('&')) return std::nullopt;
    const QChar kind = text[1].toUpper();
    if (kind == QLatin1Char('H')) return parseRadixLiteral(text.mid(2), 16);
    if (kind == QLatin1Char('O')) return parseRadixLiteral(text.mid(2), 8);
    return std::nullopt;
}

std::int64_t divideHalfEven(std::int64_t numerator, std::int64_t denominator) {
    // C++ division truncates toward zero, and the remainder takes the sign of the numerator. That
    // is why the remainder's magnitude is doubled and compared with the denominator, and the sign
    // of the numerator picks the direction of the step. With 10000 units per unit, 25000 gives 2
    // (half, 2 is even), 35000 gives 4, and -25000 gives -2.
    std::int64_t quotient = numerator / denominator;
    const std::int64_t remainder = numerator % denominator;
    const std::int64_t twice = 2 * (remainder < 0 ? -remainder : remainder);
    if (twice > denominator || (twice == denominator && (quotient % 2 != 0))) quotient += numerator < 0 ? -1 : 1;
    return quotient;
}

}  // namespace

// ---- Text ----------------------------------------------------------------------------------

QString toText(const Value& value) {
    switch (value.type()) {
    // Empty converts to "", whereas Null throws. toDisplayText is the form that turns Null into
    // "".
    case ValueType::Empty: return QString();
    case ValueType::Null: throw EngineError(err::kInvalidUseOfNull);
    // "True" and "False" are fixed English text, whatever the locale.
    case ValueType::Boolean: return value.rawBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ValueType::Byte:
    case ValueType::Integer:
    case ValueType::Long: return QString::number(value.rawInteger());
    case ValueType::Currency: return currencyToText(value.rawCurrency());
    // A Single shows 7 significant digits, so float noise in the value is not printed.
    case ValueType::Single: return numberText(value.rawDouble(), 7);
    case ValueType::Double: return numberText(value.rawDouble(), 15);
    case ValueType::Date: return dateToText(value.rawDouble());
    case ValueType::String: return value.rawString();
    case ValueType::Binary: {
        const QByteArray& bytes = value.rawBinary();
        // The bytes are read as UTF-16 code units, two per character, which reverses convertTo's
        // Binary-from-text path. A trailing odd byte is dropped by the halving.
        return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    }
    }
    return QString();
}

QString toDisplayText(const Value& value) { return value.isNull() ? QString() : toText(value); }

// ---- Numbers -------------------------------------------------------------------------------

double val(const QString& text) {
    QString compact;
    compact.reserve(text.size());
    // All blanks are removed before parsing, including those inside the number: " 12 34abc" reads
    // as 1234.
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            compact.append(c);
    static const QRegularExpression radix(QStringLiteral(R"(^&([Hh][0-9A-Fa-f]+|[Oo]?[0-7]+))"));
    if (auto m = radix.match(compact); m.hasMatch()) {
        QString literal = m.captured(1);
        // A bare "&17" gets an "O" put in front, giving "&O17", which reads as 15.
        if (literal[0].isDigit()) literal.prepend(QLatin1Char('O'));
        return parseRadixPrefixed(QLatin1Char('&') + literal).value_or(0);
    }
    // Only the leading numeric part is taken, and any trailing text is ignored. A "D" exponent is
    // accepted and rewritten as "E", so "1.5D2" gives 150.
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([EeDd][+-]?\d+)?)"));
    const auto m = decimal.match(compact);
    // Text with no leading number gives 0, not an error, which is how Val behaves.
    if (!m.hasMatch()) return 0;
    QString number = m.captured(0);
    number.replace(QLatin1Char('D'), QLatin1Char('E')).replace(QLatin1Char('d'), QLatin1Char('e'));
    return number.toDouble();
}

std::optional<double> parseNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    if (auto radixValue = parseRadixPrefixed(trimmed)) return radixValue;
    static const QRegularExpression number(
        QStringLiteral(R"(^[+-]?(\d{1,3}(,\d{3})+|\d+)?(\.\d*)?([EeDd][+-]?\d+)?$)"));
    const auto m = number.match(trimmed);
    if (!m.hasMatch()) return std::nullopt;
    // A sign or a lone "." would otherwise match the pattern, so text without a digit before or
    // after the point is refused: "." and "-" give nullopt.
    if (m.capturedLength(1) == 0 && m.capturedLength(3) <= 1) return std::nullopt;  // no digit at all
    QString plain = trimmed;
    plain.remove(QLatin1Char(','));
    plain.replace(QLatin1Char('D'), QLatin1Char('E')).replace(QLatin1Char('d'), QLatin1Char('e'));
    bool ok = false;
    const double x = plain.toDouble(&ok);
    if (!ok) return std::nullopt;
    return x;
}

double roundHalfEven(double x) {
    const double floor = std::floor(x);
    const double diff = x - floor;
    if (diff > 0.5) return floor + 1;
    if (diff < 0.5) return floor;
    // An exact half goes to the even neighbour. 2.5 has floor 2, which is even, so the result is
    // 2. -2.5 has floor -3, whose fmod is -1, so the result is -2.
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

double toDouble(const Value& value) {
    // Null is refused here, before the switch, so Null never reaches a case below.
    requireValue(value);
    switch (value.type()) {
    case ValueType::Empty: return 0;
    case ValueType::Boolean:
    case ValueType::Byte:
    case ValueType::Integer:
    case ValueType::Long: return static_cast<double>(value.rawInteger());
    case ValueType::Currency: return value.rawCurrency().toDouble();
    case ValueType::Single:
    case ValueType::Double:
    case ValueType::Date: return value.rawDouble();
    case ValueType::String:
        // Strings must hold a whole number, as parseNumber reads it, or the conversion is a Type
        // mismatch. val's lenient reading is not used here.
        if (auto x = parseNumber(value.rawString())) return *x;
        throwMismatch(value, ValueType::Double);
    default: throwMismatch(value, ValueType::Double);
    }
}

namespace {
// Whole-number conversions share one path: integer kinds exactly, Currency by its scaled
// units, everything else through Double; all round halves to even, then check the range.
std::int64_t toRoundedInteger(const Value& value, double low, double high, ValueType target) {
    requireValue(value);
    switch (value.type()) {
    case ValueType::Empty: return 0;
    case ValueType::Boolean:
    case ValueType::Byte:
    case ValueType::Integer:
    case ValueType::Long: {
        const auto n = value.rawInteger();
        // The integer kinds are only range-checked and never rounded: an Integer 300 converted to
        // Byte is an Overflow.
        rangeChecked(static_cast<double>(n), low, high);
        return n;
    }
    case ValueType::Currency: {
        // Currency is rounded from its exact scaled units, so no double rounding can move a half.
        const auto n = divideHalfEven(value.rawCurrency().scaled, Currency::kScale);
        rangeChecked(static_cast<double>(n), low, high);
        return n;
    }
    case ValueType::String:
    case ValueType::Single:
    case ValueType::Double:
    case ValueType::Date: break;
    default: throwMismatch(value, target);
    }
    double x = 0;
    if (value.isText()) {
        auto parsed = parseNumber(value.rawString());
        if (!parsed) throwMismatch(value, target);
        x = *parsed;
    } else {
        x = value.rawDouble();
    }
    // Text and floating kinds are rounded half-even before the range check. For a Byte, 255.5
    // rounds to 256 and overflows, while 254.5 rounds to 254.
    return static_cast<std::int64_t>(rangeChecked(roundHalfEven(x), low, high));
}
}  // namespace

bool toBoolean(const Value& value) {
    requireValue(value);
    if (value.isText()) {
        const QString t = value.rawString().trimmed();
        // The words are matched after trimming and without regard to case, so " yes " is true. Any
        // other text must parse as a number, and it is true when that number is non-zero.
        for (const char* yes : {"True", "Yes", "On"})
            if (t.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0) return true;
        for (const char* no : {"False", "No", "Off"})
            if (t.compare(QLatin1String(no), Qt::CaseInsensitive) == 0) return false;
        if (auto x = parseNumber(t)) return *x != 0;
        throwMismatch(value, ValueType::Boolean);
    }
    if (value.type() == ValueType::Binary) throwMismatch(value, ValueType::Boolean);
    // Currency is tested on its exact units, so the smallest amount, 0.0001, is still true.
    if (value.type() == ValueType::Currency) return value.rawCurrency().scaled != 0;
    return toDouble(value) != 0;
}

std::uint8_t toByte(const Value& value) {
    return static_cast<std::uint8_t>(toRoundedInteger(value, 0, 255, ValueType::Byte));
}

std::int16_t toInteger(const Value& value) {
    return static_cast<std::int16_t>(toRoundedInteger(value, -32768, 32767, ValueType::Integer));
}

std::int32_t toLong(const Value& value) {
    // The bounds are exact in double, so a rounded result equal to a bound is accepted.
    return static_cast<std::int32_t>(toRoundedInteger(value, -2147483648.0, 2147483647.0, ValueType::Long));
}

Currency toCurrency(const Value& value) {
    requireValue(value);
    switch (value.type()) {
    case ValueType::Currency: return value.rawCurrency();
    case ValueType::Empty: return Currency{};
    case ValueType::Boolean:
    case ValueType::Byte:
    case ValueType::Integer:
    // Integer kinds become whole Currency units exactly. Floating and date values take the double
    // path further down.
    case ValueType::Long: return Currency::fromUnits(value.rawInteger());
    case ValueType::String:
        if (auto c = parseCurrency(value.rawString())) return *c;
        break;
    case ValueType::Binary: throwMismatch(value, ValueType::Currency);
    default: break;
    }
    const double x = toDouble(value);
    // The value is scaled before rounding, so the fifth decimal is rounded half-even: 1.00005
    // lands on 10000 or 10001 units, depending on the double nearest that product.
    const double scaled = roundHalfEven(x * Currency::kScale);
    rangeChecked(scaled, -9.2233720368547758e18, 9.2233720368547748e18);
    return Currency{static_cast<std::int64_t>(scaled)};
}

float toSingle(const Value& value) {
    const double x = toDouble(value);
    // Only finite values larger than float's maximum are refused.
    if (std::isfinite(x) && std::fabs(x) > std::numeric_limits<float>::max()) throwOverflow(x);
    return static_cast<float>(x);
}

double toDate(const Value& value) {
    requireValue(value);
    if (value.type() == ValueType::Date) return value.rawDouble();
    if (value.isText()) {
        // Date forms are tried before plain numbers, so "2004-04-16" is a date, while "38000" is
        // taken as a serial and range-checked.
        if (auto serial = parseDateText(value.rawString())) return *serial;
        if (auto number = parseNumber(value.rawString())) return rangeChecked(*number, kFirstSerial, kLastSerial);
        throwMismatch(value, ValueType::Date);
    }
    if (value.type() == ValueType::Binary) throwMismatch(value, ValueType::Date);
    return rangeChecked(toDouble(value), kFirstSerial, kLastSerial);
}

Value convertTo(const Value& value, ValueType target) {
    // A value already of the target kind is returned as it is, without going through any
    // conversion function.
    if (value.isMissing() || value.type() == target) return value;
    switch (target) {
    case ValueType::Empty: return Value();
    case ValueType::Null: return Value::null();
    case ValueType::Boolean: return Value::boolean(toBoolean(value));
    case ValueType::Byte: return Value::byte(toByte(value));
    case ValueType::Integer: return Value::integer(toInteger(value));
    case ValueType::Long: return Value::longValue(toLong(value));
    case ValueType::Currency: return Value::currency(toCurrency(value));
    case ValueType::Single: return Value::single(toSingle(value));
    case ValueType::Double: return Value::doubleValue(toDouble(value));
    case ValueType::Date: return Value::date(toDate(value));
    case ValueType::String: return Value(toText(value));
    case ValueType::Binary:
        if (value.isText()) {
            const QString& s = value.rawString();
            // Each UTF-16 code unit becomes two bytes, the inverse of toText's Binary case.
            return Value::binary(QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2));
        }
        throwMismatch(value, target);
    }
    return value;
}

QString currencyToText(Currency c) {
    const bool negative = c.scaled < 0;
    // Work on the unsigned magnitude so the most negative value prints too.
    const auto magnitude = negative ? 0 - static_cast<std::uint64_t>(c.scaled) : static_cast<std::uint64_t>(c.scaled);
    // Example: -125000 units gives a magnitude of 125000, whole part 12 and fraction 5000. That
    // becomes "5000", then "5", then "-12.5". -1 unit gives "-0.0001".
    QString text = QString::number(magnitude / Currency::kScale);
    const auto fraction = magnitude % Currency::kScale;
    if (fraction != 0) {
        // Padding to four digits keeps the leading zeros of small fractions, and the trailing
        // zeros are then removed.
        QString digits = QString::number(fraction).rightJustified(4, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0'))) digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

namespace {

// Decimal text read exactly into Currency's scaled units. Past Currency's limits
// (922337203685477.5807 and -922337203685477.5808) it is out of range, whatever its
// leading zeros: "0000000000000012.50" comes from fixed-width files.
struct CurrencyText {
    std::optional<Currency> value;
    bool outOfRange = false;
};

CurrencyText readCurrencyText(const QString& text) {
    static const QRegularExpression plain(QStringLiteral(R"(^([+-])?(\d{1,3}(?:,\d{3})+|\d*)(?:\.(\d*))?$)"));
    const auto m = plain.match(text.trimmed());
    // A lone sign or a lone "." gives an empty value without setting outOfRange, so the caller
    // sees "not a Currency" rather than an overflow.
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0)) return {};
    QString whole = m.captured(2);
    whole.remove(QLatin1Char(','));
    qsizetype zeros = 0;
    while (zeros < whole.size() && whole[zeros] == QLatin1Char('0')) ++zeros;
    whole.remove(0, zeros);
    // Leading zeros are stripped before the digits are counted, so a zero-padded fixed-width field
    // is not mistaken for a value too large.
    if (whole.size() > 15) return {std::nullopt, true};
    // 15 digits times the scale, plus the fraction, stays far inside an unsigned 64-bit magnitude.
    std::uint64_t magnitude = whole.toULongLong() * static_cast<std::uint64_t>(Currency::kScale);
    const QString fraction = m.captured(3);
    // Only the first four fraction digits count as units: ".5" is padded to "5000".
    magnitude += fraction.left(4).leftJustified(4, QLatin1Char('0')).toULongLong();
    if (fraction.size() > 4) {
        const QString rest = fraction.mid(4);
        const int first = rest[0].digitValue();
        // Digits past the fourth round half-even on the last unit. "0.00015" is 1 unit plus an
        // exact half, and 1 is odd, so the result is 2 units. "0.00005" stays at 0. "0.000051"
        // goes up to 1.
        const bool beyondHalf = first > 5 || (first == 5 && rest.mid(1).contains(QRegularExpression(QStringLiteral("[1-9]"))));
        const bool exactlyHalf = first == 5 && !beyondHalf;
        if (beyondHalf || (exactlyHalf && (magnitude % 2 != 0))) magnitude += 1;
    }
    const bool negative = m.captured(1) == QLatin1String("-");
    // The negative limit is one unit larger, since the most negative Currency value has no
    // positive counterpart.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : static_cast<std::uint64_t>(INT64_MAX);
    if (magnitude > limit) return {std::nullopt, true};
    return {Currency{negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude)}};
}

}  // namespace

std::optional<Currency> parseCurrency(const QString& text) {
    const CurrencyText read = readCurrencyText(text);
    if (read.outOfRange) throwOverflow(text.trimmed().remove(QLatin1Char(',')).toDouble());
    return read.value;
}

std::optional<Currency> parseCurrencyInRange(const QString& text) { return readCurrencyText(text).value; }

// ---- Dates ---------------------------------------------------------------------------------

double dateSerial(int year, int month, int day, int hour, int minute, int second) {
    // Days are counted from serial zero with QDate's Julian day numbers, so the count is exact for
    // any year QDate supports.
    const double days = static_cast<double>(QDate(year, month, day).toJulianDay() - julianDayOfSerialZero());
    const double time = (hour * 3600 + minute * 60 + second) / kSecondsPerDay;
    // Before day 0 the fraction still counts forward from midnight: -1.25 is 29 Dec 1899 06:00.
    return days >= 0 ? days + time : days - time;
}

namespace {

// The Gregorian date of a day counted from 1 March of year 0, in whole-number arithmetic: exports
// and Format split millions of dates, and this is several times cheaper than a calendar object.
// Years before 1 are left to QDate, which has no year 0.
bool civilDate(long long day, DateParts& parts) {
    const long long z = day;
    // Division truncates toward zero, so a negative day count is shifted before dividing. That
    // makes the result a floor, and the era stays right for days before year 0's March.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long dayOfEra = z - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months are counted from March, so February, with its leap day, falls at the end of the
    // counting year. The month and year are then mapped back to the calendar.
    const long long monthFromMarch = (5 * dayOfYear + 2) / 153;
    const int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    // Years outside 1 to 999999 return false, and splitDate falls back to QDate for them.
    if (year < 1 || year > 999999) return false;
    parts.year = static_cast<int>(year);
    parts.month = month;
    parts.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    return true;
}

// Day 0 (30 Dec 1899) counted from 1 March of year 0.
constexpr long long kSerialZeroFromMarchOfYearZero = 693899;

}  // namespace

DateParts splitDate(double serial) {
    double whole = std::trunc(serial);
    // The time is rounded to the nearest second from the fraction's magnitude. A fraction such as
    // 0.999999 rounds to 86400 seconds.
    long long seconds = std::llround(std::fabs(serial - whole) * kSecondsPerDay);
    // 86400 rounded seconds is a full day, so the time becomes midnight and the day moves one step
    // away from zero, in the same direction as the serial's sign.
    if (seconds >= 86400) {
        seconds = 0;
        whole += serial >= 0 ? 1 : -1;
    }
    const auto day = static_cast<long long>(whole);
    DateParts parts;
    if (!civilDate(day + kSerialZeroFromMarchOfYearZero, parts)) {
        const QDate date = QDate::fromJulianDay(julianDayOfSerialZero() + day);
        date.getDate(&parts.year, &parts.month, &parts.day);
    }
    parts.hour = static_cast<int>(seconds / 3600);
    parts.minute = static_cast<int>(seconds / 60 % 60);
    parts.second = static_cast<int>(seconds % 60);
    // Day 0 was a Saturday (7); Sunday is 1.
    parts.dayOfWeek = static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;
    return parts;
}

std::optional<double> parseDateText(const QString& text) {
    QString rest = text.trimmed();
    if (rest.isEmpty()) return std::nullopt;
    static const QRegularExpression timeAtEnd(
        QStringLiteral(R"((?:^|[\sT])(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*([AaPp][Mm])?$)"));
    double time = 0;
    bool hasTime = false;
    if (auto m = timeAtEnd.match(rest); m.hasMatch()) {
        int hour = m.captured(1).toInt();
        const int minute = m.captured(2).toInt();
        const int second = m.captured(3).toInt();
        const QString half = m.captured(4).toUpper();
        if (!half.isEmpty()) {
            if (hour < 1 || hour > 12) return std::nullopt;
            // With AM or PM, 12 AM becomes hour 0 and 12 PM stays 12: "3:05 PM" gives 15:05.
            hour = (hour % 12) + (half == QLatin1String("PM") ? 12 : 0);
        }
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
        time = (hour * 3600 + minute * 60 + second) / kSecondsPerDay;
        hasTime = true;
        rest = rest.left(m.capturedStart(0)).trimmed();
    }
    // A time alone gives only the day fraction, on day 0. Text with neither a date nor a time
    // gives nullopt.
    if (rest.isEmpty()) return hasTime ? std::optional<double>(time) : std::nullopt;
    const auto day = parseDatePart(rest);
    if (!day) return std::nullopt;
    // For serials before day 0, the time is subtracted, the same convention dateSerial uses.
    return *day >= 0 ? *day + time : *day - time;
}

QString dateToText(double serial) {
    const DateParts p = splitDate(serial);
    // Only the whole part decides whether there is a date: serial 1 prints "31/12/1899", and
    // serial 0.5 prints "12:00:00".
    const bool hasDate = std::trunc(serial) != 0;
    const bool hasTime = p.hour != 0 || p.minute != 0 || p.second != 0;
    const QString date = QStringLiteral("%1/%2/%3")
                             .arg(p.day, 2, 10, QLatin1Char('0'))
                             .arg(p.month, 2, 10, QLatin1Char('0'))
                             .arg(p.year, 4, 10, QLatin1Char('0'));
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(p.hour, 2, 10, QLatin1Char('0'))
                             .arg(p.minute, 2, 10, QLatin1Char('0'))
                             .arg(p.second, 2, 10, QLatin1Char('0'));
    // Day 0 is "no date": Basic shows the time alone, midnight included.
    if (!hasDate) return time;
    return hasTime ? date + QLatin1Char(' ') + time : date;
}

double currentDateSerial() {
    // Local time is used, and only whole seconds are taken, so the milliseconds are dropped.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return dateSerial(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

QString monthName(int month, bool abbreviated) {
    static const char* const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
    // A month outside 1 to 12 gives an empty name.
    if (month < 1 || month > 12) return QString();
    const QString full = QString::fromLatin1(names[month - 1]);
    // The abbreviation is the first three letters of the full name, so September gives "Sep".
    return abbreviated ? full.left(3) : full;
}

}  // namespace veranth::engine
