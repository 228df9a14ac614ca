/*
 * Translates field descriptions between the engine and Paradox in both directions. When a table is
 * created, paradoxFieldFor checks a field's name and picks a stored type and size for the target
 * version, refusing what the version cannot hold. When a table is opened, engineFieldOfParadox
 * gives the engine type a stored field reads as on its own. paradoxFieldCanHold then decides
 * whether the catalogue's recorded type may replace that reading.
 */
#include "engine/isam/paradox_type_map.h"

#include "engine/errors.h"

#include <QFileInfo>

namespace veranth::engine::isam {

namespace {

constexpr int kLongestName = 25;
constexpr int kLongestAlpha = 255;
constexpr int kMemoLeader = 10;

// Only builds the error; callers throw it.
EngineError refused(const QString& tablePath, const FieldInfo& field, const QString& why) {
    return EngineError(err::kNotSupported, QStringLiteral("The field '%1' of '%2' %3.").arg(field.name, QFileInfo(tablePath).fileName(), why));
}

ParadoxField stored(std::uint8_t type, int size) {
    ParadoxField f;
    f.type = type;
    // A size of 0 takes the type's fixed size; alpha and BLOb fields pass their own.
    f.size = size > 0 ? size : paradoxFixedSize(type);
    return f;
}

// Every engine type a number or BCD field may be read as.
bool isNumeric(FieldType type) {
    return type == FieldType::Byte || type == FieldType::Integer || type == FieldType::Long || type == FieldType::Currency ||
           type == FieldType::Single || type == FieldType::Double || type == FieldType::Boolean;
}

}  // namespace

ParadoxField paradoxFieldFor(const FieldInfo& field, ParadoxVersion version, const QString& tablePath) {
    const QString versionName = paradoxVersionName(version);
    if (field.name.size() > kLongestName)
        throw refused(tablePath, field, QStringLiteral("has a name longer than %1 characters, which a Paradox table cannot hold").arg(kLongestName));
    for (QChar c : field.name)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E || QStringLiteral("[]{}()\"").contains(c))
            throw refused(tablePath, field, QStringLiteral("has a name with the character '%1', which a Paradox field name cannot hold").arg(c));
    if (field.name.startsWith(QLatin1Char(' ')) || field.name.contains(QLatin1String("->")))
        throw refused(tablePath, field, QStringLiteral("has a name that a Paradox field cannot have"));
    // Versions without extended fields store Boolean as a short, Long as a number and Date as a
    // plain date.
    const bool extended = hasExtendedFields(version);
    ParadoxField f;
    using namespace paradox_type;
    switch (field.type) {
    case FieldType::Text:
        if (field.size > kLongestAlpha)
            throw refused(tablePath, field, QStringLiteral("holds %1 characters; an alpha field holds at most %2").arg(field.size).arg(kLongestAlpha));
        // Text of size 0 becomes a one-character alpha field.
        f = stored(kAlpha, std::max(1, field.size));
        break;
    case FieldType::Boolean: f = extended ? stored(kLogical, 0) : stored(kShort, 0); break;
    case FieldType::Byte:
    case FieldType::Integer: f = stored(kShort, 0); break;
    case FieldType::Long:
        // An auto-increment Long becomes a counter only where the version has one; elsewhere it is
        // a plain number.
        if (field.isAutoIncrement() && extended) f = stored(kAutoIncrement, 0);
        else f = extended ? stored(kLong, 0) : stored(kNumber, 0);
        break;
    case FieldType::Currency: f = stored(kMoney, 0); break;
    case FieldType::Single:
    case FieldType::Double: f = stored(kNumber, 0); break;
    case FieldType::Date: f = extended ? stored(kTimestamp, 0) : stored(kDate, 0); break;
    case FieldType::Memo:
    case FieldType::Binary:
    case FieldType::LongBinary:
        if (!hasBlobFields(version))
            throw refused(tablePath, field, QStringLiteral("holds %1, which a %2 table has no field for")
                                                .arg(field.type == FieldType::Memo ? QStringLiteral("long text") : QStringLiteral("binary data"), versionName));
        // A memo is a BLOb descriptor plus a 10-byte leader holding its start; other BLObs store
        // the descriptor alone.
        f = field.type == FieldType::Memo ? stored(kMemo, kParadoxBlobDescriptor + kMemoLeader) : stored(kBlob, kParadoxBlobDescriptor);
        break;
    }
    f.name = field.name;
    return f;
}

FieldInfo engineFieldOfParadox(const ParadoxField& d) {
    FieldInfo f;
    f.name = d.name;
    // Every field is fixed-size except alpha, which is marked variable.
    f.attributes = field_attr::kFixed;
    auto set = [&](FieldType type) {
        f.type = type;
        f.size = defaultFieldSize(type);
    };
    using namespace paradox_type;
    switch (d.type) {
    case kAlpha:
        f.type = FieldType::Text;
        f.size = d.size;
        f.attributes = field_attr::kVariable;
        break;
    case kBytes:
        f.type = FieldType::Binary;
        f.size = d.size;
        break;
    case kShort: set(FieldType::Integer); break;
    case kLong: set(FieldType::Long); break;
    case kAutoIncrement:
        set(FieldType::Long);
        f.attributes |= field_attr::kAutoIncrement;
        break;
    case kMoney: set(FieldType::Currency); break;
    case kNumber:
    case kBcd: set(FieldType::Double); break;
    case kLogical: set(FieldType::Boolean); break;
    case kDate:
    case kTime:
    case kTimestamp: set(FieldType::Date); break;
    case kMemo: set(FieldType::Memo); break;
    default: set(FieldType::LongBinary); break;  // BLOb, formatted memo, OLE, graphic
    }
    return f;
}

bool paradoxFieldCanHold(const ParadoxField& d, FieldType type) {
    using namespace paradox_type;
    switch (d.type) {
    case kAlpha: return type == FieldType::Text;
    // Boolean, Byte and Integer are all allowed on a short because paradoxFieldFor may store any
    // of them that way.
    case kShort: return type == FieldType::Byte || type == FieldType::Integer || type == FieldType::Boolean;
    case kLong:
    case kAutoIncrement: return type == FieldType::Byte || type == FieldType::Integer || type == FieldType::Long;
    case kMoney: return type == FieldType::Currency;
    case kNumber:
    case kBcd: return isNumeric(type);
    case kLogical: return type == FieldType::Boolean;
    case kDate:
    case kTime:
    case kTimestamp: return type == FieldType::Date;
    case kMemo: return type == FieldType::Memo;
    case kBytes: return type == FieldType::Binary;
    // The BLOb kinds can hold binary data in either of the engine's binary types.
    default: return type == FieldType::LongBinary || type == FieldType::Binary;
    }
}

}  // namespace veranth::engine::isam
