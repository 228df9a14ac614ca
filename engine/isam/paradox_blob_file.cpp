/*
 * Reads and writes the BLOb file beside a table. A record stores a reference of pointer, length
 * and modification number, packed little-endian into 10 bytes. The reader checks that a reference
 * lands inside the file and inside its block, which is either a block of its own or a slot in a
 * block shared by small BLObs. Anything else it refuses with malformedFile. The writer builds a
 * whole new file in memory: a header chunk, then one block per BLOb.
 */
#include "engine/isam/paradox_blob_file.h"

#include "engine/errors.h"
#include "engine/isam/isam_errors.h"

#include <QtEndian>

#include <cstring>

namespace veranth::engine::isam {

namespace {

// Block offsets and sizes are whole multiples of this; the file's first chunk is the header.
constexpr qint64 kChunk = 4096;
constexpr std::uint8_t kHeaderBlock = 0;
constexpr std::uint8_t kSingleBlock = 2;
constexpr std::uint8_t kSharedBlock = 3;
// A block of its own holds a type byte, a 2-byte chunk count, a 4-byte length and a 2-byte
// modification number, so data starts at byte 9.
constexpr int kSingleDataStart = 9;
// A shared block's slot table of kSlots 5-byte entries starts here, so its data can begin no
// earlier than byte 12 + 64*5 = 332.
constexpr int kSlotTable = 12;
constexpr int kSlots = 64;
constexpr std::uint8_t kOwnBlock = 0xFF;

}  // namespace

ParadoxBlobRef readBlobRef(const char* d) {
    return {qFromLittleEndian<std::uint32_t>(d), qFromLittleEndian<std::uint32_t>(d + 4), qFromLittleEndian<std::uint16_t>(d + 8)};
}

void writeBlobRef(char* d, const ParadoxBlobRef& ref) {
    qToLittleEndian<std::uint32_t>(ref.pointer, d);
    qToLittleEndian<std::uint32_t>(ref.length, d + 4);
    qToLittleEndian<std::uint16_t>(ref.modification, d + 8);
}

std::unique_ptr<ParadoxBlobReader> ParadoxBlobReader::open(const QString& path) {
    std::unique_ptr<ParadoxBlobReader> r(new ParadoxBlobReader());
    r->path_ = path;
    r->file_.setFileName(path);
    if (!r->file_.open(QIODevice::ReadOnly)) throw EngineError(err::kFileNotFound, path);
    r->size_ = r->file_.size();
    char first = 0;
    // The file must hold at least one chunk and start with the header block type; a missing file
    // is kFileNotFound.
    if (r->size_ < kChunk || !r->file_.getChar(&first) || static_cast<std::uint8_t>(first) != kHeaderBlock)
        throw malformedFile(path, QStringLiteral("it does not start with a BLOb file header"));
    return r;
}

QByteArray ParadoxBlobReader::read(const ParadoxBlobRef& ref, std::int64_t record) {
    auto refuse = [&](const QString& fault) {
        return malformedFile(path_, QStringLiteral("the BLOb of record %1 %2").arg(record + 1).arg(fault));
    };
    // The low byte is the slot and the rest the block offset: pointer 0x20FF gives block 8192 and
    // slot 0xFF, a block of its own.
    const qint64 block = ref.pointer & ~0xFFu;
    const auto slot = static_cast<std::uint8_t>(ref.pointer & 0xFF);
    // Block 0 is the header, so no BLOb may point there.
    if (block == 0 || block % kChunk != 0 || block + kChunk > size_) throw refuse(QStringLiteral("points outside the file"));
    if (ref.length > size_) throw refuse(QStringLiteral("is longer than the file"));
    file_.seek(block);
    // Reads enough for the largest header, a shared block's slot table, whatever the block's type.
    const QByteArray head = file_.read(kSlotTable + kSlots * 5);
    if (head.size() < kSlotTable + kSlots * 5) throw refuse(QStringLiteral("is cut short"));
    const auto type = static_cast<std::uint8_t>(head[0]);
    // Bytes 1–2 give the block's size in chunks: 2 means 8192 bytes.
    const qint64 blockBytes = qFromLittleEndian<std::uint16_t>(head.constData() + 1) * kChunk;
    if (blockBytes == 0 || block + blockBytes > size_) throw refuse(QStringLiteral("lies in a block that is cut short"));
    qint64 start = 0;
    if (slot == kOwnBlock) {
        if (type != kSingleBlock) throw refuse(QStringLiteral("points to a block of type %1, not a BLOb block").arg(type));
        if (qFromLittleEndian<std::uint32_t>(head.constData() + 3) != ref.length)
            throw refuse(QStringLiteral("has a length that its block does not agree with"));
        start = block + kSingleDataStart;
    } else {
        if (type != kSharedBlock || slot >= kSlots) throw refuse(QStringLiteral("points to slot %1 of no shared block").arg(slot));
        const char* entry = head.constData() + kSlotTable + slot * 5;
        // A slot entry's first byte is the data offset and its second the room, both in 16-byte
        // units: entry (30, 4) starts at byte 480 and holds up to 64 bytes.
        const int paragraphs = static_cast<unsigned char>(entry[1]);
        start = block + static_cast<unsigned char>(entry[0]) * 16;
        if (paragraphs * 16 < static_cast<qint64>(ref.length) || start < block + kSlotTable + kSlots * 5)
            throw refuse(QStringLiteral("does not fit its slot"));
    }
    // Applies to both cases: the data must end within the block's own chunks.
    if (start + static_cast<qint64>(ref.length) > block + blockBytes) throw refuse(QStringLiteral("runs past its block"));
    file_.seek(start);
    QByteArray data = file_.read(ref.length);
    if (data.size() != static_cast<qsizetype>(ref.length)) throw refuse(QStringLiteral("is cut short"));
    return data;
}

// The header chunk: type kHeaderBlock and a chunk count of 1; BLOb blocks are appended after it.
ParadoxBlobWriter::ParadoxBlobWriter() : bytes_(kChunk, '\0') {
    bytes_[0] = static_cast<char>(kHeaderBlock);
    qToLittleEndian<std::uint16_t>(1, bytes_.data() + 1);
}

ParadoxBlobRef ParadoxBlobWriter::add(const QByteArray& data, const QString& tablePath, const QString& field) {
    // Chunks for the 9-byte block header plus data, rounded up: 5000 bytes gives (9 + 5000 + 4095)
    // / 4096 = 2.
    const qint64 chunks = (kSingleDataStart + data.size() + kChunk - 1) / kChunk;
    const qint64 at = bytes_.size();
    // The chunk count must fit 16 bits and the block must end within the limit tested here;
    // otherwise valueDoesNotFit names the table and field.
    if (chunks > 0xFFFF || at + chunks * kChunk > 0xFFFFFF00ll)
        throw valueDoesNotFit(tablePath, field, QStringLiteral("the BLOb file of a Paradox table holds at most 4 GB, and a BLOb 256 MB"));
    bytes_.resize(at + chunks * kChunk, '\0');
    char* block = bytes_.data() + at;
    block[0] = static_cast<char>(kSingleBlock);
    qToLittleEndian<std::uint16_t>(static_cast<std::uint16_t>(chunks), block + 1);
    qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(data.size()), block + 3);
    qToLittleEndian<std::uint16_t>(1, block + 7);
    std::memcpy(block + kSingleDataStart, data.constData(), static_cast<size_t>(data.size()));
    // at is always a multiple of kChunk, so its low byte is free to carry kOwnBlock.
    return {static_cast<std::uint32_t>(at) | kOwnBlock, static_cast<std::uint32_t>(data.size()), 1};
}

}  // namespace veranth::engine::isam
