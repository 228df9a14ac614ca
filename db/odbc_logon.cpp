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

void warn(Session& session, const QString& text) {
    MessageRequest m;
    m.text = text;
    m.icon = MessageIcon::Exclamation;
    session.Prompter().Message(m);
}

}  // namespace

OdbcLogonValues OdbcLogonFromState(const Session& session) {
    const ConnectionState& c = session.connection;
    return {c.odbcDatasource, c.odbcUserName, c.odbcPassword, c.odbcDatabase, c.odbcDriver, c.odbcServer};
}

bool RegisterDataSource(Session& session, const QString& dsn) {
    try {
        platform::InputRequest ask;
        ask.prompt = QStringLiteral("Enter Driver Name from ODBCINST.INI File:");
        ask.title = QStringLiteral("Driver Name");
        ask.defaultText = QStringLiteral("SQL Server");
        const auto driver = session.Prompter().Input(ask);
        if (!driver || driver->trimmed().isEmpty()) return false;
        std::map<QString, QString> keys;
        // "SQL Server" is registered silently; any other driver's keys are asked here, as the
        // drivers bring no setup dialogs of their own.
        if (*driver != QLatin1String("SQL Server")) {
            for (const QString& key : OdbcDriverKeys(*driver)) {
                platform::InputRequest k;
                k.prompt = QStringLiteral("%1 for the data source %2:").arg(key, dsn);
                k.title = QStringLiteral("Register ") + dsn;
                const auto value = session.Prompter().Input(k);
                if (!value) return false;
                if (!value->isEmpty()) keys[key] = *value;
            }
        }
        RegisterOdbcDataSource(dsn, *driver, keys);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

OdbcLogonResult OdbcLogonOk(Session& session, OdbcLogonValues& values) {
    ShowStatus(session, QStringLiteral("Opening ODBC Database"), true);
    const QString dsn = values.dsn == QLatin1String("(None)") ? QString() : values.dsn.trimmed();
    const QString connect =
        BuildOdbcConnectString(dsn, values.user, values.password, values.database, values.driver, values.server);
    ConnectionState& state = session.connection;
    try {
        if (!session.workspace) session.workspace = session.Engine().defaultWorkspace();
        auto db = session.workspace->openDatabase(QString(), false, false, connect);
        if (state.databaseOpen) {
            CloseDatabase(session);
            if (state.databaseOpen) {
                db->close();
                session.Prompter().Beep();
                warn(session, QStringLiteral("You must Close First!"));
                return OdbcLogonResult::CloseRefused;
            }
        }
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
        values.dsn = state.odbcDatasource;
        values.database = state.odbcDatabase;
        values.user = state.odbcUserName;
        values.password = state.odbcPassword;
        session.Windows().SetMainCaption(QStringLiteral("Corvane - Veranth (") + state.odbcDatabase + QStringLiteral(" on ") +
                                         state.odbcServer + QLatin1Char(')'));
        db->setQueryTimeout(state.queryTimeout);
        state.databaseOpen = true;
        AddToRecentList(session, db->connect());
        return OdbcLogonResult::Opened;
    } catch (const engine::EngineError& e) {
        state.databaseOpen = session.database && session.database->isOpen() && state.databaseOpen;
        OdbcLogonResult result = OdbcLogonResult::Failed;
        if (!dsn.isEmpty()) {
            if (e.description().contains(QStringLiteral("ODBC--connection to '") + dsn + QStringLiteral("' failed"))) {
                session.Prompter().Beep();
                warn(session, QStringLiteral("This Datasource has not been Registered, this will now be attempted for you!"));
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
        if (e.number() == engine::err::kCancelled) return OdbcLogonResult::Cancelled;
        return result;
    }
}

}  // namespace veranth::db
