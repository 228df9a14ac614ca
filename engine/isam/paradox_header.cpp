/*
 * Reads and writes the header block of a Paradox table or primary index file. parseParadoxHeader
 * takes the fixed little-endian fields from set offsets and checks them. It then walks the
 * variable part in order: two bytes per field (type and size), skipped pointer space, a fixed
 * table-name buffer, and zero-terminated field names in the table's code page.
 * serializeParadoxHeader writes the same parts in the same order, first fixing field offsets and
 * the header size from paradoxHeaderSizeFor. The version byte decides where field info starts (5
 * and above) and how long the name buffer is (12 and above).
 */
#include "engine/isam/paradox_header.h"

#include "engine/isam/isam_errors.h"

#include <QSet>
#include <QtEndian>

#include <cstring>

namespace veranth::engine::isam {

namespace {

constexpr int kFixedPart = 0x58;
constexpr int kExtendedPart = 0x78;  // 4.x and later carry 32 more bytes, the code page among them
constexpr int kNameBuffer = 79;
constexpr int kLongNameBuffer = 261;  // 7.x
constexpr int kBcdBytes = 17;
// Header sizes are rounded up to whole units of 2048 bytes.
constexpr int kHeaderUnit = 0x800;
constexpr int kMaxFields = 255;
// Written after the field numbers in version 5 and above; its sizeof counts the terminating zero.
const char kSortOrder[] = "ascii";

int fieldInfoStart(std::uint8_t version) { return version >= 5 ? kExtendedPart : kFixedPart; }
int nameBuffer(std::uint8_t version) { return version >= 12 ? kLongNameBuffer : kNameBuffer; }

std::uint16_t u16(const char* p) { return qFromLittleEndian<std::uint16_t>(p); }
std::uint32_t u32(const char* p) { return qFromLittleEndian<std::uint32_t>(p); }
void put16(char* p, int v) { qToLittleEndian<std::uint16_t>(static_cast<std::uint16_t>(v), p); }
void put32(char* p, std::uint32_t v) { qToLittleEndian<std::uint32_t>(v, p); }

// Fixed-size types must match their size exactly. For BCD the header byte is the number of
// decimals, 0 to 32. BLOb kinds hold a 10-byte descriptor plus a leader of up to 240 bytes.
bool validSize(std::uint8_t type, int size) {
    const int fixed = paradoxFixedSize(type);
    if (fixed > 0) return size == fixed;
    switch (type) {
    case paradox_type::kAlpha:
    case paradox_type::kBytes: return size >= 1 && size <= 255;
    case paradox_type::kBcd: return size >= 0 && size <= 32;
    default: return size >= kParadoxBlobDescriptor && size <= kParadoxBlobDescriptor + 240;  // BLOb kinds
    }
}

bool knownType(std::uint8_t type) {
    using namespace paradox_type;
    switch (type) {
    case kAlpha: case kDate: case kShort: case kLong: case kMoney: case kNumber: case kLogical:
    case kMemo: case kBlob: case kFormattedMemo: case kOle: case kGraphic:
    case kTime: case kTimestamp: case kAutoIncrement: case kBcd: case kBytes: return true;
    default: return false;
    }
}

}  // namespace

bool ParadoxField::isBlob() const {
    using namespace paradox_type;
    return type == kMemo || type == kBlob || type == kFormattedMemo || type == kOle || type == kGraphic;
}

bool ParadoxHeader::hasBlobs() const {
    for (const auto& f : fields)
        if (f.isBlob()) return true;
    return false;
}

// Sums the sizes of the leading key fields, never reading past the field list.
int ParadoxHeader::keySize() const {
    int size = 0;
    for (int i = 0; i < keyFields && i < static_cast<int>(fields.size()); ++i) size += fields[static_cast<size_t>(i)].size;
    return size;
}

int paradoxFixedSize(std::uint8_t type) {
    using namespace paradox_type;
    switch (type) {
    case kLogical: return 1;
    case kShort: return 2;
    case kDate: case kLong: case kTime: case kAutoIncrement: return 4;
    case kMoney: case kNumber: case kTimestamp: return 8;
    default: return 0;
    }
}

ParadoxHeader parseParadoxHeader(const QByteArray& bytes, qint64 fileSize, const QString& path) {
    auto refuse = [&](const QString& fault) { return malformedFile(path, fault); };
    // The fixed part must be present before any offset below is read.
    if (bytes.size() < kFixedPart) throw refuse(QStringLiteral("it is shorter than a Paradox header"));
    const char* p = bytes.constData();
    ParadoxHeader h;
    h.recordSize = u16(p);
    h.headerSize = u16(p + 0x02);
    h.fileType = static_cast<std::uint8_t>(p[0x04]);
    // The block size byte counts units of 1024 bytes.
    const int blockUnits = static_cast<unsigned char>(p[0x05]);
    h.recordCount = u32(p + 0x06);
    h.usedBlocks = u16(p + 0x0A);
    h.fileBlocks = u16(p + 0x0C);
    h.firstBlock = u16(p + 0x0E);
    h.lastBlock = u16(p + 0x10);
    h.indexRoot = u16(p + 0x1E);
    h.indexLevels = static_cast<unsigned char>(p[0x20]);
    const int fieldCount = u16(p + 0x21);
    h.keyFields = u16(p + 0x23);
    const std::uint32_t encryption = u32(p + 0x25);
    h.fileVersion = static_cast<std::uint8_t>(p[0x39]);
    h.autoIncrement = static_cast<std::int32_t>(u32(p + 0x49));

    if (h.fileType != paradox_file::kKeyedTable && h.fileType != paradox_file::kTable)
        throw refuse(QStringLiteral("its file type %1 is not a Paradox table").arg(h.fileType));
    if (h.fileVersion < 3 || h.fileVersion > 12)
        throw refuse(QStringLiteral("its version byte %1 is not one of a Paradox table").arg(h.fileVersion));
    if (blockUnits != 1 && blockUnits != 2 && blockUnits != 3 && blockUnits != 4 && blockUnits != 8 && blockUnits != 16 && blockUnits != 32)
        throw refuse(QStringLiteral("its block size (%1 KB) is not one Paradox uses").arg(blockUnits));
    h.blockSize = blockUnits * 1024;
    const int infoStart = fieldInfoStart(h.fileVersion);
    // The header must reach the start of the field info and lie within both the file and the bytes
    // given.
    if (h.headerSize < infoStart || h.headerSize > fileSize || h.headerSize > bytes.size())
        throw refuse(QStringLiteral("its header is cut short"));
    // Version 5 and above also carry a second encryption word at 0x5C.
    if (encryption != 0 || (h.fileVersion >= 5 && u32(p + 0x5C) != 0))
        throw refuse(QStringLiteral("it is protected by a password, and this engine reads no encrypted tables"));
    if (fieldCount < 1 || fieldCount > kMaxFields) throw refuse(QStringLiteral("it declares %1 fields").arg(fieldCount));
    if (h.keyFields > fieldCount) throw refuse(QStringLiteral("its key has more fields than the table"));
    // An unkeyed table is given no key fields, but only after the key count was checked against
    // the field count.
    if (h.fileType == paradox_file::kTable) h.keyFields = 0;
    // Older versions keep no code page, so the default of 437 stands.
    if (h.fileVersion >= 5) h.codePage = u16(p + 0x6A);

    int pos = infoStart;
    if (pos + 2 * fieldCount > h.headerSize) throw refuse(QStringLiteral("its field list is cut short"));
    int offset = 0;
    for (int i = 0; i < fieldCount; ++i, pos += 2) {
        ParadoxField f;
        f.type = static_cast<std::uint8_t>(p[pos]);
        const int size = static_cast<unsigned char>(p[pos + 1]);
        if (!knownType(f.type)) throw refuse(QStringLiteral("field %1 has the unknown type 0x%2").arg(i + 1).arg(f.type, 2, 16, QLatin1Char('0')));
        if (!validSize(f.type, size)) throw refuse(QStringLiteral("field %1 has the size %2, which its type cannot have").arg(i + 1).arg(size));
        // A BCD field always takes 17 bytes in the record; the header's size byte becomes its
        // decimals.
        f.size = f.type == paradox_type::kBcd ? kBcdBytes : size;
        f.decimals = f.type == paradox_type::kBcd ? size : 0;
        f.offset = offset;
        offset += f.size;
        h.fields.push_back(f);
    }
    if (offset != h.recordSize)
        throw refuse(QStringLiteral("its fields take %1 bytes but its records are %2").arg(offset).arg(h.recordSize));
    // A record must fit a block after its 6-byte block header, so a 2048-byte block takes records
    // of at most 2042 bytes and recordsPerBlock is at least 1.
    if (h.recordSize < 1 || h.recordSize > h.blockSize - kParadoxBlockHeader)
        throw refuse(QStringLiteral("its records of %1 bytes do not fit its blocks").arg(h.recordSize));

    // A code page of 0 is read as 437, and the stored number becomes that of the CodePage found.
    const auto codePage = CodePage::byNumber(h.codePage == 0 ? 437 : h.codePage);
    if (!codePage) throw refuse(QStringLiteral("its code page %1 is not one this engine knows").arg(h.codePage));
    h.codePage = codePage->number();

    // The pointers Paradox keeps in memory, then the table's name and the field names.
    pos += 4 + 4 * fieldCount;
    if (pos + nameBuffer(h.fileVersion) > h.headerSize) throw refuse(QStringLiteral("its table name is cut short"));
    // The name is Latin-1, ended by its first zero byte or by the end of the buffer.
    h.tableName = QString::fromLatin1(p + pos, static_cast<qsizetype>(qstrnlen(p + pos, static_cast<uint>(nameBuffer(h.fileVersion)))));
    pos += nameBuffer(h.fileVersion);
    QSet<QString> seen;
    for (auto& f : h.fields) {
        // The search for each name's terminator never goes past the header.
        const char* end = static_cast<const char*>(std::memchr(p + pos, 0, static_cast<size_t>(h.headerSize - pos)));
        if (!end) throw refuse(QStringLiteral("its field names are cut short"));
        f.name = codePage->decode(p + pos, end - (p + pos));
        if (f.name.trimmed().isEmpty()) throw refuse(QStringLiteral("a field has no name"));
        // Names are compared case-insensitively, so "Name" and "NAME" are refused as a pair.
        if (seen.contains(f.name.toLower())) throw refuse(QStringLiteral("two fields are named '%1'").arg(f.name));
        seen.insert(f.name.toLower());
        pos = static_cast<int>(end - p) + 1;
    }
    return h;
}

// A version 5 table with the fields "A" and "B" gives 120 + 4 + 4 + 8 + 79 + 4 for the names + 4
// for the field numbers + 6 for the sort order = 229, which rounds up to 2048.
int paradoxHeaderSizeFor(const ParadoxHeader& header) {
    const int count = static_cast<int>(header.fields.size());
    int size = fieldInfoStart(header.fileVersion) + 2 * count + 4 + 4 * count + nameBuffer(header.fileVersion);
    for (const auto& f : header.fields) size += static_cast<int>(f.name.toLatin1().size()) + 1;
    if (header.fileVersion >= 5) size += 2 * count + static_cast<int>(sizeof kSortOrder);
    return (size + kHeaderUnit - 1) / kHeaderUnit * kHeaderUnit;
}

// Offsets, the record size and the header size are computed again here, so a caller need not set
// them; primary index files keep the record size the caller gave. The zero-filled buffer supplies
// the name terminators and leaves the pointer space empty.
QByteArray serializeParadoxHeader(ParadoxHeader& h) {
    int offset = 0;
    for (auto& f : h.fields) {
        f.offset = offset;
        offset += f.size;
    }
    if (h.fileType != paradox_file::kPrimaryIndex) h.recordSize = offset;
    h.headerSize = paradoxHeaderSizeFor(h);
    QByteArray bytes(h.headerSize, '\0');
    char* p = bytes.data();
    const int count = static_cast<int>(h.fields.size());
    put16(p, h.recordSize);
    put16(p + 0x02, h.headerSize);
    p[0x04] = static_cast<char>(h.fileType);
    p[0x05] = static_cast<char>(h.blockSize / 1024);
    put32(p + 0x06, h.recordCount);
    put16(p + 0x0A, h.usedBlocks);
    put16(p + 0x0C, h.fileBlocks);
    put16(p + 0x0E, h.firstBlock);
    put16(p + 0x10, h.lastBlock);
    put16(p + 0x1E, h.indexRoot);
    p[0x20] = static_cast<char>(h.indexLevels);
    put16(p + 0x21, count);
    put16(p + 0x23, h.keyFields);
    p[0x39] = static_cast<char>(h.fileVersion);
    put32(p + 0x49, static_cast<std::uint32_t>(h.autoIncrement));
    if (h.fileVersion >= 5) {
        put16(p + 0x58, h.fileVersion);
        put16(p + 0x5A, h.fileVersion);
        put16(p + 0x64, count + 1);  // the highest field number given out
        put16(p + 0x68, count);
        put16(p + 0x6A, h.codePage);
    }
    int pos = fieldInfoStart(h.fileVersion);
    for (const auto& f : h.fields) {
        p[pos++] = static_cast<char>(f.type);
        // BCD fields write their decimals in the size byte, as parsing expects.
        p[pos++] = static_cast<char>(f.type == paradox_type::kBcd ? f.decimals : f.size);
    }
    pos += 4 + 4 * count;
    // The name is cut one byte short of the buffer so that a zero terminator always remains.
    const QByteArray table = h.tableName.toLatin1().left(nameBuffer(h.fileVersion) - 1);
    std::memcpy(p + pos, table.constData(), static_cast<size_t>(table.size()));
    pos += nameBuffer(h.fileVersion);
    for (const auto& f : h.fields) {
        const QByteArray name = f.name.toLatin1();
        std::memcpy(p + pos, name.constData(), static_cast<size_t>(name.size()));
        pos += static_cast<int>(name.size()) + 1;
    }
    if (h.fileVersion >= 5) {
        // Field numbers 1 to count follow the names, then the sort order name.
        for (int i = 0; i < count; ++i, pos += 2) put16(p + pos, i + 1);
        std::memcpy(p + pos, kSortOrder, sizeof kSortOrder);
    }
    return bytes;
}

}  // namespace veranth::engine::isam
