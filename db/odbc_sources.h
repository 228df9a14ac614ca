#pragma once

#include <QString>
#include <QStringList>

#include <map>

namespace veranth::db {

// The driver the program writes into its connect strings for the Corvane databases.
inline constexpr auto kSqlServerDriver = "SQL Server";

// What the ODBC logon window lists: the data sources the driver manager knows (after
// "(None)") and the drivers, sorted, each driver once and "SQL Server" always among them.
struct OdbcSourceLists {
    QStringList dataSources;
    QStringList drivers;
};

// `GetDSNsAndDrivers`: the data sources (SQLDataSources, each with its driver) and the
// installed drivers (SQLDrivers). A driver manager that cannot be reached gives the fixed
// entries alone.
OdbcSourceLists GetDSNsAndDrivers();

// The engine's connect string from the logon window's boxes: "ODBC;DSN=name;" with a data
// source, else "ODBC;Driver={driver};Server=server;"; then "UID=...;PWD=...;" and, when a
// database is given, "Database=...;". "(None)" counts as no data source.
QString BuildOdbcConnectString(const QString& dsn, const QString& user, const QString& password, const QString& database,
                               const QString& driver, const QString& server);

// The keys a driver's data source needs, asked for by the registration dialog, in order.
QStringList OdbcDriverKeys(const QString& driver);

// Registers (or rewrites) a data source in the user's odbc.ini: its driver and the keys given.
// Debian's drivers ship no setup library, so the entries are written directly. Raises the
// engine's 3146 with the driver manager's message when it refuses, 3001 for an empty name
// or driver.
void RegisterOdbcDataSource(const QString& dsn, const QString& driver, const std::map<QString, QString>& keys);

}  // namespace veranth::db
