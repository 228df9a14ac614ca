/*
 * Fills a copy of the database with placeholder files so that a transfer can be tried on it. Run
 * walks the Images rows and then, if DocumanBatch opens, its rows. For each named file, Make maps
 * the stored Windows path to a local one, creates missing folders through MakeTestFolder and
 * writes a small text file only where none exists. The counts and the cancel flag build up in one
 * HarnessResult member across both loops, and a cancel in the first loop skips the second.
 */
#include "wizards/document_transfer_harness.h"

#include "db/session.h"
#include "engine/conversions.h"
#include "engine/database.h"
#include "engine/errors.h"
#include "engine/recordset.h"
#include "platform/path_map.h"
#include "repairs/utility_frame.h"
#include "wizards/document_transfer_files.h"
#include "wizards/document_transfer_groups.h"
#include "wizards/document_transfer_names.h"

#include <QDir>
#include <QFileInfo>

namespace veranth::wizards {
namespace {

using engine::EngineError;

QString TextOf(const engine::Value& v) { return v.isMissing() ? QString() : engine::toText(v); }

// Resolve gives nothing for a path under no mapped folder; that becomes error 76, which Make then
// shows in its Retry/Cancel box.
QString LocalOf(const platform::PathMap& map, const QString& windows) {
    const auto local = map.Resolve(windows);
    if (!local)
        throw EngineError::withDescription(file_error::kPathNotFound,
                                           QStringLiteral("Path not found: %1 is outside every folder of the site's [Path Map]").arg(windows));
    return *local;
}

class Harness {
public:
    Harness(db::Session& session, const platform::PathMap& map, TransferFiles& files) : session_(session), map_(map), files_(files) {}

    // One file, tried again after a failure until it is made or the user cancels.
    bool Make(const QString& folder, const QString& file) {
        // The loop ends only by a return: on success, or on any answer other than Retry.
        for (;;) {
            try {
                const QString localFolder = LocalOf(map_, folder);
                // The folder is made before the file is checked, so CreateFile always has its
                // parent.
                if (!files_.FolderExists(localFolder)) MakeTestFolder(map_, files_, localFolder);
                const QString local = LocalOf(map_, file);
                if (files_.FileExists(local)) {
                    ++result_.present;
                } else {
                    // The content names the Windows path, not the local one, followed by CR LF.
                    files_.CreateFile(local, (QStringLiteral("Test ") + file + QStringLiteral("\r\n")).toUtf8());
                    ++result_.created;
                }
                return true;
            } catch (const std::exception& e) {
                // ErrorOf turns any exception into a number and a description, so failures from
                // path mapping, folder making and file writing all reach the same box.
                const auto [number, description] = repairs::ErrorOf(e);
                const auto answer = session_.Prompter().Message({description, QStringLiteral("Err ") + QString::number(number),
                                                                 platform::MessageButtons::RetryCancel, platform::MessageIcon::None, 1});
                if (answer != platform::MessageResult::Retry) {
                    result_.cancelled = true;
                    return false;
                }
            }
        }
    }

    HarnessResult Run() {
        engine::Database& db = *session_.database;
        auto images = db.openRecordset(QStringLiteral("SELECT Path, DocumentName FROM Images ORDER BY ImageRef"), engine::RecordsetType::Snapshot);
        for (; !images->eof(); images->moveNext()) {
            TransferRecord record;
            record.iPath = images->fieldValue(0);
            const QString path = TextOf(record.iPath), name = TextOf(images->fieldValue(1));
            // Document rows name the store, not a folder: their files are DocumanBatch's.
            if (path.isEmpty() || name.isEmpty() || IsDocument(record)) continue;
            // A false return means the user cancelled, so both loops stop at once.
            if (!Make(path, AddTrailingBackslash(path) + name)) break;
            // Yield is called once per file, so the interface can respond during a long run.
            session_.Yield()();
        }
        images->close();
        // DocumanBatchAvailable may itself show a box for a failure other than a missing table,
        // and then the second loop is skipped.
        if (result_.cancelled || !DocumanBatchAvailable(session_)) return result_;
        auto batches = db.openRecordset(QStringLiteral("SELECT Path FROM DocumanBatch ORDER BY DocumanBatchRef"), engine::RecordsetType::Snapshot);
        for (; !batches->eof(); batches->moveNext()) {
            // The folder keeps its trailing backslash; a path with no backslash, or one that ends
            // in a backslash, is skipped.
            const PathTriple file = SplitFullPath(TextOf(batches->fieldValue(0)));
            if (file.folder.isEmpty() || file.name.isEmpty()) continue;
            if (!Make(file.folder, file.full)) break;
            session_.Yield()();
        }
        batches->close();
        return result_;
    }

private:
    db::Session& session_;
    const platform::PathMap& map_;
    TransferFiles& files_;
    HarnessResult result_;
};

}  // namespace

void MakeTestFolder(const platform::PathMap& map, TransferFiles& files, const QString& local) {
    // MappedRoot gives the local mapped folder that contains the path, if there is one.
    const auto root = map.MappedRoot(local);
    if (!root) throw EngineError::withDescription(file_error::kPathNotFound, QStringLiteral("Path not found: %1 is not in a mapped folder").arg(local));
    // A mapped folder that is missing is a share that is not mounted: made here, it would fill
    // the local disk instead.
    if (!files.FolderExists(*root))
        throw EngineError::withDescription(file_error::kPathNotFound,
                                           QStringLiteral("Path not found: the mapped folder %1 is missing (is the share mounted?)").arg(*root));
    QString current = *root;
    // Only the part below the root is split, and folders are made one level at a time because
    // MakeFolder needs an existing parent; for example, root "/mnt/docs" and local "/mnt/docs/A/B"
    // give the parts "A" and "B".
    const QStringList parts = QDir::cleanPath(local).mid(root->size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        // A root that already ends in a slash, such as "/", would otherwise get a doubled
        // separator.
        current += (current.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + part;
        if (!files.FolderExists(current)) files.MakeFolder(current);
    }
}

HarnessResult MakeDocsForTest(db::Session& session, const platform::PathMap& map, TransferFiles& files) {
    // Without a database, the result has zero counts and is not marked cancelled.
    if (!session.database) return {};
    return Harness(session, map, files).Run();
}

}  // namespace veranth::wizards
