#include "db/transactions.h"

#include "db/error_report.h"
#include "db/session.h"
#include "engine/errors.h"

namespace veranth::db {
namespace {

using platform::MessageIcon;
using platform::MessageResult;

engine::Workspace& CurrentWorkspace(Session& session) {
    if (!session.workspace) throw engine::EngineError::withDescription(91, QStringLiteral("There is no current workspace; log in again (File > Workspace...)."));
    return *session.workspace;
}

void SetButtons(Session& session, bool begin, bool commitAndRollback) {
    session.menus.SetEnabled(QStringLiteral("BeginTrans"), begin);
    session.menus.SetEnabled(QStringLiteral("Commit"), commitAndRollback);
    session.menus.SetEnabled(QStringLiteral("Rollback"), commitAndRollback);
}

void Ended(Session& session) {
    session.connection.pendingChanges = false;
    session.connection.inTransaction = false;
    SetButtons(session, true, false);
}

// A commit that cannot be made (a file locked by another workstation) rolls everything back, so the
// transaction is over even though the commit failed.
void Commit(Session& session) {
    try {
        CurrentWorkspace(session).commitTrans();
    } catch (...) {
        if (session.workspace && session.workspace->transactionLevel() == 0) Ended(session);
        throw;
    }
}

bool Yes(Session& session, const char* question) {
    return session.Prompter().Ask(QLatin1String(question)) == MessageResult::Yes;
}

// A commit the user asked for at the end failed (another program holding the file, say): ending
// now would throw the changes away unseen, so the user is told and the program stays open with
// the transaction as the engine left it.
template <class Error>
bool KeepAfterFailedCommit(Session& session, const Error& error) {
    ShowError(session, error);
    if (!session.workspace || session.workspace->transactionLevel() == 0) Ended(session);
    return false;
}

}  // namespace

void SetTransactionButtonsIdle(Session& session, bool databaseOpen) { SetButtons(session, databaseOpen, false); }

void ToolbarBeginTrans(Session& session) {
    if (!session.database || !session.database->transactions()) {
        session.Prompter().Beep();
        session.Prompter().Inform(QStringLiteral("Transactions not supported by this Driver!"));
        return;
    }
    CurrentWorkspace(session).beginTrans();
    session.connection.pendingChanges = false;
    session.connection.inTransaction = true;
    SetButtons(session, false, true);
}

void ToolbarCommit(Session& session) {
    Commit(session);
    Ended(session);
}

void ToolbarRollback(Session& session) {
    if (!Yes(session, "All changes will be gone, Rollback anyway?")) return;
    CurrentWorkspace(session).rollback();
    Ended(session);
}

void NoteDataChanged(Session& session) {
    if (session.connection.inTransaction) session.connection.pendingChanges = true;
}

bool ResolvePendingChangesAtClose(Session& session) {
    if (!session.connection.pendingChanges) return true;
    if (Yes(session, "Data has been changed, Commit it?")) {
        Commit(session);
    } else if (Yes(session, "RollBack All changes?")) {
        CurrentWorkspace(session).rollback();
    } else {
        session.Prompter().Beep();
        session.Prompter().Inform(QStringLiteral("Can't Close with Transactions Pending!"), QStringLiteral("Veranth"), MessageIcon::Exclamation);
        return false;
    }
    session.connection.pendingChanges = false;
    return true;
}

bool ResolvePendingChangesAtExit(Session& session) {
    if (!session.connection.pendingChanges) return true;
    // One question settles the transaction for good: the close of the database that follows finds
    // nothing pending and asks nothing more.
    const bool commit = Yes(session, "Data has been changed, Commit it?");
    try {
        if (commit) CurrentWorkspace(session).commitTrans();
        else CurrentWorkspace(session).rollback();
    } catch (const engine::EngineError& e) {
        if (commit) return KeepAfterFailedCommit(session, e);
    } catch (const std::exception& e) {
        if (commit) return KeepAfterFailedCommit(session, e);
    }
    Ended(session);
    return true;
}

}  // namespace veranth::db
