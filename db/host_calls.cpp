/*
 * Carries out the calls a host program makes over the automation interface against the shared
 * Session: connecting, forgetting, opening a database and reading what is open. Opening reuses the
 * ODBC logon and the general open routine the menus use. Because those routines handle failures
 * themselves, success is judged by comparing the session's database before and after the open.
 * Names and types returned to a host pass through WithoutPassword.
 */
#include "db/host_calls.h"

#include "db/connection.h"
#include "db/error_report.h"
#include "db/odbc_open.h"
#include "db/session.h"
#include "engine/dbengine.h"
#include "engine/errors.h"

#include <QFileInfo>

namespace veranth::db {
namespace {

// A case-insensitive test of the first five characters against the ODBC data type.
bool IsOdbcConnect(const QString& connect) { return connect.left(5).toUpper() == QLatin1String(kOdbcDataType); }

// The user sees the description in a box, and the host gets back the same number and text.
HostCallResult Refuse(Session& session, int number, const QString& description) {
    session.Prompter().Inform(description, QStringLiteral("Veranth"), platform::MessageIcon::None);
    return HostCallResult::Failure(number, description);
}

// The error the open reported, or one that says the database stayed closed when it reported none
// (a cancelled password, a close the user refused).
HostCallResult OpenFailure(Session& session) {
    const engine::ErrorList& errors = session.Engine().errors();
    // Only the first item of the Errors collection is passed to the host.
    if (errors.count() > 0) return HostCallResult::Failure(errors.item(0).number, errors.item(0).description);
    return HostCallResult::Failure(engine::err::kCancelled, QStringLiteral("The database was not opened."));
}

}  // namespace

QString HostCallResult::Text() const { return QStringLiteral("Error %1: %2").arg(number).arg(description); }

HostCallResult HostConnect(Session& session, const QString& projectFolder, const QString& busName) {
    // An empty folder means the host has none, so the check is skipped. A missing or read-only
    // folder refuses before any host state changes.
    if (!projectFolder.isEmpty()) {
        const QFileInfo folder(projectFolder);
        if (!folder.isDir() || !folder.isWritable())
            return Refuse(session, program_error::kPathNotFound, QStringLiteral("Path not found"));
    }
    session.host.connected = true;
    // Stored as an absolute path, so later uses do not depend on the working directory.
    session.host.projectFolder = projectFolder.isEmpty() ? QString() : QFileInfo(projectFolder).absoluteFilePath();
    session.host.busName = busName;
    return {};
}

void HostForget(Session& session) { session.host = HostConnection(); }

HostCallResult HostOpenDatabase(Session& session, const QString& databaseName, const QString& connect, bool readOnly) {
    ConnectionState& c = session.connection;
    const bool odbc = IsOdbcConnect(connect);
    // A name of only spaces counts as missing. An ODBC call may omit the name, because its connect
    // string carries the source.
    if (databaseName.trimmed().isEmpty() && !odbc)
        return Refuse(session, engine::err::kInvalidArgument, QStringLiteral("No database name was given."));

    // Kept to tell a freshly opened database apart from the one that was already current.
    const std::shared_ptr<engine::Database> before = session.database;
    // Cleared so that OpenFailure sees only errors raised by this open.
    session.Engine().errors().clear();
    // The open reads the read-only choice from the file dialog's box; the host's choice stands in
    // for it during this open only.
    const bool dialogReadOnly = session.dialogReadOnly;
    session.dialogReadOnly = readOnly;
    c.readOnlyOpen = readOnly;
    try {
        if (odbc) {
            c.dataType = QLatin1String(kOdbcDataType);
            ParseConnectString(session, connect);
            c.databaseName = databaseName;
            // The logon window appears only after the silent attempt returns false.
            if (!OpenODBCDatabase(session, false)) OpenODBCDatabase(session, true);
        } else {
            // A non-empty connect that is not ODBC is used as the engine's type prefix exactly as
            // given.
            c.dataType = connect.isEmpty() ? QLatin1String(kAccessDataType) : connect;
            c.databaseName = databaseName;
            OpenDatabaseByType(session, true);
        }
    } catch (...) {
        session.dialogReadOnly = dialogReadOnly;
        throw;
    }
    session.dialogReadOnly = dialogReadOnly;
    // Success needs a new database object and a set open flag. A routine that left the previous
    // database current counts as a failure.
    const bool opened = session.database && session.database != before && c.databaseOpen;
    if (!opened) return OpenFailure(session);
    return {};
}

HostProperties HostView(const Session& session) {
    const ConnectionState& c = session.connection;
    HostProperties p;
    p.databaseOpen = c.databaseOpen && session.database != nullptr;
    p.databaseName = p.databaseOpen ? WithoutPassword(c.databaseName) : QString();
    // A native file opened with ";pwd=..." is still a native file.
    p.dataType = p.databaseOpen ? WithoutPassword(c.dataType) : QString();
    // An open native file can carry an empty data type, which is reported as Access.
    if (p.databaseOpen && p.dataType.isEmpty()) p.dataType = QLatin1String(kAccessDataType);
    p.readOnlyOpen = p.databaseOpen && c.readOnlyOpen;
    p.projectFolder = session.host.projectFolder;
    return p;
}

// Example: ODBC;DSN=x;PWD=y;UID=z becomes ODBC;DSN=x;UID=z, and pwd=x on its own becomes empty.
// Text without pwd= in any case is returned unchanged.
QString WithoutPassword(const QString& text) {
    if (!text.contains(QLatin1String("pwd="), Qt::CaseInsensitive)) return text;
    QStringList kept;
    bool droppedLast = false;
    const QStringList parts = text.split(QLatin1Char(';'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const bool password = parts[i].trimmed().startsWith(QLatin1String("pwd="), Qt::CaseInsensitive);
        if (!password) kept.append(parts[i]);
        // Reassigned for every part, so it ends up true only when the very last part was a
        // password.
        droppedLast = password && i == parts.size() - 1;
    }
    QString result = kept.join(QLatin1Char(';'));
    // "Dbase IV;pwd=x" keeps the separator its prefix needs.
    if (droppedLast && !result.isEmpty()) result += QLatin1Char(';');
    // A result made only of separators returns empty: ;;pwd=x keeps two empty parts, joins to ";",
    // gains a trailing ";" and so becomes empty.
    for (const QChar ch : result)
        if (ch != QLatin1Char(';')) return result;
    return QString();
}

}  // namespace veranth::db
