#pragma once

#include "engine/isam/code_page.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace veranth::engine::isam {

// Field type codes of a Paradox header.
namespace paradox_type {
inline constexpr std::uint8_t kAlpha = 0x01;
inline constexpr std::uint8_t kDate = 0x02;
inline constexpr std::uint8_t kShort = 0x03;
inline constexpr std::uint8_t kLong = 0x04;
inline constexpr std::uint8_t kMoney = 0x05;
inline constexpr std::uint8_t kNumber = 0x06;
inline constexpr std::uint8_t kLogical = 0x09;
inline constexpr std::uint8_t kMemo = 0x0C;
inline constexpr std::uint8_t kBlob = 0x0D;
inline constexpr std::uint8_t kFormattedMemo = 0x0E;
inline constexpr std::uint8_t kOle = 0x0F;
inline constexpr std::uint8_t kGraphic = 0x10;
inline constexpr std::uint8_t kTime = 0x14;
inline constexpr std::uint8_t kTimestamp = 0x15;
inline constexpr std::uint8_t kAutoIncrement = 0x16;
inline constexpr std::uint8_t kBcd = 0x17;
inline constexpr std::uint8_t kBytes = 0x18;
}  // namespace paradox_type

// What the header's file type byte says the file is.
namespace paradox_file {
inline constexpr std::uint8_t kKeyedTable = 0;
inline constexpr std::uint8_t kPrimaryIndex = 1;
inline constexpr std::uint8_t kTable = 2;
}  // namespace paradox_file

// The bytes a BLOb field keeps in the record after its leader: where the data is in the
// .mb file, how long it is, and a modification number.
inline constexpr int kParadoxBlobDescriptor = 10;
inline constexpr int kParadoxBlockHeader = 6;

struct ParadoxField {
    QString name;
    std::uint8_t type = paradox_type::kAlpha;
    // Bytes in the record; for BCD the header holds the decimals and the record 17 bytes.
    int size = 0;
    int decimals = 0;  // BCD only
    int offset = 0;    // in the record

    bool isBlob() const;
    int leaderSize() const { return isBlob() ? size - kParadoxBlobDescriptor : 0; }
};

struct ParadoxHeader {
    std::uint8_t fileType = paradox_file::kTable;
    std::uint8_t fileVersion = 0;
    int recordSize = 0;
    int headerSize = 0;
    int blockSize = 2048;
    std::uint32_t recordCount = 0;
    int usedBlocks = 0;
    int fileBlocks = 0;
    int firstBlock = 0;
    int lastBlock = 0;
    int indexRoot = 0;    // primary index files only
    int indexLevels = 0;  // primary index files only
    int keyFields = 0;    // the leading fields that make the primary key
    std::int32_t autoIncrement = 0;
    int codePage = 437;
    QString tableName;
    std::vector<ParadoxField> fields;

    bool keyed() const { return fileType == paradox_file::kKeyedTable && keyFields > 0; }
    bool hasBlobs() const;
    int keySize() const;
    int recordsPerBlock() const { return (blockSize - kParadoxBlockHeader) / recordSize; }
};

// Stored size of a field of this type, or 0 when the type's size is given per field.
int paradoxFixedSize(std::uint8_t type);

// Reads the header of a table or primary index file of `fileSize` bytes; a header that is
// cut short, names an unknown field type, or whose fields do not add up to the record is
// refused (3343 naming the file and the fault). `bytes` holds at least the header.
ParadoxHeader parseParadoxHeader(const QByteArray& bytes, qint64 fileSize, const QString& path);
// The header block as the file holds it, `header.headerSize` bytes; fills in the offsets.
QByteArray serializeParadoxHeader(ParadoxHeader& header);
// The header size a table of these fields needs, in whole 2K units as Paradox writes them.
int paradoxHeaderSizeFor(const ParadoxHeader& header);

}  // namespace veranth::engine::isam
