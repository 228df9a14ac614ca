/*
 * Turns a table's chain of record blocks into one run of records, and lays a run of entries back
 * out as chained blocks. Each block starts with the next block's number, the previous block's
 * number and the offset of its last entry. readParadoxRecords follows next numbers from
 * h.firstBlock until 0. layParadoxBlocks numbers consecutive blocks from firstBlock and links each
 * forward and back.
 */
#include "engine/isam/paradox_blocks.h"

#include "engine/isam/isam_errors.h"

#include <QtEndian>

#include <cstring>

namespace veranth::engine::isam {

QByteArray readParadoxRecords(QFile& file, const ParadoxHeader& h, const QString& path) {
    auto refuse = [&](const QString& fault) { return malformedFile(path, fault); };
    // Blocks are numbered from 1 after the header; physical is how many whole blocks the file
    // holds.
    const qint64 physical = (file.size() - h.headerSize) / h.blockSize;
    const int perBlock = h.recordsPerBlock();
    QByteArray records;
    // Indexed by block number, hence one slot more than physical; a block seen twice means the
    // chain loops.
    std::vector<bool> visited(static_cast<size_t>(std::max<qint64>(0, physical)) + 1, false);
    for (int block = h.firstBlock; block != 0;) {
        if (block > physical) throw refuse(QStringLiteral("its block chain points to block %1, past the end of the file").arg(block));
        if (visited[static_cast<size_t>(block)]) throw refuse(QStringLiteral("its block chain comes back to block %1").arg(block));
        visited[static_cast<size_t>(block)] = true;
        file.seek(h.headerSize + static_cast<qint64>(block - 1) * h.blockSize);
        const QByteArray bytes = file.read(h.blockSize);
        if (bytes.size() != h.blockSize) throw refuse(QStringLiteral("block %1 is cut short").arg(block));
        // A signed offset of the last record; a negative value means an empty block. With
        // recordSize 20, offset 40 means 3 records.
        const auto last = static_cast<std::int16_t>(qFromLittleEndian<std::uint16_t>(bytes.constData() + 4));
        int count = 0;
        if (last >= 0) {
            if (last % h.recordSize != 0 || last / h.recordSize >= perBlock)
                throw refuse(QStringLiteral("block %1 says it holds more than its records").arg(block));
            count = last / h.recordSize + 1;
        }
        // Checked before appending, so a chain holding more records than the header counts stops
        // as soon as the excess appears.
        if (static_cast<qint64>(records.size()) / h.recordSize + count > h.recordCount)
            throw refuse(QStringLiteral("its blocks hold more records than its header counts (%1)").arg(h.recordCount));
        records.append(bytes.constData() + kParadoxBlockHeader, static_cast<qsizetype>(count) * h.recordSize);
        block = qFromLittleEndian<std::uint16_t>(bytes.constData());
    }
    if (records.size() / h.recordSize != static_cast<qsizetype>(h.recordCount))
        throw refuse(QStringLiteral("its header counts %1 records but its blocks hold %2").arg(h.recordCount).arg(records.size() / h.recordSize));
    return records;
}

// Fills blocks with perBlock entries each, the last taking the rest: 250 entries at 100 per block
// give 100, 100 and 50. The first block's previous and the last block's next are 0.
ParadoxBlockRun layParadoxBlocks(const char* entries, int count, int entrySize, int blockSize, int firstBlock) {
    ParadoxBlockRun run;
    const int perBlock = (blockSize - kParadoxBlockHeader) / entrySize;
    const int blocks = (count + perBlock - 1) / perBlock;
    run.blocks = QByteArray(static_cast<qsizetype>(blocks) * blockSize, '\0');
    for (int b = 0; b < blocks; ++b) {
        char* block = run.blocks.data() + static_cast<qsizetype>(b) * blockSize;
        const int first = b * perBlock;
        const int inBlock = std::min(perBlock, count - first);
        const int number = firstBlock + b;
        qToLittleEndian<std::uint16_t>(static_cast<std::uint16_t>(b + 1 < blocks ? number + 1 : 0), block);
        qToLittleEndian<std::uint16_t>(static_cast<std::uint16_t>(b > 0 ? number - 1 : 0), block + 2);
        // The same last-entry offset that readParadoxRecords reads at bytes 4–5.
        qToLittleEndian<std::uint16_t>(static_cast<std::uint16_t>((inBlock - 1) * entrySize), block + 4);
        std::memcpy(block + kParadoxBlockHeader, entries + static_cast<qsizetype>(first) * entrySize,
                    static_cast<size_t>(inBlock) * static_cast<size_t>(entrySize));
        run.firstEntries.push_back(first);
        run.entryCounts.push_back(inBlock);
    }
    return run;
}

}  // namespace veranth::engine::isam
