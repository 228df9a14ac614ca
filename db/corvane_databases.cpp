/*
 * Maps each Corvane database to where it lives and opens it. On a site whose database type is
 * nonzero, every database but the local one is a SQL Server database reached through the silent
 * ODBC logon; otherwise it is an Access file in a folder from the site profile. Folder, FolderOf
 * and CorvaneAccessPath supply the paths for opening, compacting and repairing. After the main
 * database opens on SQL Server, RegisterWorkstation builds its own direct connection from the ODBC
 * fields the logon left in the session, so it must run after OpenODBCDatabase. OpenSiblingDatabase
 * derives another database of the same installation from the one currently open.
 */
#include "db/corvane_databases.h"

#include "db/connection.h"
#include "db/error_report.h"
#include "db/session.h"
#include "db/status.h"
#include "db/odbc_open.h"
#include "db/odbc_sources.h"
#include "engine/direct/direct.h"
#include "platform/paths.h"
#include "platform/site_profile.h"

#include <QCoreApplication>
#include <QSysInfo>

namespace veranth::db {
namespace {

// Each lookup reads one key of the site profile. Callers join the value to a base name without
// adding a separator, so any separator must already be part of the profile value.
QString Folder(const char* key) { return platform::ReadSiteFolder(QLatin1String(key)); }

// Annuity has no key of its own and shares Main's folder. Letters and Ctp fall back to Main only
// when their own key reads empty, so a key that is set wins even if its folder is missing.
QString FolderOf(CorvaneDatabase which) {
    switch (which) {
        case CorvaneDatabase::Main:
        case CorvaneDatabase::Annuity: return Folder("Main");
        case CorvaneDatabase::Local: return Folder("Local");
        case CorvaneDatabase::Letters: {
            const QString letters = Folder("Letters");
            return letters.isEmpty() ? Folder("Main") : letters;
        }
        case CorvaneDatabase::Ctp: {
            const QString ctp = Folder("CTP");
            return ctp.isEmpty() ? Folder("Main") : ctp;
        }
    }
    // Reached only for a value outside the enumerators.
    return {};
}

// The user name as the platform reports it, cut to the 40 characters the row holds.
QString LoggedOnUser() {
    // USER is tried first and LOGNAME second. When neither is set, the name is empty and the row
    // still registers with an empty user.
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = qEnvironmentVariable("LOGNAME");
    return user.left(40);
}

// The workstation's name: "computername" where a site sets it, else the host's own name.
QString WorkstationName() {
    // An empty value counts as unset, so the host name is used instead.
    const QString set = qEnvironmentVariable("computername");
    return set.isEmpty() ? QSysInfo::machineHostName() : set;
}

// Builds a SQL string literal by doubling each apostrophe and then wrapping the text, so it's
// becomes 'it''s'.
QString Quoted(const QString& value) {
    QString doubled = value;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

}  // namespace

// In Access mode these names are joined to folders. They also form the server names through
// CorvaneServerDatabaseName, and OpenSiblingDatabase searches connect strings for the upper-cased
// main name.
QString CorvaneBaseName(CorvaneDatabase which) {
    switch (which) {
        case CorvaneDatabase::Main: return QStringLiteral("Mainqor");
        case CorvaneDatabase::Local: return QStringLiteral("localqor");
        case CorvaneDatabase::Letters: return QStringLiteral("SLettqor");
        case CorvaneDatabase::Annuity: return QStringLiteral("Annuity");
        case CorvaneDatabase::Ctp: return QStringLiteral("CTPqor");
    }
    return {};
}

QString CorvaneAccessPath(CorvaneDatabase which) { return FolderOf(which) + CorvaneBaseName(which); }

QString CorvaneServerDatabaseName(CorvaneDatabase which, const QString& dbExtension) {
    // Local and Annuity never take the suffix. With the extension TEST, Main becomes Mainqor_TEST
    // while Annuity stays Annuity.
    const bool suffixed = which == CorvaneDatabase::Main || which == CorvaneDatabase::Letters || which == CorvaneDatabase::Ctp;
    return CorvaneBaseName(which) + (suffixed && !dbExtension.isEmpty() ? QLatin1Char('_') + dbExtension : QString());
}

void OpenCorvaneDatabase(Session& session, CorvaneDatabase which) {
    // The local database stays an Access file even on a SQL Server site, so it falls through to
    // the Access branch below.
    if (session.site.siteDatabaseType != 0 && which != CorvaneDatabase::Local) {
        session.connection.dataType = QLatin1String(kOdbcDataType);
        session.connection.odbcDatabase = CorvaneServerDatabaseName(which, session.site.siteDBExtension);
        // The false argument selects the silent logon, filled from the server database name set
        // just above. Registration follows whatever the outcome, and it reads the server, user and
        // password held in the connection state.
        OpenODBCDatabase(session, false);
        if (which == CorvaneDatabase::Main) RegisterWorkstation(session);
        return;
    }
    session.connection.dataType = QLatin1String(kAccessDataType);
    session.connection.databaseName = CorvaneAccessPath(which);
    OpenDatabaseByType(session, true);
}

// If a row exists for this host name and process id, the batch updates it; otherwise it inserts
// one. Reopening the main database in the same process therefore refreshes the row instead of
// adding another. Only the string values pass through Quoted, while the process id goes in as
// plain digits.
QString RegistrationBatch(const QString& host, qint64 processId, const QString& user, const QString& program) {
    const QString table = QStringLiteral("[audit].[MachineSPIDUser]");
    const QString pid = QString::number(processId);
    const QString where = QStringLiteral(" WHERE [HostName]= ") + Quoted(host) + QStringLiteral(" AND [SPID] = ") + pid;
    return QStringLiteral("IF EXISTS (SELECT [SPID] FROM ") + table + where + QStringLiteral(")\r\n\t") + QStringLiteral(" UPDATE ") + table +
           QStringLiteral(" SET [UserName] = ") + Quoted(user) + QStringLiteral(" ,[UserRef] = 0") + QStringLiteral(" ,[Suspend] = 0") +
           QStringLiteral(" ,[AutoProcess] = 0") + QStringLiteral(" ,[LastUpdated] = GetDate() ") + QStringLiteral(" ,[ProcessName] = ") +
           Quoted(program) + where + QStringLiteral("\r\n") + QStringLiteral("ELSE \r\n\t") + QStringLiteral(" INSERT INTO ") + table +
           QStringLiteral(" ([HostName], [SPID], [UserRef], [UserName],[LastUpdated],[Suspend],[AutoProcess],[ProcessName]) ") +
           QStringLiteral(" VALUES ( ") + Quoted(host) + QStringLiteral(", ") + pid + QStringLiteral(",0,") + Quoted(user) +
           QStringLiteral(", GetDate(),0,0 ,") + Quoted(program) + QStringLiteral(" )");
}

// The driver is always the SQL Server driver. For example, user sa, password p, server S1 and
// database Mainqor_TEST give uid=sa;pwd=p;driver={...};server=S1;database=Mainqor_TEST;
QString RegistrationConnect(const ConnectionState& c) {
    return QStringLiteral("uid=") + c.odbcUserName + QStringLiteral(";pwd=") + c.odbcPassword + QStringLiteral(";driver={") +
           QLatin1String(kSqlServerDriver) + QStringLiteral("};server=") + c.odbcServer + QStringLiteral(";database=") + c.odbcDatabase +
           QLatin1Char(';');
}

void RegisterWorkstation(Session& session) {
    try {
        // The environment is created for this one batch and closed after it. kNoPrompt keeps any
        // logon dialog from appearing here.
        auto environment = engine::direct::Environment::create();
        auto connection = environment->openConnection(QString(), engine::direct::prompt::kNoPrompt, false,
                                                      RegistrationConnect(session.connection));
        connection->execute(RegistrationBatch(WorkstationName(), QCoreApplication::applicationPid(), LoggedOnUser(),
                                              platform::GetProgramName()),
                            engine::direct::exec_option::kDirect);
        environment->close();
    } catch (const std::exception&) {
        // The row is a courtesy to the server's administrator; the open does not depend on it.
    }
}

// Example for an Access file: the name /data/Mainqor.mdb with the base name Annuity.mdb gives
// /data/Annuity.mdb. The last 11 characters are cut, so baseName must carry its own extension.
bool OpenSiblingDatabase(Session& session, const QString& baseName, std::shared_ptr<engine::Database>& database, bool isAccessFile) {
    try {
        // With no database open, there is no installation to derive a sibling from.
        if (!session.database) return false;
        std::shared_ptr<engine::Workspace> workspace = session.Engine().defaultWorkspace();
        if (isAccessFile) {
            const QString name = session.database->name();
            constexpr int kMainFileNameLength = 11;  // "Mainqor.mdb"
            if (name.size() < kMainFileNameLength) return false;
            database = workspace->openDatabase(name.left(name.size() - kMainFileNameLength) + baseName);
            return true;
        }
        const QString connect = session.database->connect();
        // The search runs on an upper-cased copy, but the splice uses the original text at the
        // same offset, so the rest of the string keeps its case. The 7 skipped after the match is
        // the length of MAINQOR.
        const qsizetype p = connect.toUpper().indexOf(QLatin1String("MAINQOR"));
        if (p < 0) return false;
        constexpr int kNoDriverPrompt = 1;
        // Example: DATABASE=Mainqor_TEST; with the base name SLettqor becomes
        // DATABASE=SLettqor_TEST;, so the server suffix is kept.
        database = session.Engine().openDatabase(QString(), kNoDriverPrompt, false, connect.left(p) + baseName + connect.mid(p + 7));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Compacting needs the file name with its .mdb extension, while repairing works on the path
// without one. Index 1, the local database, has no compact path: like every index other than 0, 2,
// 3 and 4, it yields empty.
QString CorvaneCompactPath(int index) {
    switch (index) {
        case 0: return CorvaneAccessPath(CorvaneDatabase::Main) + QStringLiteral(".mdb");
        case 2: return CorvaneAccessPath(CorvaneDatabase::Letters) + QStringLiteral(".mdb");
        case 3: return CorvaneAccessPath(CorvaneDatabase::Annuity) + QStringLiteral(".mdb");
        case 4: return CorvaneAccessPath(CorvaneDatabase::Ctp) + QStringLiteral(".mdb");
        default: return {};
    }
}

QString CorvaneRepairPath(int index) {
    switch (index) {
        case 0: return CorvaneAccessPath(CorvaneDatabase::Main);
        // The local entry reads the Local key directly instead of going through CorvaneAccessPath.
        case 1: return Folder("Local") + QStringLiteral("Localqor");
        case 2: return CorvaneAccessPath(CorvaneDatabase::Letters);
        case 3: return CorvaneAccessPath(CorvaneDatabase::Annuity);
        case 4: return CorvaneAccessPath(CorvaneDatabase::Ctp);
        default: return {};
    }
}

}  // namespace veranth::db
