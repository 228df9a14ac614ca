/*
 * Runs each repair utility inside one fixed frame. RunUtility sets a BusyScope and opens one
 * TransactionScope on the session's workspace. It then hands the body a UtilityRun, and afterwards
 * either writes the batched counters, closes the tracked recordsets and commits, or rolls back and
 * shows a message. UtilityRun is the body's route to the database: it keeps every recordset it
 * opens for clean-up, caches the branch ID and keeps one BatchSerials per counter for the whole
 * run. The counter helpers read and write NewCounters rows with plain SQL, and ErrorOf reduces any
 * failure to a number and a description.
 */
#include "repairs/utility_frame.h"

#include "db/session.h"
#include "db/status.h"
#include "engine/conversions.h"
#include "engine/direct/environment.h"
#include "engine/errors.h"
#include "engine/recordset.h"
#include "engine/workspace.h"

#include <limits>

namespace veranth::repairs {

namespace {

using platform::MessageButtons;
using platform::MessageIcon;

// A failure with no number of its own is the language's "application-defined or object-defined
// error".
constexpr int kApplicationDefinedError = 1004;
constexpr int kObjectNotSet = 91;

std::shared_ptr<engine::Recordset> Open(engine::Database& db, const QString& sql, engine::RecordsetType type) {
    return db.openRecordset(sql, type);
}

void Say(db::Session& session, const QString& text, const QString& title, MessageIcon icon) {
    session.Prompter().Message({text, title, MessageButtons::Ok, icon, 1});
}

// The default failure message, used when FrameOptions::failureMessage is unset. For example,
// number 5 with "Bad row" gives "Failed to Update Records 5 - Bad row" under the utility's title
// with the warning icon.
platform::MessageRequest StandardFailure(const FrameOptions& options, int number, const QString& description) {
    return {QStringLiteral("Failed to Update Records ") + QString::number(number) + QStringLiteral(" - ") + description,
            options.title, MessageButtons::Ok, MessageIcon::Exclamation, 1};
}

}  // namespace

// ---- Keys and counters -------------------------------------------------------------------------

std::int32_t ReadBranchID(engine::Database& db) {
    // Only the first row is read, so a forward-only set is enough. Every exit path closes the set
    // before it returns or throws.
    auto rs = Open(db, QStringLiteral("SELECT BranchID FROM SystemOptions"), engine::RecordsetType::ForwardOnly);
    if (rs->eof()) {
        rs->close();
        throw RunEnded(QStringLiteral("Branch ID could not be Found"), MessageIcon::Exclamation, true);
    }
    const std::int32_t id = engine::toLong(rs->field(0)->value());
    rs->close();
    return id;
}

std::int32_t ReadCounter(engine::Database& db, int counterId, bool emptyIsZero) {
    auto rs = Open(db, QStringLiteral("SELECT CounterValue FROM NewCounters WHERE CounterID = ") + QString::number(counterId),
                   engine::RecordsetType::ForwardOnly);
    // A counter with no row ends the run as a failure; the row is never created here.
    if (rs->eof()) {
        rs->close();
        throw RunEnded(QStringLiteral("Counter Table could not be opened"), MessageIcon::Exclamation, true);
    }
    const engine::Value value = rs->field(0)->value();
    rs->close();
    // A missing value becomes 0 only when the caller asks for it; otherwise the value goes to
    // engine::toLong unchanged.
    if (value.isMissing() && emptyIsZero) return 0;
    return engine::toLong(value);
}

std::int32_t MakeReference(std::int32_t databaseId, std::int32_t serial) {
    // Computed in 64 bits so the product cannot wrap before the range check. Database ID 12 with
    // serial 345 gives 12000345, while ID 2148 gives 2148000000, which is above 2147483647 and
    // throws the overflow error.
    const std::int64_t reference = static_cast<std::int64_t>(databaseId) * 1000000 + serial;
    if (reference < std::numeric_limits<std::int32_t>::min() || reference > std::numeric_limits<std::int32_t>::max())
        throw engine::EngineError(engine::err::kOverflow, QString::number(reference));
    return static_cast<std::int32_t>(reference);
}

// Writes to the current database directly, so the value is kept or dropped with the caller's open
// transaction. A missing counter row updates nothing.
void SaveCounter(engine::Database& db, int counterId, std::int32_t value) {
    db.execute(QStringLiteral("UPDATE NewCounters SET CounterValue = ") + QString::number(value) +
               QStringLiteral(" WHERE CounterID = ") + QString::number(counterId));
}

engine::Workspace& UtilityWorkspace(db::Session& session) {
    if (session.workspace) return *session.workspace;
    return *session.Engine().defaultWorkspace();
}

std::shared_ptr<engine::direct::Environment> DirectEnvironment(db::Session& session, const QString& name, const QString& userName,
                                                               const QString& password) {
    auto environment = engine::direct::Environment::create(name, userName, password);
    platform::RunOutput& output = session.Output();
    // The lambda captures output by reference, so the session's RunOutput must outlive the
    // environment that calls it.
    if (output.DryRun()) environment->setDryRun([&output](const QString& line) { output.Note(line); });
    return environment;
}

std::int32_t BatchSerials::Next() {
    // At the largest int32 there is no next serial. The text is widened to 64 bits so it prints
    // 2147483648. A stored value of 41 hands out 42, then 43.
    if (value_ == std::numeric_limits<std::int32_t>::max())
        throw engine::EngineError(engine::err::kOverflow, QString::number(static_cast<std::int64_t>(value_) + 1));
    return ++value_;
}

// ---- Scopes ------------------------------------------------------------------------------------

BusyScope::BusyScope(db::Session& session, const QString& statusText, bool disableMainWindow)
    : session_(session), disabled_(disableMainWindow) {
    session_.Status().SetBusy(true);
    db::ShowStatus(session_, statusText);
    if (disabled_) session_.Windows().SetMainWindowEnabled(false);
}

BusyScope::~BusyScope() {
    // Progress is reset to 0 of 0 and the text is emptied before busy is cleared, whatever the
    // body left behind.
    session_.Status().SetProgress(0, 0);
    db::ShowStatus(session_, QString());
    session_.Status().SetBusy(false);
    if (disabled_) session_.Windows().SetMainWindowEnabled(true);
}

TransactionScope::TransactionScope(engine::Workspace& workspace) : workspace_(workspace) {
    workspace_.beginTrans();
    // Set only after beginTrans returns, so a failed begin leaves nothing for Rollback to undo.
    open_ = true;
}

TransactionScope::~TransactionScope() { Rollback(); }

void TransactionScope::Commit() {
    // open_ stays true if commitTrans throws, so a later Rollback or the destructor still rolls
    // the level back.
    workspace_.commitTrans();
    open_ = false;
}

void TransactionScope::Rollback() noexcept {
    if (!open_) return;
    // Cleared before the call, so a rollback that throws is not tried again by the destructor.
    open_ = false;
    try {
        workspace_.rollback();
    } catch (...) {
        // Nothing more can be done for a level the engine will not roll back.
    }
}

// ---- The run -----------------------------------------------------------------------------------

UtilityRun::UtilityRun(db::Session& session, const FrameOptions& options) : session_(session), options_(options) {}

engine::Database& UtilityRun::Database() const {
    // Checked on every call, so a body whose session has no database fails with kObjectNotSet
    // instead of dereferencing null.
    if (!session_.database)
        throw engine::EngineError::withDescription(kObjectNotSet, QStringLiteral("No database is open."));
    return *session_.database;
}

void UtilityRun::Progress(std::int64_t i, std::int64_t n) {
    db::ShowStatus(session_, QStringLiteral("Processing Record ") + QString::number(i) + QStringLiteral(" of ") + QString::number(n));
    session_.Status().SetProgress(i, n);
    Yield();
}

void UtilityRun::Yield() { session_.Yield()(); }

std::shared_ptr<engine::Recordset> UtilityRun::Track(std::shared_ptr<engine::Recordset> rs) {
    // Closed sets are dropped now and then so a long loop does not keep every one it opened.
    if (recordsets_.size() >= 64) std::erase_if(recordsets_, [](const auto& r) { return !r->isOpen(); });
    recordsets_.push_back(rs);
    return rs;
}

std::shared_ptr<engine::Recordset> UtilityRun::Snapshot(const QString& sql) {
    return Track(Open(Database(), sql, engine::RecordsetType::Snapshot));
}
std::shared_ptr<engine::Recordset> UtilityRun::ForwardOnly(const QString& sql) {
    return Track(Open(Database(), sql, engine::RecordsetType::ForwardOnly));
}
std::shared_ptr<engine::Recordset> UtilityRun::Dynaset(const QString& sql) {
    return Track(Open(Database(), sql, engine::RecordsetType::Dynaset));
}

void UtilityRun::Execute(const QString& sql, int options) { Database().execute(sql, options); }

platform::RunOutput& UtilityRun::Output() const { return session_.Output(); }

std::int32_t UtilityRun::BranchID() {
    // SystemOptions is read on first use only; later calls return the cached ID.
    if (!branchId_) branchId_ = ReadBranchID(Database());
    return *branchId_;
}

BatchSerials& UtilityRun::Batch(int counterId) {
    auto it = batches_.find(counterId);
    // The counter is read only when the map has no entry yet. The reference stays valid because
    // std::map never moves its elements.
    if (it == batches_.end()) it = batches_.emplace(counterId, BatchSerials(counterId, ReadCounter(Database(), counterId))).first;
    return it->second;
}

std::int32_t UtilityRun::NextSerial(int counterId) {
    // A fresh BatchSerials on every call: read, add 1, write back, without touching batches_.
    BatchSerials serial(counterId, ReadCounter(Database(), counterId));
    const std::int32_t next = serial.Next();
    SaveCounter(Database(), counterId, next);
    return next;
}

void UtilityRun::SaveBatches() {
    // Writes each batch's last value in counter ID order. A batch that never advanced writes its
    // stored value back unchanged.
    for (const auto& [id, batch] : batches_) SaveCounter(Database(), id, batch.Value());
}

void UtilityRun::CloseRecordsets() noexcept {
    // Each close is guarded on its own, so one failing set does not stop the rest from closing.
    for (const auto& rs : recordsets_) {
        try {
            if (rs->isOpen()) rs->close();
        } catch (...) {
        }
    }
    recordsets_.clear();
}

std::pair<int, QString> ErrorOf(const std::exception& error) {
    // Engine errors are tried first, then file errors. Anything else, RunEnded included, reports
    // kApplicationDefinedError with its what() text.
    if (const auto* e = dynamic_cast<const engine::EngineError*>(&error)) return {e->number(), e->description()};
    if (const auto* e = dynamic_cast<const platform::FileError*>(&error)) return {e->Number(), e->Description()};
    return {kApplicationDefinedError, QString::fromUtf8(error.what())};
}

bool AskToProceed(db::Session& session, const QString& question, const QString& title) {
    return session.Prompter().Ask(question, title) == platform::MessageResult::Yes;
}

std::optional<QString> AskInputFile(db::Session& session, const QString& filter, const QString& dialogTitle) {
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogRequest::Mode::Open;
    request.title = dialogTitle;
    request.filter = filter;
    request.filterIndex = 1;
    request.flags = platform::FileDialogFlags::HideReadOnly;
    const platform::FileDialogResult result = session.Prompter().FileDialog(request);
    // Cancel and an empty file name both count as no file.
    if (!result.accepted || result.fileName.isEmpty()) return std::nullopt;
    return result.fileName;
}

UtilityResult RunUtility(db::Session& session, const FrameOptions& options, const std::function<void(UtilityRun&)>& body) {
    // Declared first, so it is destroyed last, after the transaction scope has rolled back on any
    // unfinished path.
    const BusyScope busy(session, options.busyText, options.disableMainWindow);
    UtilityRun run(session, options);
    // Held in an optional so a failing beginTrans is caught and reported here instead of escaping
    // the frame.
    std::optional<TransactionScope> transaction;
    try {
        transaction.emplace(UtilityWorkspace(session));
    } catch (const std::exception& e) {
        Say(session, QStringLiteral("Failed to start transaction for ") + options.title, QStringLiteral("Veranth"), MessageIcon::None);
        const auto [number, description] = ErrorOf(e);
        return UtilityResult::Failure(number, description);
    }

    // Every message below is shown after the rollback, so nothing of the run is pending behind it.
    try {
        body(run);
        // Counters are written inside the try and before the commit, so a failed counter write
        // rolls back together with the body's changes.
        run.SaveBatches();
        run.CloseRecordsets();
    } catch (const RunEnded& ended) {
        run.CloseRecordsets();
        transaction->Rollback();
        Say(session, ended.text(), ended.title().isEmpty() ? options.title : ended.title(), ended.icon());
        // A failure with no number of its own reports engine::err::kNoCurrentRecord. A non-failure
        // returns NothingToDo with the message text.
        if (ended.failure()) return UtilityResult::Failure(ended.number() ? ended.number() : engine::err::kNoCurrentRecord, ended.text());
        return {UtilityResult::Status::NothingToDo, 0, ended.text()};
    } catch (const std::exception& e) {
        run.CloseRecordsets();
        transaction->Rollback();
        const auto [number, description] = ErrorOf(e);
        // A utility's own failureMessage builder replaces the standard text when it is set.
        session.Prompter().Message(options.failureMessage ? options.failureMessage(number, description)
                                                          : StandardFailure(options, number, description));
        return UtilityResult::Failure(number, description);
    }

    try {
        transaction->Commit();
    } catch (const std::exception& e) {
        // A level the engine would not commit is not left open behind the run.
        transaction->Rollback();
        Say(session, QStringLiteral("Failed to commit transaction for ") + options.title, QStringLiteral("Veranth"), MessageIcon::None);
        const auto [number, description] = ErrorOf(e);
        return UtilityResult::Failure(number, description);
    }
    return UtilityResult::Ok();
}

}  // namespace veranth::repairs
