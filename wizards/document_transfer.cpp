#include "wizards/document_transfer.h"

#include "db/error_report.h"
#include "db/session.h"
#include "engine/conversions.h"
#include "engine/database.h"
#include "engine/errors.h"
#include "engine/recordset.h"
#include "engine/workspace.h"
#include "platform/path_map.h"
#include "repairs/sql_text.h"
#include "repairs/utility_frame.h"
#include "wizards/document_transfer_files.h"
#include "wizards/document_transfer_links.h"
#include "wizards/document_transfer_log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QFileInfo>
#include <QSet>

#include <optional>

namespace veranth::wizards {

TransferSelection TransferOptions::Selection() const {
    return {includeAttachments, includeDocuments, group, minimumRef, maximumRef};
}

namespace {

using engine::EngineError;
using platform::MessageButtons;
using platform::MessageIcon;
using repairs::SqlText;

const QString kTitle = QString::fromLatin1(kDocumentTransferTitle);
constexpr int kRecordsPerStatus = 100;
// A batch is committed (and its lines logged) at least this often, however slow its copies.
constexpr qint64 kBatchMilliseconds = 2000;
constexpr int kLimit = 128;

QString TextOf(const engine::Value& v) { return v.isMissing() ? QString() : engine::toText(v); }
// References compared from record to record; a missing one counts as 0.
std::int64_t RefNumber(const engine::Value& v) { return v.isMissing() ? 0 : static_cast<std::int64_t>(engine::toDouble(v)); }

void Box(db::Session& session, const QString& text, const QString& title, MessageIcon icon) {
    session.Prompter().Message({text, title, MessageButtons::Ok, icon, 1});
}

// The selection's columns, found by name once.
class Columns {
public:
    explicit Columns(engine::Recordset& rs) {
        auto& fields = rs.fields();
        const auto at = [&](const char* name) {
            for (int i = 0; i < fields.count(); ++i)
                if (fields.item(i)->name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return i;
            throw EngineError(engine::err::kItemNotFound, QLatin1String(name));
        };
        imageRef_ = at("ImageRef"), iPath_ = at("iPath"), iDocumentName_ = at("iDocumentName"), iLetterDate_ = at("iLetterDate");
        deDiaryDate_ = at("deDiaryDate"), clientRef_ = at("ClientRef"), surname_ = at("cClientSurname");
        initials_ = at("cClientInitials"), partnerSurname_ = at("cPartnerSurname"), partnerInitials_ = at("cPartnerInitials");
        documanBatchRef_ = at("DocumanBatchRef"), dbPath_ = at("dbPath"), policyRef_ = at("PolicyRef");
        policyNumber_ = at("PolicyNumber"), shortName_ = at("ShortName");
    }

    TransferRecord Read(engine::Recordset& rs) const {
        TransferRecord r;
        r.imageRef = rs.fieldValue(imageRef_), r.iPath = rs.fieldValue(iPath_), r.iDocumentName = rs.fieldValue(iDocumentName_);
        r.iLetterDate = rs.fieldValue(iLetterDate_), r.deDiaryDate = rs.fieldValue(deDiaryDate_);
        r.clientRef = rs.fieldValue(clientRef_), r.surname = rs.fieldValue(surname_), r.initials = rs.fieldValue(initials_);
        r.partnerSurname = rs.fieldValue(partnerSurname_), r.partnerInitials = rs.fieldValue(partnerInitials_);
        r.documanBatchRef = rs.fieldValue(documanBatchRef_), r.dbPath = rs.fieldValue(dbPath_);
        r.policyRef = rs.fieldValue(policyRef_), r.policyNumber = rs.fieldValue(policyNumber_);
        r.managerShortName = rs.fieldValue(shortName_);
        return r;
    }

private:
    int imageRef_, iPath_, iDocumentName_, iLetterDate_, deDiaryDate_, clientRef_, surname_, initials_, partnerSurname_,
        partnerInitials_, documanBatchRef_, dbPath_, policyRef_, policyNumber_, shortName_;
};

// The destination in the two forms a run needs: where the files go on this machine, and how the
// database and the log name it (the Windows form where the folder is mapped).
struct Destination {
    QString local;   // ends with '/'
    QString stored;  // ends with its separator
    bool mapped = false;

    // A relative folder of the run ("Smith J [1]\ABC 1\") below the destination.
    QString Local(const QString& relative) const { return local + QString(relative).replace(QLatin1Char('\\'), QLatin1Char('/')); }
    QString Stored(const QString& relative) const {
        return stored + (mapped ? relative : QString(relative).replace(QLatin1Char('\\'), QLatin1Char('/')));
    }
};

// Where a record's source file is on this machine: the file (when its folder maps), and whether
// its folder was found.
struct SourcePlace {
    std::optional<QString> file;
    bool folderFound = false;
};

// A record's log line, and for a record whose file is in place and whose link update waits for its
// batch's commit, what the commit or its failure still has to do.
struct BatchEntry {
    QString line;
    bool linked = false;
    QString imageRef, folder;  // for the line that replaces `line` when the batch fails
    QString created;           // the file this run put at the target, removed if the batch fails
    QString original;          // the file to remove once the batch is committed (a move)

    static BatchEntry Line(const QString& line) {
        BatchEntry entry;
        entry.line = line;
        return entry;
    }
};

class TransferRun {
public:
    TransferRun(db::Session& session, const TransferOptions& options, const platform::PathMap& map, TransferFiles& files,
                const TransferMonitor& monitor)
        : session_(session), options_(options), map_(map), files_(files), monitor_(monitor) {
        options_.planSubfolder = options.clientSubfolder && options.planSubfolder;
        options_.removeOriginals = options.maintainLinks && options.removeOriginals;
    }

    TransferResult Run();

private:
    bool Refused();
    bool Refuse(int number, const QString& text);
    void Status(const QString& panel1, const QString& panel2) {
        if (monitor_.status) monitor_.status(panel1, panel2);
    }
    bool StopRequested() const { return monitor_.stopRequested && monitor_.stopRequested(); }
    void Log(const QStringList& lines) { files_.AppendLog(LogBytes(lines, false)); }

    void TransferDocuments();
    void HandleRecord(const TransferRecord& record);
    void UpdateTargetFolder(const TransferRecord& record);
    void EnsureFolder(const QString& relative);
    SourcePlace Locate(const PathTriple& source);
    QString Check(const TransferRecord& record, const SourcePlace& source, const QString& targetLocal, const QString& targetName) const;
    void Transfer(const TransferRecord& record, const PathTriple& source, const QString& sourceLocal, const QString& targetLocal,
                  const QString& targetStored);
    void PlaceForMove(const QString& source, const QString& target);
    bool StillNamed(const TransferRecord& record, const PathTriple& source);
    QString FolderInUse() const { return planPath_.isEmpty() ? clientPath_ : planPath_; }

    void BeginBatch();
    void CommitBatch(bool more);
    void AbandonBatch(int number, const QString& description) noexcept;
    void RemoveQuietly(const QString& path) noexcept;

    db::Session& session_;
    TransferOptions options_;
    const platform::PathMap& map_;
    TransferFiles& files_;
    const TransferMonitor& monitor_;
    engine::Workspace* workspace_ = nullptr;
    engine::Database* db_ = nullptr;
    std::unique_ptr<LinkUpdates> links_;
    TransferResult result_;
    Destination destination_;

    std::int64_t previousClient_ = -1, previousPolicy_ = -1;
    QString clientPath_, planPath_, targetFolderLocal_, targetFolderStored_;
    bool clientReady_ = false, targetReady_ = false;
    QSet<QString> handled_;
    QHash<QString, QString> sourceFolders_;  // stored folder -> the local folder it was found at
    std::int64_t repeated_ = 0;  // rows of an image already handled (a client in several groups)

    std::vector<BatchEntry> batch_;
    bool batchOpen_ = false;
    QElapsedTimer batchTimer_;
};

bool TransferRun::Refuse(int number, const QString& text) {
    result_.number = number;
    result_.description = text;
    Box(session_, text, kTitle, MessageIcon::Exclamation);
    return true;
}

bool TransferRun::Refused() {
    if (!session_.database) return Refuse(91, QStringLiteral("No database is open."));
    // A later Rollback of the user's transaction would take back links to files this run removed.
    if (session_.connection.inTransaction)
        return Refuse(engine::err::kInvalidOperation,
                      QStringLiteral("A transaction is open. Commit it or roll it back before transferring documents."));
    if (options_.destination.trimmed().isEmpty()) return Refuse(engine::err::kInvalidArgument, QStringLiteral("Choose the destination folder first."));
    if (!IsReferenceBound(options_.minimumRef) || !IsReferenceBound(options_.maximumRef))
        return Refuse(engine::err::kInvalidArgument, QStringLiteral("The minimum and maximum references may hold only the digits 0 to 9."));
    destination_.local = QDir::cleanPath(QFileInfo(options_.destination).absoluteFilePath()) + QLatin1Char('/');
    if (destination_.local == QLatin1String("//")) destination_.local = QStringLiteral("/");
    const std::optional<QString> windows = map_.ToWindows(destination_.local);
    destination_.mapped = windows.has_value();
    destination_.stored = destination_.mapped ? AddTrailingBackslash(*windows) : destination_.local;
    // Links written to a folder the workstations cannot name would lose them the documents.
    if (options_.maintainLinks && !destination_.mapped)
        return Refuse(engine::err::kInvalidArgument,
                      QStringLiteral("The destination %1 lies outside every folder of the site's [Path Map], so Windows workstations "
                                     "could not open the documents there. Choose a mapped folder, or untick \"Maintain Corvane links\".")
                          .arg(options_.destination));
    return false;
}

TransferResult TransferRun::Run() {
    if (Refused()) return result_;
    workspace_ = &repairs::UtilityWorkspace(session_);
    db_ = session_.database.get();
    if (options_.maintainLinks) links_ = std::make_unique<LinkUpdates>(*db_);

    const QDateTime begun = QDateTime::currentDateTime();
    result_.logPath = UniqueLogName(destination_.local + TransferLogFileName(begun.date()),
                                    [this](const QString& path) { return files_.FileExists(path) || files_.FolderExists(path); });
    if (result_.logPath.isEmpty()) {
        Refuse(file_error::kFileExists, QStringLiteral("Every log name of today is taken in %1. Nothing was transferred.").arg(options_.destination));
        return result_;
    }
    try {
        files_.CreateLog(result_.logPath, LogBytes(TransferLogHeader(options_, begun), true));
    } catch (const std::exception& e) {
        const auto [number, description] = repairs::ErrorOf(e);
        Refuse(number, QStringLiteral("The log file %1 could not be created: %2. Nothing was transferred.").arg(result_.logPath, description));
        return result_;
    }
    result_.started = true;

    session_.Status().SetBusy(true);
    TransferDocuments();
    try {
        Log(TransferLogFooter(QDateTime::currentDateTime()));
        files_.CloseLog();
    } catch (const std::exception& e) {
        const auto [number, description] = repairs::ErrorOf(e);
        Box(session_, QStringLiteral("The log file %1 could not be completed: %2").arg(result_.logPath, description),
            QStringLiteral(" Error ") + QString::number(number), MessageIcon::None);
    }
    session_.Status().SetBusy(false);
    Box(session_, QStringLiteral("Done - log file can be found at ") + result_.logPath, QStringLiteral("File Move Complete"), MessageIcon::None);
    return result_;
}

void TransferRun::TransferDocuments() {
    int step = 1;
    std::shared_ptr<engine::Recordset> rs;
    try {
        if (!files_.FolderExists(destination_.local))
            throw EngineError::withDescription(file_error::kPathNotFound, QStringLiteral("Path not found: ") + options_.destination);
        step = 2;
        rs = db_->openRecordset(BuildTransferQuery(options_.Selection()), engine::RecordsetType::Snapshot);
        if (rs->eof()) {
            Log({QLatin1String(kNoRecordsLine)});
        } else {
            step = 3;
            rs->moveLast();
            result_.total = rs->recordCount();
            rs->moveFirst();
            const Columns columns(*rs);
            step = 4;
            BeginBatch();
            for (; !rs->eof(); rs->moveNext()) {
                if (StopRequested()) {
                    result_.stopped = true;
                    break;
                }
                const TransferRecord record = columns.Read(*rs);
                // A client in several groups brings each of its images once per group.
                if (!record.imageRef.isMissing() && handled_.contains(TextOf(record.imageRef))) {
                    ++repeated_;
                    continue;
                }
                handled_.insert(TextOf(record.imageRef));
                HandleRecord(record);
                ++result_.processed;
                if (result_.processed % kRecordsPerStatus == 0) {
                    Status(TextOf(record.clientRef) + QLatin1Char(' ') + TextOf(record.surname),
                           QStringLiteral("%1/%2").arg(result_.processed).arg(result_.total - repeated_));
                    session_.Yield()();
                }
                previousClient_ = RefNumber(record.clientRef);
                previousPolicy_ = RefNumber(record.policyRef);
                if (static_cast<int>(batch_.size()) >= std::max(1, options_.batchSize) || batchTimer_.hasExpired(kBatchMilliseconds))
                    CommitBatch(true);
                session_.Yield()();
            }
            CommitBatch(false);
            result_.total -= repeated_;
        }
        rs->close();
        Status(QStringLiteral("Transfer completed"), QStringLiteral("%1/%2").arg(result_.processed).arg(result_.total));
    } catch (const std::exception& e) {
        const auto [number, description] = repairs::ErrorOf(e);
        AbandonBatch(number, description);
        if (rs && rs->isOpen()) db::IgnoringErrors([&] { rs->close(); });
        result_.terminated = true;
        result_.number = number;
        result_.description = description;
        Box(session_, QString::number(step) + QStringLiteral(" : ") + description, QStringLiteral(" Error ") + QString::number(number),
            MessageIcon::None);
        const QString terminated = TerminatedLine(number, description);
        Status(terminated, QString());
        db::IgnoringErrors([&] { Log({terminated}); });
    }
}

void TransferRun::HandleRecord(const TransferRecord& record) {
    const QString ref = TextOf(record.imageRef);
    QString message;
    try {
        PathTriple source;
        if (IsDocument(record)) {
            source = SplitFullPath(TextOf(record.dbPath));
        } else {
            source.name = TextOf(record.iDocumentName);
            source.folder = AddTrailingBackslash(TextOf(record.iPath));
            source.full = source.folder + source.name;
            // A name that holds a folder of its own: the file is the last part, in that folder.
            if (source.name.contains(QLatin1Char('\\')) || source.name.contains(QLatin1Char('/')))
                source = SplitFullPath(QString(source.full).replace(QLatin1Char('/'), QLatin1Char('\\')));
        }
        UpdateTargetFolder(record);
        const QString targetLocal = targetFolderLocal_ + source.name;
        const QString targetStored = targetFolderStored_ + source.name;
        const SourcePlace place = Locate(source);
        message = Check(record, place, targetLocal, source.name);
        if (!message.isEmpty()) {
            batch_.push_back(BatchEntry::Line(RejectedLine(ref, message, FolderInUse())));
            ++result_.failed;
            return;
        }
        Transfer(record, source, *place.file, targetLocal, targetStored);
    } catch (const std::exception& e) {
        const auto [number, description] = repairs::ErrorOf(e);
        batch_.push_back(BatchEntry::Line(FailedLine(ref, message.isEmpty() ? description : message, FolderInUse(), number)));
        ++result_.failed;
    }
}

void TransferRun::UpdateTargetFolder(const TransferRecord& record) {
    const std::int64_t client = RefNumber(record.clientRef), policy = RefNumber(record.policyRef);
    if (client == previousClient_ && policy == previousPolicy_ && targetReady_) return;
    // A folder that could not be made is tried again by the next record rather than that record
    // going into the folder of the one before.
    targetReady_ = false;
    if (!options_.clientSubfolder) {
        clientPath_.clear();
        planPath_.clear();
    } else {
        if (client != previousClient_ || !clientReady_) {
            clientReady_ = false;
            clientPath_ = AddTrailingBackslash(ClientFolderName(record));
            planPath_.clear();
            EnsureFolder(clientPath_);
            clientReady_ = true;
        }
        planPath_.clear();
        if (options_.planSubfolder && !record.policyRef.isMissing()) {
            planPath_ = AddTrailingBackslash(clientPath_ + PlanFolderName(record));
            EnsureFolder(planPath_);
        }
    }
    const QString relative = planPath_.isEmpty() ? clientPath_ : planPath_;
    targetFolderLocal_ = destination_.Local(relative);
    targetFolderStored_ = destination_.Stored(relative);
    targetReady_ = true;
}

// Folders are made one level below a folder that exists (the destination first): a destination
// on a share that went away fails here instead of being made again on the local disk.
void TransferRun::EnsureFolder(const QString& relative) {
    const QString local = QDir::cleanPath(destination_.Local(relative));
    if (!files_.FolderExists(local)) files_.MakeFolder(local);
}

// Where a source is on this machine. Folders that were found are remembered for the run: the
// records of one folder follow each other, and each would otherwise look its folder up again.
SourcePlace TransferRun::Locate(const PathTriple& source) {
    SourcePlace place;
    if (source.folder.isEmpty()) return place;
    QString folder;
    if (const auto known = sourceFolders_.constFind(source.folder); known != sourceFolders_.constEnd()) {
        folder = *known;
        place.folderFound = true;
    } else {
        const std::optional<QString> local = map_.Resolve(source.folder);
        if (!local) return place;
        folder = *local;
        place.folderFound = files_.FolderExists(folder);
        if (place.folderFound) sourceFolders_.insert(source.folder, folder);
    }
    place.file = folder + QLatin1Char('/') + platform::PathMap::ResolveName(folder, source.name);
    return place;
}

QString TransferRun::Check(const TransferRecord& record, const SourcePlace& source, const QString& targetLocal,
                           const QString& targetName) const {
    if (TextOf(record.iPath).isEmpty()) return QStringLiteral("Source path missing from attachment record");
    // The same file under two spellings is still one file: compared where it lies, not by text.
    if (source.file && files_.SameFile(*source.file, targetLocal)) return QStringLiteral("Source path is the same as Target Path");
    if (!source.folderFound) return QStringLiteral("Cannot navigate to source path provided");
    if (!files_.FileExists(*source.file)) return QStringLiteral("Cannot find source file at specified location");
    if (targetName.size() > kLimit) return QStringLiteral("Revised file and path name exceeds Windows maximum of ") + QString::number(kLimit);
    if (targetFolderStored_.size() > kLimit) return QStringLiteral("Revised directory path exceeds Windows maximum of ") + QString::number(kLimit);
    if (record.deDiaryDate.isMissing() && record.iLetterDate.isMissing()) return QStringLiteral("Missing or invalid document date");
    if (record.dbPath.isMissing() && TextOf(record.iPath) == QLatin1String("qorDMS")) return QStringLiteral("Missing or invalid Postroom path");
    return QString();
}

void TransferRun::Transfer(const TransferRecord& record, const PathTriple& source, const QString& sourceLocal, const QString& targetLocal,
                           const QString& targetStored) {
    const QString ref = TextOf(record.imageRef);
    const QString line = MovedLine(ref, source.full, targetStored, destination_.stored);
    // A file already at the target is never replaced: the same bytes count as done, other bytes
    // are another document that happens to share the name.
    bool alreadyThere = false;
    if (files_.FileExists(targetLocal)) {
        if (!files_.SameContent(sourceLocal, targetLocal))
            throw EngineError::withDescription(file_error::kFileExists, QStringLiteral("File already exists"));
        alreadyThere = true;
    }
    if (!options_.maintainLinks) {
        if (!alreadyThere) files_.Copy(sourceLocal, targetLocal, false);
        batch_.push_back(BatchEntry::Line(line));
        ++result_.transferred;
        return;
    }

    // A file that another row still names stays where it is: this record gets a copy of it.
    const bool move = options_.removeOriginals && !StillNamed(record, source);
    if (!alreadyThere) {
        if (move) PlaceForMove(sourceLocal, targetLocal);
        else files_.Copy(sourceLocal, targetLocal, false);
    }
    // A record's link changes all or nothing: in a savepoint of its own, unless it is one statement
    // that can change only one row.
    const bool document = IsDocument(record);
    const bool savepoint = document || !links_->AttachmentIsOneRow();
    if (savepoint) workspace_->beginTrans();
    try {
        if (document) links_->Document(engine::toLong(record.imageRef), engine::toLong(record.documanBatchRef), targetStored);
        else links_->Attachment(engine::toLong(record.imageRef), targetFolderStored_, source.name);
        if (savepoint) workspace_->commitTrans();
    } catch (...) {
        if (savepoint) db::IgnoringErrors([&] { workspace_->rollback(); });
        if (!alreadyThere) RemoveQuietly(targetLocal);
        throw;
    }
    batch_.push_back({line, true, ref, FolderInUse(), alreadyThere ? QString() : targetLocal, move ? sourceLocal : QString()});
    ++result_.transferred;
}

// The file gets its second name (or a copy checked byte for byte, where no link can be made);
// the original goes only after the link to the new name is committed.
void TransferRun::PlaceForMove(const QString& source, const QString& target) {
    try {
        files_.Link(source, target);
        return;
    } catch (const EngineError& e) {
        if (e.number() != file_error::kCannotLinkHere) throw;
    }
    files_.Copy(source, target, true);
    if (!files_.SameContent(source, target)) {
        RemoveQuietly(target);
        throw EngineError::withDescription(file_error::kDeviceIo, QStringLiteral("The copy differs from the original"));
    }
}

bool TransferRun::StillNamed(const TransferRecord& record, const PathTriple& source) {
    const QString folder = source.folder;
    const QString bare = folder.endsWith(QLatin1Char('\\')) ? folder.chopped(1) : folder;
    const bool document = IsDocument(record);
    const auto count = [this](const QString& sql) {
        auto rs = db_->openRecordset(sql, engine::RecordsetType::Snapshot);
        const std::int64_t n = rs->eof() ? 0 : static_cast<std::int64_t>(engine::toDouble(rs->fieldValue(0)));
        rs->close();
        return n;
    };
    QString batches = QStringLiteral("SELECT COUNT(*) FROM DocumanBatch WHERE Path = ") + SqlText(source.full);
    if (document) batches += QStringLiteral(" AND DocumanBatchRef <> ") + QString::number(engine::toLong(record.documanBatchRef));
    QString images = QStringLiteral("SELECT COUNT(*) FROM Images WHERE (Path = %1 OR Path = %2) AND DocumentName = %3")
                         .arg(SqlText(folder), SqlText(bare), SqlText(source.name));
    if (!document) images += QStringLiteral(" AND ImageRef <> ") + QString::number(engine::toLong(record.imageRef));
    return count(batches) > 0 || count(images) > 0;
}

void TransferRun::BeginBatch() {
    batchTimer_.start();
    if (!options_.maintainLinks) return;
    workspace_->beginTrans();
    batchOpen_ = true;
}

void TransferRun::CommitBatch(bool more) {
    if (batchOpen_) {
        batchOpen_ = false;
        try {
            workspace_->commitTrans();
        } catch (const std::exception& e) {
            db::IgnoringErrors([&] { workspace_->rollback(); });
            const auto [number, description] = repairs::ErrorOf(e);
            AbandonBatch(number, description);
            if (more) BeginBatch();
            return;
        }
    }
    QStringList lines;
    for (BatchEntry& entry : batch_) {
        lines.append(entry.line);
        if (entry.original.isEmpty()) continue;
        try {
            files_.Remove(entry.original);
        } catch (const std::exception& e) {
            // The record is moved and linked; only its old copy is left behind.
            const auto [number, description] = repairs::ErrorOf(e);
            lines.append(FailedLine(entry.imageRef, QStringLiteral("Original not removed: ") + description, entry.folder, number));
        }
    }
    batch_.clear();
    Log(lines);
    if (more) BeginBatch();
}

// The batch's links are rolled back and the files it placed removed: each of its records is as
// it was before the run, and its line says why.
void TransferRun::AbandonBatch(int number, const QString& description) noexcept {
    if (batchOpen_) {
        batchOpen_ = false;
        db::IgnoringErrors([&] { workspace_->rollback(); });
    }
    QStringList lines;
    for (const BatchEntry& entry : batch_) {
        if (!entry.linked) {
            lines.append(entry.line);
            continue;
        }
        if (!entry.created.isEmpty()) RemoveQuietly(entry.created);
        lines.append(FailedLine(entry.imageRef, description, entry.folder, number));
        --result_.transferred;
        ++result_.failed;
    }
    batch_.clear();
    db::IgnoringErrors([&] { Log(lines); });
}

void TransferRun::RemoveQuietly(const QString& path) noexcept {
    db::IgnoringErrors([&] { files_.Remove(path); });
}

}  // namespace

TransferResult RunDocumentTransfer(db::Session& session, const TransferOptions& options, const platform::PathMap& map, TransferFiles& files,
                                   const TransferMonitor& monitor) {
    return TransferRun(session, options, map, files, monitor).Run();
}

}  // namespace veranth::wizards
