#pragma once

#include "engine/isam/paradox_header.h"

#include <QByteArray>
#include <QFile>

#include <vector>

namespace veranth::engine::isam {

// A run of fixed-size entries laid out in linked blocks of a Paradox file: each block holds
// its next and previous block numbers and the offset of its last entry, then the entries.
struct ParadoxBlockRun {
    QByteArray blocks;              // the blocks, numbered from `firstBlock`
    std::vector<int> firstEntries;  // per block, the number of its first entry
    std::vector<int> entryCounts;   // per block, how many entries it holds
};

// The records of a table file in the order of its block chain, one after the other. A chain
// that leaves the file, loops, or holds another number of records than the header counts is
// refused (3343).
QByteArray readParadoxRecords(QFile& file, const ParadoxHeader& header, const QString& path);
// Lays `count` entries of `entrySize` bytes into full blocks of `blockSize`, numbered from
// `firstBlock`, each linked to its neighbours.
ParadoxBlockRun layParadoxBlocks(const char* entries, int count, int entrySize, int blockSize, int firstBlock);
// The most blocks a Paradox file can number.
inline constexpr int kParadoxMaxBlocks = 65535;

}  // namespace veranth::engine::isam
