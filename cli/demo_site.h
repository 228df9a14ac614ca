#pragma once

#include <QString>

namespace veranth::engine {
class DBEngine;
}

namespace veranth::cli {

// The support password of every demo site: a demo is for trying the program, so it is no secret.
inline constexpr auto kDemoSupportPassword = "demo";

// Creates a demo Corvane site in `dir`: the site profile QOR32.INI (Access storage, folders inside
// the site), the folders it names, the Corvane databases in them filled with a sample firm, the
// security file, and the support password kDemoSupportPassword; the sample's documents in share/
// (its [Path Map] maps the Windows share the rows name to it; a few are missing on purpose) and a
// mail-merge source in the Local folder. An existing profile is
// never overwritten: a site that exists is a real one until proven otherwise. Returns false and
// says why in `error`.
bool CreateDemoSite(engine::DBEngine& engine, const QString& dir, QString* error);

}  // namespace veranth::cli
