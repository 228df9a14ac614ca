/*
 * Builds the bytes of a Paradox primary index file for a keyed table. Each data block becomes one
 * entry: the key of its first record, the block's number and its record count. Those entries are
 * laid into index blocks numbered from 1. Each index block then becomes an entry of the level
 * above, and this repeats until one block is left. That last block is the root, so the index's
 * blocks follow the data's order bottom-up, with the root numbered highest.
 */
#include "engine/isam/paradox_index.h"

#include <QtEndian>

#include <cstring>

namespace veranth::engine::isam {

namespace {

// `key` points at keySize bytes that must outlive the call to entryBytes; nothing is copied until
// then.
struct Entry {
    const char* key;
    int child;
    int count;
};

// Each entry is its key followed by three little-endian 16-bit words: child block, count, and a
// third word left zero. Counts above 0xFFFF are stored as 0xFFFF.
QByteArray entryBytes(const std::vector<Entry>& entries, int keySize) {
    const int size = keySize + 6;
    QByteArray bytes(static_cast<qsizetype>(entries.size()) * size, '\0');
    for (size_t i = 0; i < entries.size(); ++i) {
        char* e = bytes.data() + static_cast<qsizetype>(i) * size;
        std::memcpy(e, entries[i].key, static_cast<size_t>(keySize));
        qToLittleEndian<std::uint16_t>(static_cast<std::uint16_t>(entries[i].child), e + keySize);
        qToLittleEndian<std::uint16_t>(static_cast<std::uint16_t>(std::min(entries[i].count, 0xFFFF)), e + keySize + 2);
    }
    return bytes;
}

}  // namespace

QByteArray buildParadoxPrimaryIndex(const ParadoxHeader& table, const QByteArray& records, const ParadoxBlockRun& data) {
    ParadoxHeader px = table;
    px.fileType = paradox_file::kPrimaryIndex;
    // Index records carry only the key fields, which are the table's leading fields.
    px.fields.resize(static_cast<size_t>(table.keyFields));
    const int keySize = table.keySize();
    px.recordSize = keySize + 6;

    std::vector<Entry> level;
    // The key of each data block is read as the first keySize bytes of its first record in
    // `records`.
    for (size_t b = 0; b < data.entryCounts.size(); ++b)
        level.push_back({records.constData() + static_cast<qsizetype>(data.firstEntries[b]) * table.recordSize,
                         table.firstBlock + static_cast<int>(b), data.entryCounts[b]});
    // The header's record count is the number of data blocks, not the number of table records.
    px.recordCount = static_cast<std::uint32_t>(level.size());

    QByteArray blocks;
    int levels = 0;
    int next = 1;
    // Each level's bytes stay alive here so the key pointers of the level above still point at
    // them when it is laid out.
    std::vector<QByteArray> keep;  // the entry bytes the keys of the next level point into
    // For example, 300 first-level entries that fit 100 to a block fill blocks 1 to 3. Those give
    // 3 entries, which are laid into block 4. That leaves total 4, root 4 and 2 levels.
    do {
        keep.push_back(entryBytes(level, keySize));
        const QByteArray& bytes = keep.back();
        const ParadoxBlockRun run = layParadoxBlocks(bytes.constData(), static_cast<int>(level.size()), px.recordSize, px.blockSize, next);
        blocks += run.blocks;
        ++levels;
        std::vector<Entry> above;
        for (size_t b = 0; b < run.entryCounts.size(); ++b) {
            int count = 0;
            // An upper entry's count is the sum of the counts of the entries in the block it
            // points to.
            for (int i = 0; i < run.entryCounts[b]; ++i) count += level[static_cast<size_t>(run.firstEntries[b] + i)].count;
            above.push_back({bytes.constData() + static_cast<qsizetype>(run.firstEntries[b]) * px.recordSize, next + static_cast<int>(b), count});
        }
        // Block numbers run on across levels, so a level's blocks follow those of the level below.
        next += static_cast<int>(run.entryCounts.size());
        level = std::move(above);
    } while (level.size() > 1);
    const int total = next - 1;
    px.usedBlocks = px.fileBlocks = total;
    // The root is the last block laid, which is the highest number.
    px.firstBlock = total > 0 ? 1 : 0;
    px.lastBlock = total;
    px.indexRoot = total;
    px.indexLevels = levels;
    return serializeParadoxHeader(px) + blocks;
}

}  // namespace veranth::engine::isam
