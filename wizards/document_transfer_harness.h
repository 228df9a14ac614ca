#pragma once

#include <QString>

#include <cstdint>

namespace veranth::db {
class Session;
}
namespace veranth::platform {
class PathMap;
}

namespace veranth::wizards {

class TransferFiles;

struct HarnessResult {
    std::int64_t created = 0;  // small files made where a named file was missing
    std::int64_t present = 0;  // named files that were already there and were left alone
    bool cancelled = false;    // Cancel at a failure's Retry/Cancel box
};

// `MakeDocsForTest`, the harness mode: a small text file at every place the database names a
// document or attachment, so a transfer can be tried on a copy of the database without the real
// files. Only missing files are made (on a live share every one is a firm's document), folders
// only below a mapped folder that exists. A failure asks Retry or Cancel; Cancel ends the harness.
HarnessResult MakeDocsForTest(db::Session& session, const platform::PathMap& map, TransferFiles& files);

// `MakeTestFolder`: every missing folder from below the mapped folder down to `local`. Error 76
// when the path is outside every mapped folder or the mapped folder itself is missing.
void MakeTestFolder(const platform::PathMap& map, TransferFiles& files, const QString& local);

}  // namespace veranth::wizards
