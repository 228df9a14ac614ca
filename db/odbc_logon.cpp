/*
 * Backs the ODBC logon window: it copies the session's ODBC fields into the window, registers data
 * sources through input prompts and opens the database from the window's values. OdbcLogonOk
 * builds a connect string and opens it in the session's workspace. Only after that open succeeds
 * does it close the previous database, so a failed open leaves the old one current. On success,
 * the state and the window's values are refilled from the connect string the engine returned. On
 * failure, the engine's message decides between offering registration, a retry warning and the
 * standard error box, and the returned result tells the window which one happened.
 */
#include "db/odbc_logon.h"

#include "db/connection.h"
#include "db/error_report.h"
#include "db/odbc_sources.h"
#include "db/recent_list.h"
#include "db/session.h"
#include "db/status.h"
#include "engine/errors.h"

#include <map>

namespace veranth::db {

namespace {

using platform::MessageIcon;
using platform::MessageRequest;

// Every warning in this file goes through this exclamation box.
void warn(Session& session, const QString& text) {
    MessageRequest m;
    m.text = text;
    m.icon = MessageIcon::Exclamation;
    session.Prompter().Message(m);
}

// A time-out the database refuses leaves it opened with its default: the open goes on, and
// the user hears of it when the logon named a data source.
void applyQueryTimeout(Session& session, engine::Database& db, bool tell) {
    // Only the error that names the QueryTimeout property is absorbed. Any other engine error
    // propagates to OdbcLogonOk's handler.
    try {
        db.setQueryTimeout(session.connection.queryTimeout);
    } catch (const engine::EngineError& e) {
        if (!e.description().contains(QLatin1String("QueryTimeout property"))) throw;
        if (tell && session.connection.queryTimeout != 5) {
            session.Prompter().Beep();
            warn(session, QStringLiteral("Query Timeout Could not be set, default will be used!"));
        }
    }
}

}  // namespace

// Copies the six ODBC fields the logon window edits, the password included.
OdbcLogonValues OdbcLogonFromState(const Session& session) {
    const ConnectionState& c = session.connection;
    return {c.odbcDatasource, c.odbcUserName, c.odbcPassword, c.odbcDatabase, c.odbcDriver, c.odbcServer};
}

std::optional<QString> AskDriverName(Session& session) {
    platform::InputRequest ask;
    ask.prompt = QStringLiteral("Enter Driver Name from ODBCINST.INI File:");
    ask.title = QStringLiteral("Driver Name");
    ask.defaultText = QLatin1String(kSqlServerDriver);
    return session.Prompter().Input(ask);
}

// Asks for each key the driver lists. A cancelled prompt abandons the whole registration with
// nullopt, while an empty answer just leaves that key out.
std::optional<std::map<QString, QString>> AskDriverKeys(Session& session, const QString& dsn, const QString& driver) {
    std::map<QString, QString> keys;
    for (const QString& key : OdbcDriverKeys(driver)) {
        platform::InputRequest k;
        k.prompt = QStringLiteral("%1 for the data source %2:").arg(key, dsn);
        k.title = QStringLiteral("Register ") + dsn;
        const auto value = session.Prompter().Input(k);
        if (!value) return std::nullopt;
        if (!value->isEmpty()) keys[key] = *value;
    }
    return keys;
}

// Returns false for a cancelled or blank driver name, a cancelled key prompt, or any exception
// from registration, so the caller announces success only on true.
bool RegisterDataSource(Session& session, const QString& dsn) {
    try {
        const auto driver = AskDriverName(session);
        if (!driver || driver->trimmed().isEmpty()) return false;
        std::map<QString, QString> keys;
        // "SQL Server" is registered silently, as the product's sites expect.
        if (*driver != QLatin1String(kSqlServerDriver)) {
            const auto asked = AskDriverKeys(session, dsn, *driver);
            if (!asked) return false;
            keys = *asked;
        }
        RegisterOdbcDataSource(dsn, *driver, keys);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool OdbcLogonRegister(Session& session, const OdbcLogonValues& values, const QString& windowCaption) {
    // The "(None)" entry means no source, and it is refused in the same way as a blank name.
    const QString dsn = values.dsn == QLatin1String("(None)") ? QString() : values.dsn.trimmed();
    if (dsn.isEmpty()) {
        session.Prompter().Inform(QStringLiteral("Please enter a DSN!"), windowCaption, MessageIcon::Information);
        return false;
    }
    if (values.driver.trimmed().isEmpty()) {
        session.Prompter().Inform(QStringLiteral("Please select a Driver!"), windowCaption, MessageIcon::Information);
        return false;
    }
    try {
        // Unlike RegisterDataSource, this takes the driver from the window and asks for its keys
        // even when it is SQL Server.
        const auto keys = AskDriverKeys(session, dsn, values.driver);
        if (!keys) return false;
        RegisterOdbcDataSource(dsn, values.driver, *keys);
        session.Prompter().Inform(QStringLiteral("Datasource Registration Succeeded, proceed with Open."), QStringLiteral("Veranth"),
                                  MessageIcon::Information);
        return true;
    } catch (const engine::EngineError& e) {
        ShowError(session, e);
        return false;
    }
}

// After a cancelled logon, the open flag is true only if a database object is current, and a
// session with nothing open forgets the name the logon was for.
void OdbcLogonCancel(Session& session) {
    ConnectionState& state = session.connection;
    state.databaseOpen = session.database != nullptr;
    if (!state.databaseOpen) state.databaseName.clear();
}

OdbcLogonResult OdbcLogonOk(Session& session, OdbcLogonValues& values) {
    ShowStatus(session, QStringLiteral("Opening ODBC Database"), true);
    // Busy is set here and cleared on every return path below.
    session.Status().SetBusy(true);
    const QString dsn = values.dsn == QLatin1String("(None)") ? QString() : values.dsn.trimmed();
    const QString connect =
        BuildOdbcConnectString(dsn, values.user, values.password, values.database, values.driver, values.server);
    ConnectionState& state = session.connection;
    try {
        // Without a logged-in workspace, the engine's default workspace is used and kept in the
        // session.
        if (!session.workspace) session.workspace = session.Engine().defaultWorkspace();
        // The new connection opens before the current database is closed, so a bad connect string
        // never costs the user the database already open.
        auto db = session.workspace->openDatabase(QString(), false, false, connect);
        if (state.databaseOpen && session.database) {
            // CloseDatabase asks about pending changes. If the user keeps the database, the fresh
            // connection is dropped and CloseRefused tells the window.
            CloseDatabase(session);
            if (session.database) {
                db->close();
                session.Status().SetBusy(false);
                session.Prompter().Beep();
                warn(session, QStringLiteral("You must Close First!"));
                return OdbcLogonResult::CloseRefused;
            }
        }
        // The state is first filled from the window, and ParseConnectString then overwrites
        // whichever fields appear in the engine's connect string.
        state.odbcDatasource = dsn;
        state.databaseName = dsn;
        state.odbcDatabase = values.database;
        state.odbcUserName = values.user;
        state.odbcPassword = values.password;
        state.odbcDriver = values.driver;
        state.odbcServer = values.server;
        state.dataType = QLatin1String(kOdbcDataType);
        session.database = db;
        ParseConnectString(session, db->connect());
        // The window gets the parsed source, database, user and password back, but not the driver
        // or server.
        values.dsn = state.odbcDatasource;
        values.database = state.odbcDatabase;
        values.user = state.odbcUserName;
        values.password = state.odbcPassword;
        session.Windows().SetMainCaption(QStringLiteral("Corvane - Veranth (") + state.odbcDatabase + QStringLiteral(" on ") +
                                         state.odbcServer + QLatin1Char(')'));
        // Only a logon that named a DSN is told about a refused time-out.
        applyQueryTimeout(session, *db, !dsn.isEmpty());
        state.databaseOpen = true;
        // The recent list records the engine's connect string, not the one built above.
        AddToRecentList(session, db->connect());
        session.Status().SetBusy(false);
        return OdbcLogonResult::Opened;
    } catch (const engine::EngineError& e) {
        session.Status().SetBusy(false);
        // A database that was open before stays the current one.
        state.databaseOpen = session.database != nullptr && state.databaseOpen;
        OdbcLogonResult result = OdbcLogonResult::Failed;
        // A logon without a DSN shows no message here; the window gets only the status text.
        if (!dsn.isEmpty()) {
            // Example: for the DSN Sales, a description containing "ODBC--connection to 'Sales'
            // failed" is taken to mean the source is not registered.
            if (e.description().contains(QStringLiteral("ODBC--connection to '") + dsn + QStringLiteral("' failed"))) {
                session.Prompter().Beep();
                warn(session, QStringLiteral("This Datasource has not been Registered, this will now be attempted for you!"));
                // These are cleared even when the registration that follows is cancelled.
                values.database.clear();
                values.user.clear();
                values.password.clear();
                if (RegisterDataSource(session, dsn)) {
                    warn(session, QStringLiteral("Datasource Registration Succeeded, proceed with Open."));
                    result = OdbcLogonResult::Registered;
                }
            } else if (e.description().contains(QStringLiteral("Login failed"))) {
                session.Prompter().Beep();
                warn(session, QStringLiteral("Invalid Parameter(s), Please try again!"));
            } else {
                ShowError(session, e);
            }
        }
        ShowStatus(session, QStringLiteral("Enter ODBC Connection Parameters"));
        // A cancel reported by the engine outranks Registered and Failed, whatever message was
        // shown above.
        if (e.number() == engine::err::kCancelled) return OdbcLogonResult::Cancelled;
        return result;
    }
}

}  // namespace veranth::db
