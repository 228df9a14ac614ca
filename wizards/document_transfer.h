#pragma once

#include "wizards/document_transfer_names.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace veranth::db {
class Session;
}
namespace veranth::platform {
class PathMap;
}

// The run of the document transfer: every selected document or attachment is checked, copied or
// moved into a folder per client (and plan) below the destination, the database is pointed at its
// new place when asked, and each outcome is written to a log in the destination folder.
namespace veranth::wizards {

class TransferFiles;

inline constexpr auto kDocumentTransferTitle = "Document Transfer";

// The window's choices.
struct TransferOptions {
    QString destination;  // the local folder, as the window shows it
    bool includeAttachments = true;
    bool includeDocuments = true;
    bool clientSubfolder = true;
    bool planSubfolder = false;   // only with clientSubfolder
    bool maintainLinks = false;
    bool removeOriginals = false;  // only with maintainLinks
    std::int32_t group = -1;
    QString groupCaption = QStringLiteral("All Clients");  // "North [901]" for a group
    QString minimumRef;
    QString maximumRef;
    int batchSize = 1000;  // records whose link updates are committed together (or every two seconds)

    TransferSelection Selection() const;
};

// What the window shows while a run goes and how it asks the run to stop after the current record.
struct TransferMonitor {
    std::function<void(const QString& panel1, const QString& panel2)> status;
    std::function<bool()> stopRequested;
};

struct TransferResult {
    bool started = false;  // false: refused before anything was done, with a box saying why
    QString logPath;
    std::int64_t processed = 0;
    std::int64_t total = 0;
    std::int64_t transferred = 0;  // records copied or moved (linked too, when asked)
    std::int64_t failed = 0;       // records rejected or failed
    bool stopped = false;
    bool terminated = false;       // a failure outside the record loop ended the run
    int number = 0;                // why it was refused or terminated
    QString description;
};

// The run of Run (harness mode off). Link updates are committed in batches; until its batch
// commits, a record's original stays where it was, so the database always names a file that exists. Files are reached through `map` and changed only through
// `files`. Refuses (a box, nothing done) while the user's toolbar transaction is open, when the
// log cannot be created, and, with links maintained, when the destination lies outside every
// mapped folder.
TransferResult RunDocumentTransfer(db::Session& session, const TransferOptions& options, const platform::PathMap& map,
                                   TransferFiles& files, const TransferMonitor& monitor = {});

}  // namespace veranth::wizards
