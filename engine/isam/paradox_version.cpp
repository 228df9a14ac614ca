/*
 * Converts a Paradox generation to and from its prefix text, its display name and the version byte
 * of a table header, and says which field families each generation has. The prefix is matched
 * after collapsing spaces and upper-casing, so "paradox  4.x" reads as V4.
 */
#include "engine/isam/paradox_version.h"

namespace veranth::engine::isam {

std::optional<ParadoxVersion> paradoxVersionOfPrefix(const QString& prefix) {
    const QString p = prefix.simplified().toUpper();
    if (p == QLatin1String("PARADOX 3.X")) return ParadoxVersion::V3;
    if (p == QLatin1String("PARADOX 4.X")) return ParadoxVersion::V4;
    if (p == QLatin1String("PARADOX 5.X")) return ParadoxVersion::V5;
    return std::nullopt;
}

QString paradoxVersionName(ParadoxVersion version) {
    switch (version) {
    case ParadoxVersion::V3: return QStringLiteral("Paradox 3.X");
    case ParadoxVersion::V4: return QStringLiteral("Paradox 4.X");
    case ParadoxVersion::V5: return QStringLiteral("Paradox 5.X");
    }
    return QString();
}

std::uint8_t paradoxFileVersionId(ParadoxVersion version) {
    switch (version) {
    case ParadoxVersion::V3: return 4;   // 3.5
    case ParadoxVersion::V4: return 9;   // 4.x
    case ParadoxVersion::V5: return 11;  // 5.x
    }
    return 4;
}

ParadoxVersion paradoxVersionOfFileId(std::uint8_t id) {
    // Ranges rather than exact values: bytes 0-4 read as V3, 5-9 as V4 and 10 upward as V5, so
    // each id paradoxFileVersionId writes (4, 9, 11) maps back to its own generation.
    if (id < 5) return ParadoxVersion::V3;
    if (id < 10) return ParadoxVersion::V4;
    return ParadoxVersion::V5;
}

// V3 has no BLOb fields and only V5 has the extended ones.
bool hasBlobFields(ParadoxVersion version) { return version != ParadoxVersion::V3; }
bool hasExtendedFields(ParadoxVersion version) { return version == ParadoxVersion::V5; }

}  // namespace veranth::engine::isam
