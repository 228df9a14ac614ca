#pragma once

#include "engine/isam/paradox_blocks.h"
#include "engine/isam/paradox_header.h"

namespace veranth::engine::isam {

// The .px file of a keyed table whose data blocks are `data`: for each data block the key of
// its first record, the block's number and its record count; levels above point the same way
// to the index blocks below until one block, the root, holds them all.
QByteArray buildParadoxPrimaryIndex(const ParadoxHeader& table, const QByteArray& records, const ParadoxBlockRun& data);

}  // namespace veranth::engine::isam
