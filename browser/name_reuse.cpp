/*
 * Checks whether the name wanted for a new table or stored query is already taken, asks the user
 * whether to delete the object holding it, and replaces that object. AskNameReuse only asks and
 * reports which collection holds the name, and RemoveExisting then deletes from that collection.
 * ReplaceByName runs the deletion and the caller's `make` inside one transaction of the workspace
 * holding the database, when the database has transactions. ConfirmNameReuse and
 * SaveStatementAsQuery show engine errors through the session, while ReplaceByName lets them
 * propagate; every entry point returns false at once when the session has no database.
 */
#include "browser/name_reuse.h"

#include "db/error_report.h"
#include "db/session.h"
#include "db/status.h"
#include "engine/errors.h"

#include <algorithm>

namespace veranth::browser {
namespace {

// Free: nothing holds the name; Abandon: the user answered anything but Yes; Table and Query:
// which collection holds the name and must give it up.
enum class Reuse { Free, Abandon, Table, Query };

// The questions of ConfirmNameReuse, deleting nothing yet. Engine errors pass.
Reuse AskNameReuse(db::Session& session, const QString& name, QString& existing) {
    // Not checked for null here; every caller has already returned false when the session has no
    // database.
    engine::Database& database = *session.database;
    // Collections look names up without regard to case.
    if (auto table = database.tableDefs().find(name)) {
        if (session.Prompter().Ask(QStringLiteral("Table already exists, Delete it?")) != platform::MessageResult::Yes) return Reuse::Abandon;
        // The stored name is kept, so removal uses the existing spelling: typing "orders" finds
        // and removes "Orders".
        existing = table->name();
        return Reuse::Table;
    }
    // Stored queries are looked at only for the Access data type, and only when no table already
    // matched, so a table of the name is always the one asked about.
    if (session.connection.dataType == QLatin1String(db::kAccessDataType)) {
        if (auto query = database.queryDefs().find(name)) {
            if (session.Prompter().Ask(QStringLiteral("QueryDef already exists, Delete it?")) != platform::MessageResult::Yes)
                return Reuse::Abandon;
            existing = query->name();
            return Reuse::Query;
        }
    }
    return Reuse::Free;
}

void RemoveExisting(db::Session& session, Reuse reuse, const QString& existing) {
    // Free and Abandon remove nothing.
    if (reuse == Reuse::Table) session.database->tableDefs().remove(existing);
    else if (reuse == Reuse::Query) session.database->queryDefs().remove(existing);
}

// The workspace whose transaction covers the current database.
engine::Workspace& WorkspaceOfDatabase(db::Session& session) {
    // Searched in this order: the session's workspace, the default workspace, then every workspace
    // of the engine; null entries are skipped and the first one listing the session's database
    // wins.
    std::vector<std::shared_ptr<engine::Workspace>> candidates = {session.workspace, session.Engine().defaultWorkspace()};
    for (const auto& w : session.Engine().workspaces()) candidates.push_back(w);
    for (const auto& candidate : candidates) {
        if (!candidate) continue;
        const auto open = candidate->databases();
        if (std::find(open.begin(), open.end(), session.database) != open.end()) return *candidate;
    }
    // When no workspace lists the database, the session's own workspace is used, or else the
    // default one.
    return session.workspace ? *session.workspace : *session.Engine().defaultWorkspace();
}

}  // namespace

// Returns true only when the user keeps the existing object; an engine error raised by the
// questions or by the deletion is shown, and false is returned.
bool ConfirmNameReuse(db::Session& session, const QString& name) {
    if (!session.database) return false;
    try {
        QString existing;
        const Reuse reuse = AskNameReuse(session, name, existing);
        if (reuse == Reuse::Abandon) return true;
        RemoveExisting(session, reuse, existing);
    } catch (const engine::EngineError& e) {
        db::ShowError(session, e);
    }
    return false;
}

bool ReplaceByName(db::Session& session, const QString& name, const std::function<void()>& make) {
    if (!session.database) return false;
    QString existing;
    const Reuse reuse = AskNameReuse(session, name, existing);
    if (reuse == Reuse::Abandon) return false;
    // Without transactions (some file and ODBC kinds) the old object goes first, as it must.
    if (reuse == Reuse::Free || !session.database->transactions()) {
        RemoveExisting(session, reuse, existing);
        make();
        return true;
    }
    engine::Workspace& workspace = WorkspaceOfDatabase(session);
    workspace.beginTrans();
    // The level is read after beginTrans, so a rollback is attempted only while this transaction
    // is still open, not after commit or the engine have ended it.
    const int level = workspace.transactionLevel();
    try {
        RemoveExisting(session, reuse, existing);
        make();
        workspace.commitTrans();
    } catch (...) {
        // The failure that brought us here is the one to report, not a rollback's.
        if (workspace.transactionLevel() >= level) db::IgnoringErrors([&] { workspace.rollback(); });
        // The original exception is raised again to the caller, unchanged.
        throw;
    }
    return true;
}

bool SaveStatementAsQuery(db::Session& session, const QString& sql) {
    // A blank or whitespace-only statement saves nothing and asks nothing.
    if (!session.database || sql.trimmed().isEmpty()) return false;
    db::ShowStatus(session, QString());
    const std::optional<QString> typed = session.Prompter().Input({QStringLiteral("Enter QueryDef Name:"), QStringLiteral("Veranth"), QString()});
    // A cancelled prompt gives nullopt, which is treated like an empty name; surrounding spaces
    // are dropped from the typed name.
    const QString name = typed ? typed->trimmed() : QString();
    if (name.isEmpty()) return false;
    try {
        // The result is ReplaceByName's, so false also means the user kept the existing table or
        // query.
        return ReplaceByName(session, name, [&] { session.database->createQueryDef(name, sql); });
    } catch (const engine::EngineError& e) {
        db::ShowError(session, e);
    }
    return false;
}

}  // namespace veranth::browser
