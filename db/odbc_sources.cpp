/*
 * Lists the data sources and drivers the ODBC driver manager knows for the logon window, builds
 * the engine's connect string from that window's boxes, and writes data sources into odbc.ini
 * through the ODBC installer calls. GetDSNsAndDrivers always adds the fixed "SQL Server" entry and
 * then sorts and removes duplicates. RegisterOdbcDataSource turns each installer refusal into an
 * engine error through installerFailed.
 */
#include "db/odbc_sources.h"

#include "engine/errors.h"
#include "engine/odbc/odbc_handles.h"

#include <odbcinst.h>

namespace veranth::db {

namespace {

// Only neighbouring entries that are exactly equal are removed, so the list must be sorted first:
// ["A","A","B"] becomes ["A","B"].
void removeAdjacentDuplicates(QStringList& list) {
    for (int i = 0; i + 1 < list.size();) {
        if (list[i] == list[i + 1]) list.removeAt(i);
        else ++i;
    }
}

// The message is "ODBC--call failed." followed by up to eight installer error records, stopping at
// the first index that has none. It always throws.
[[noreturn]] void installerFailed() {
    QString text = QStringLiteral("ODBC--call failed.");
    for (WORD i = 1; i <= 8; ++i) {
        DWORD code = 0;
        char message[1024] = {0};
        WORD length = 0;
        if (SQLInstallerError(i, &code, message, sizeof message, &length) != SQL_SUCCESS) break;
        text += QLatin1Char(' ') + QString::fromUtf8(message);
    }
    throw engine::EngineError::withDescription(engine::err::kOdbcCallFailed, text);
}

}  // namespace

OdbcSourceLists GetDSNsAndDrivers() {
    OdbcSourceLists lists;
    QStringList sources;
    try {
        // A missing driver manager throws here; the catch below still lets the fixed entries
        // through.
        auto env = engine::odbc::sharedEnvironment();
        SQLCHAR name[1024], description[1024];
        SQLSMALLINT nameLength = 0, descriptionLength = 0;
        // The first call asks for the first entry and every later one for the next; the loop ends
        // when no entry comes back.
        SQLUSMALLINT direction = SQL_FETCH_FIRST;
        while (SQL_SUCCEEDED(SQLDataSources(env->get(), direction, name, sizeof name, &nameLength, description,
                                            sizeof description, &descriptionLength))) {
            direction = SQL_FETCH_NEXT;
            const QString dsn = QString::fromUtf8(reinterpret_cast<const char*>(name));
            // A blank name is skipped together with its driver, since the continue comes before
            // both appends.
            if (dsn.trimmed().isEmpty()) continue;
            sources << dsn;
            // The description SQLDataSources returns is the source's driver, so a driver known
            // only through a data source is still offered.
            lists.drivers << QString::fromUtf8(reinterpret_cast<const char*>(description));
        }
        // Reset so the driver listing starts from its own first entry. Here the description buffer
        // receives the driver's name.
        direction = SQL_FETCH_FIRST;
        while (SQL_SUCCEEDED(SQLDrivers(env->get(), direction, description, sizeof description, &descriptionLength, name,
                                        sizeof name, &nameLength))) {
            direction = SQL_FETCH_NEXT;
            const QString driver = QString::fromUtf8(reinterpret_cast<const char*>(description));
            if (!driver.trimmed().isEmpty()) lists.drivers << driver;
        }
    } catch (const engine::EngineError&) {
        // No driver manager: the fixed entries are still offered.
    }
    // These are added after the try, so they are present even when the listing failed.
    sources << QLatin1String(kSqlServerDriver);
    lists.drivers << QLatin1String(kSqlServerDriver);
    sources.sort(Qt::CaseInsensitive);
    lists.drivers.sort(Qt::CaseInsensitive);
    removeAdjacentDuplicates(sources);
    removeAdjacentDuplicates(lists.drivers);
    // "(None)" is put in after sorting, so it always stays first.
    lists.dataSources << QStringLiteral("(None)") << sources;
    return lists;
}

QString BuildOdbcConnectString(const QString& dsnText, const QString& user, const QString& password, const QString& database,
                               const QString& driver, const QString& server) {
    const QString dsn = dsnText == QLatin1String("(None)") ? QString() : dsnText;
    // With no source, driver "SQL Server" and server "srv", this gives "ODBC;Driver={SQL
    // Server};Server=srv;". UID and PWD follow even when they are empty ("UID=;PWD=;").
    QString connect = dsn.isEmpty() ? QStringLiteral("ODBC;Driver={") + driver + QStringLiteral("};Server=") + server + QLatin1Char(';')
                                    : QStringLiteral("ODBC;DSN=") + dsn + QLatin1Char(';');
    connect += QStringLiteral("UID=") + user + QStringLiteral(";PWD=") + password + QLatin1Char(';');
    if (!database.isEmpty()) connect += QStringLiteral("Database=") + database + QLatin1Char(';');
    return connect;
}

// Drivers are matched by a lowercase substring: "PostgreSQL Unicode" gets Servername, Port,
// Database, and any unmatched driver gets Server, Port, Database.
QStringList OdbcDriverKeys(const QString& driver) {
    const QString d = driver.toLower();
    if (d.contains(QLatin1String("sqlite"))) return {QStringLiteral("Database")};
    if (d.contains(QLatin1String("postgres"))) return {QStringLiteral("Servername"), QStringLiteral("Port"), QStringLiteral("Database")};
    return {QStringLiteral("Server"), QStringLiteral("Port"), QStringLiteral("Database")};
}

void RegisterOdbcDataSource(const QString& dsn, const QString& driver, const std::map<QString, QString>& keys) {
    if (dsn.trimmed().isEmpty() || driver.trimmed().isEmpty())
        throw engine::EngineError(engine::err::kInvalidArgumentEngine, QStringLiteral("a data source needs a name and a driver"));
    const QByteArray name = dsn.trimmed().toUtf8();
    const QByteArray driverName = driver.trimmed().toUtf8();
    // The keys below go into the section named by the same trimmed name.
    if (!SQLWriteDSNToIni(name.constData(), driverName.constData())) installerFailed();
    for (const auto& [key, value] : keys) {
        // Blank keys are skipped. Key names are trimmed but values are written as given.
        if (key.trimmed().isEmpty()) continue;
        const QByteArray k = key.trimmed().toUtf8(), v = value.toUtf8();
        if (!SQLWritePrivateProfileString(name.constData(), k.constData(), v.constData(), "odbc.ini")) installerFailed();
    }
}

}  // namespace veranth::db
