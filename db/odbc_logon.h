#pragma once

#include <QString>

#include <map>
#include <optional>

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

// The logon's Cancel: nothing was opened. A database that stays open stays the current one,
// with its name, so the state goes on describing it.
void OdbcLogonCancel(Session& session);

// The logon's Register button: checks that a data source name and a driver are given, asks for
// the driver's keys and writes the data source. True when it was registered.
bool OdbcLogonRegister(Session& session, const OdbcLogonValues& values, const QString& windowCaption);

// `RegisterDataSource`: asks for the driver ("SQL Server" offered) and, for another driver,
// its keys, then writes the data source. False when the user gives no driver or it fails.
bool RegisterDataSource(Session& session, const QString& dsn);

// The keys a data source of `driver` needs, asked one by one (the drivers bring no setup
// dialogs here). Nothing when the user cancels one.
std::optional<std::map<QString, QString>> AskDriverKeys(Session& session, const QString& dsn, const QString& driver);

// "Enter Driver Name from ODBCINST.INI File:", "SQL Server" offered. Nothing when cancelled.
std::optional<QString> AskDriverName(Session& session);

}  // namespace veranth::db
