#pragma once

#include <QString>

namespace veranth::db {

class Session;

// The boxes of the ODBC logon window.
struct OdbcLogonValues {
    QString dsn;  // "(None)" or empty: a driver connection
    QString user;
    QString password;
    QString database;
    QString driver;
    QString server;
};

enum class OdbcLogonResult {
    Opened,        // the database is the current one
    Failed,        // the window stays for another try
    Registered,    // the data source was not registered and now is; the user opens again
    CloseRefused,  // the open database kept pending changes: "You must Close First!"
    Cancelled,     // the user cancelled a prompt (3059): the window goes
};

// The window's boxes as the connection state fills them at load.
OdbcLogonValues OdbcLogonFromState(const Session& session);

// The logon's OK: builds the connect string, opens it in the current workspace, makes it the
// current database and records its parts in the connection state; on failure the messages of
// a data-source logon (registration offered for an unknown name, "Invalid Parameter(s)..."
// for a refused login). `values` is refilled from the state after a successful open.
OdbcLogonResult OdbcLogonOk(Session& session, OdbcLogonValues& values);

// `RegisterDataSource`: asks for the driver ("SQL Server" offered) and, for another driver,
// its keys, then writes the data source. False when the user gives no driver or it fails.
bool RegisterDataSource(Session& session, const QString& dsn);

}  // namespace veranth::db
