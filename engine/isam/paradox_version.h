#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace veranth::engine::isam {

// The three generations of Paradox tables a folder can be opened as. Later ones add field
// types: 4.x memos and BLObs, 5.x long integers, logicals, times, timestamps, counters, BCD.
enum class ParadoxVersion { V3, V4, V5 };

// "Paradox 3.X", "Paradox 4.X", "Paradox 5.X" in any letter case.
std::optional<ParadoxVersion> paradoxVersionOfPrefix(const QString& prefix);
QString paradoxVersionName(ParadoxVersion version);
// The version byte a new table of this generation carries in its header.
std::uint8_t paradoxFileVersionId(ParadoxVersion version);
// The generation a stored version byte belongs to (7.x tables read as 5.x ones).
ParadoxVersion paradoxVersionOfFileId(std::uint8_t id);
bool hasBlobFields(ParadoxVersion version);
bool hasExtendedFields(ParadoxVersion version);

}  // namespace veranth::engine::isam
