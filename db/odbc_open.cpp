#include "db/odbc_open.h"

#include "db/connection.h"
#include "db/error_report.h"
#include "db/odbc_logon.h"
#include "db/odbc_sources.h"
#include "db/session.h"
#include "db/status.h"
#include "engine/errors.h"

namespace veranth::db {

bool OpenODBCDatabase(Session& session, bool showLogon) {
    bool opened = false;
    if (showLogon) {
        opened = session.Windows().ShowOdbcLogon();
    } else {
        ShowStatus(session, QStringLiteral("Enter ODBC Connection Parameters"));
        OdbcLogonValues values = OdbcLogonFromState(session);
        opened = OdbcLogonOk(session, values) == OdbcLogonResult::Opened;
        // A failed silent logon leaves its "Enter ODBC Connection Parameters" on the status line.
        if (opened) ShowStatus(session, QString());
    }
    if (opened) AfterOpenUpdate(session);
    return opened;
}

void NewOdbcDataSource(Session& session) {
    try {
        ShowStatus(session, QStringLiteral("Enter New Database Parameters"));
        const auto driver = AskDriverName(session);
        if (!driver || driver->trimmed().isEmpty()) {
            ShowStatus(session, QString());
            return;
        }
        // The drivers here have no setup dialog to name the source, so the name is asked too.
        platform::InputRequest ask;
        ask.prompt = QStringLiteral("Enter a name for the new data source:");
        ask.title = QStringLiteral("Data Source Name");
        const auto dsn = session.Prompter().Input(ask);
        if (!dsn || dsn->trimmed().isEmpty()) {
            ShowStatus(session, QString());
            return;
        }
        const auto keys = AskDriverKeys(session, dsn->trimmed(), *driver);
        if (!keys) {
            ShowStatus(session, QString());
            return;
        }
        RegisterOdbcDataSource(dsn->trimmed(), driver->trimmed(), *keys);
        ShowStatus(session, QString());
        // The new source is opened through the logon, filled in with its name.
        session.connection.odbcDatasource = dsn->trimmed();
        OpenODBCDatabase(session, true);
    } catch (const engine::EngineError& e) {
        ShowError(session, e);
    }
}

}  // namespace veranth::db
