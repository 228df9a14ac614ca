/*
 * Builds the ODBC test environment. It finds the SQLite and PostgreSQL ODBC driver libraries in
 * the usual Linux folders, writes one odbcinst.ini and one empty odbc.ini per process, and points
 * ODBCSYSINI and ODBCINI at them. It reads the PostgreSQL test server's settings from
 * VERANTH_TEST_PG_* variables. Each OdbcTestEnv searches for the drivers again, but only the first
 * one's paths reach the shared files, because iniFiles holds a function-local static built on its
 * first call. Databases a test creates are recorded, and the destructor drops them through an
 * admin connection to the server's postgres database.
 */
#include "tests/odbc/odbc_test_env.h"

#include "engine/odbc/driver_connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace veranth::testing {

namespace {

// Tries the fixed folders in order, then any /usr/lib subfolder matching *-linux-gnu*, and returns
// the first existing path. An empty result is what hasSqlite and hasPostgres read as a missing
// driver.
QString installedDriver(const QString& file) {
    for (const QString& dir : {QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc"), QStringLiteral("/usr/lib/aarch64-linux-gnu/odbc"),
                               QStringLiteral("/usr/lib64/odbc"), QStringLiteral("/usr/lib/odbc")}) {
        const QString path = dir + QLatin1Char('/') + file;
        if (QFileInfo::exists(path)) return path;
    }
    // Other multiarch folders.
    const QDir lib(QStringLiteral("/usr/lib"));
    for (const QString& sub : lib.entryList({QStringLiteral("*-linux-gnu*")}, QDir::Dirs)) {
        const QString path = lib.filePath(sub + QStringLiteral("/odbc/") + file);
        if (QFileInfo::exists(path)) return path;
    }
    return QString();
}

// Unset and empty variables both come back as an empty string, and the callers treat them alike.
QString env(const char* name) { return qEnvironmentVariable(name); }

// The process's driver-manager files, written once.
struct IniFiles {
    TempDir dir;
    std::unique_ptr<ScopedEnv> sysIni, userIni;

    IniFiles(const QString& sqliteDriver, const QString& postgresDriver) {
        QByteArray text;
        auto driver = [&](const QString& name, const QString& path, const QString& description) {
            // A driver that was not found gets no section, so its name is simply unknown to the
            // driver manager.
            if (path.isEmpty()) return;
            text += "[" + name.toUtf8() + "]\nDescription=" + description.toUtf8() + "\nDriver=" + path.toUtf8() + "\n\n";
        };
        driver(QStringLiteral("SQLite3"), sqliteDriver, QStringLiteral("SQLite3 ODBC Driver"));
        driver(QStringLiteral("PostgreSQL Unicode"), postgresDriver, QStringLiteral("PostgreSQL ODBC driver (Unicode)"));
        // A section under the SQL Server name points at the PostgreSQL driver library, so connect
        // strings naming {SQL Server} reach the PostgreSQL server.
        driver(QStringLiteral("SQL Server"), postgresDriver, QStringLiteral("PostgreSQL standing in for SQL Server"));
        dir.Write(QStringLiteral("odbcinst.ini"), text);
        // odbc.ini starts empty; addDataSource appends sections to it later.
        dir.Write(QStringLiteral("odbc.ini"), QByteArray());
        // The ScopedEnv objects live as long as the static, so the variables stay set for the rest
        // of the process.
        sysIni = std::make_unique<ScopedEnv>("ODBCSYSINI", dir.Path());
        userIni = std::make_unique<ScopedEnv>("ODBCINI", dir.File(QStringLiteral("odbc.ini")));
    }
};

IniFiles& iniFiles(const QString& sqliteDriver, const QString& postgresDriver) {
    // The static is built once, and later calls ignore their arguments and return the same files.
    static IniFiles files(sqliteDriver, postgresDriver);
    return files;
}

}  // namespace

OdbcTestEnv::OdbcTestEnv() {
    sqliteDriver_ = installedDriver(QStringLiteral("libsqlite3odbc.so"));
    postgresDriver_ = installedDriver(QStringLiteral("psqlodbcw.so"));
    iniFiles(sqliteDriver_, postgresDriver_);
}

OdbcTestEnv::~OdbcTestEnv() {
    QStringList dropped = named_;
    if (!database_.isEmpty()) dropped << database_;
    // Returns before connecting when nothing was created, so tests that never touched PostgreSQL
    // need no server at teardown.
    if (dropped.isEmpty()) return;
    try {
        auto admin = postgresAdmin();
        for (const QString& name : dropped)
            engine::odbc::Statement(admin).execute(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
    } catch (...) {
        // The server goes with the run anyway.
    }
}

// iniFiles returns the existing static here; the arguments matter only on the first call in the
// process.
QString OdbcTestEnv::iniDir() const { return iniFiles(sqliteDriver_, postgresDriver_).dir.Path(); }
QString OdbcTestEnv::odbcIniPath() const { return iniDir() + QStringLiteral("/odbc.ini"); }
QString OdbcTestEnv::odbcInstIniPath() const { return iniDir() + QStringLiteral("/odbcinst.ini"); }

QString OdbcTestEnv::sqliteConnect(const QString& fileName) const {
    return QStringLiteral("Driver={SQLite3};Database=%1;").arg(sqliteFile(fileName));
}

// Both the driver library and the socket variable are needed; either one missing makes the
// PostgreSQL tests skip.
bool OdbcTestEnv::hasPostgres() const { return !postgresDriver_.isEmpty() && !env("VERANTH_TEST_PG_SOCKET").isEmpty(); }
QString OdbcTestEnv::postgresServer() const { return env("VERANTH_TEST_PG_SOCKET"); }
QString OdbcTestEnv::postgresPort() const {
    const QString port = env("VERANTH_TEST_PG_PORT");
    // Falls back to 5432 when the variable is unset or empty.
    return port.isEmpty() ? QStringLiteral("5432") : port;
}
QString OdbcTestEnv::postgresUser() const {
    const QString user = env("VERANTH_TEST_PG_USER");
    return user.isEmpty() ? QStringLiteral("postgres") : user;
}
QString OdbcTestEnv::postgresPassword() const { return env("VERANTH_TEST_PG_PASSWORD"); }

std::shared_ptr<engine::odbc::DriverConnection> OdbcTestEnv::postgresAdmin() const {
    return engine::odbc::DriverConnection::open(
        QStringLiteral("Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=postgres;UID=%3;PWD=%4;")
            .arg(postgresServer(), postgresPort(), postgresUser(), postgresPassword()),
        {});
}

QString OdbcTestEnv::uniqueSuffix() {
    static std::atomic<int> counter{0};
    // The pid keeps parallel test processes apart and the atomic counter keeps calls within one
    // process apart; for example, pid 4242 on its third call gives "4242_3".
    return QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

QString OdbcTestEnv::postgresDatabase() {
    // Created on first use and cached, so every connect string from this object names the same
    // database.
    if (!database_.isEmpty()) return database_;
    const QString name = QStringLiteral("vt_") + uniqueSuffix();
    // The name is not quoted here, unlike createPostgresDatabase, but it holds only lower-case
    // letters, digits and underscores.
    engine::odbc::Statement(postgresAdmin()).execute(QStringLiteral("CREATE DATABASE %1").arg(name));
    database_ = name;
    return database_;
}

void OdbcTestEnv::createPostgresDatabase(const QString& name) {
    // Quoting keeps the letter case of names like Mainqor_X; an unquoted name would be folded to
    // lower case by PostgreSQL.
    engine::odbc::Statement(postgresAdmin()).execute(QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
    named_ << name;
}

// Swaps only the driver in braces; for example, "SQL Server" gives "Driver={SQL Server};Server=…",
// with the rest unchanged.
QString OdbcTestEnv::postgresConnect(const QString& driver) { return postgresConnectWithPassword(postgresPassword()).replace(QStringLiteral("{PostgreSQL Unicode}"), QLatin1Char('{') + driver + QLatin1Char('}')); }

QString OdbcTestEnv::postgresConnectWithPassword(const QString& password) {
    // Booleans as bit columns, as a server's bit type reads.
    return QStringLiteral("Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=%3;UID=%4;PWD=%5;BoolsAsChar=0;")
        .arg(postgresServer(), postgresPort(), postgresDatabase(), postgresUser(), password);
}

void OdbcTestEnv::addDataSource(const QString& name, const QString& driver, const std::map<QString, QString>& keys) {
    QFile file(odbcIniPath());
    // If the file cannot be opened, the source is quietly not written.
    if (!file.open(QIODevice::Append)) return;
    QByteArray text = "[" + name.toUtf8() + "]\nDriver=" + driver.toUtf8() + "\n";
    // std::map iterates by sorted key, so the keys appear in alphabetical order, not in the order
    // given.
    for (const auto& [k, v] : keys) text += k.toUtf8() + "=" + v.toUtf8() + "\n";
    // The trailing blank line separates this section from the next one appended.
    file.write(text + "\n");
}

}  // namespace veranth::testing
