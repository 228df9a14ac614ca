/*
 * Tests the ODBC open paths that run without the dialog. It covers the site's main-database opener
 * against the PostgreSQL test server and the registration connect string. It also covers reopening
 * from the recent list and through the general open routine, creating a new data source, and a
 * host-call open with a connect string. OdbcOpenFixture swaps the session's windows for
 * LogonRecordingWindows. That object captures the connection state each time a logon is requested
 * and declines it, so each test sees whether the logon would have appeared and with which values.
 * MakeServerSite writes a profile of database type 1 and copies the test server's login into the
 * connection, the shape these openers read.
 */
#include "db/connection.h"
#include "db/corvane_databases.h"
#include "db/host_calls.h"
#include "db/menu_tree.h"
#include "db/odbc_open.h"
#include "db/session.h"
#include "db/status.h"
#include "tests/odbc/odbc_test_env.h"
#include "tests/support/session_fixture.h"

#include <gtest/gtest.h>

namespace veranth::db {
namespace {

using testing::OdbcTestEnv;

// The logon window as the shell shows it: records that it was asked for and what the state
// held at that moment, and opens nothing.
struct LogonRecordingWindows : testing::RecordingShellWindows {
    // An empty part leaves two bars side by side, as in "Sales|pubs|sa|kept|", where the server is
    // empty.
    QStringList logons;  // "DSN|database|user|driver|server" at each request
    bool ShowOdbcLogon() override {
        // The shared calls list gets the request too, which the first server test reads to show
        // the logon was never asked for.
        calls.append(QStringLiteral("ShowOdbcLogon"));
        logons.append(QStringList{state->odbcDatasource, state->odbcDatabase, state->odbcUserName, state->odbcDriver,
                                  state->odbcServer}
                          .join(QLatin1Char('|')));
        // Every request is answered as declined, so no real logon ever opens a database here.
        return false;
    }
    // Points at session.connection once the fixture sets it; ShowOdbcLogon dereferences it, so it
    // must be set before the first request.
    const ConnectionState* state = nullptr;
};

struct OdbcOpenFixture : testing::SessionFixture {
    LogonRecordingWindows logonWindows;
    OdbcOpenFixture() {
        // The pointer is set before SetWindows and LogIn, so a logon requested during login
        // already sees the state.
        logonWindows.state = &session.connection;
        session.SetWindows(&logonWindows);
        LogIn();
    }
};

// A SQL Server site as start-up leaves it: the "SQL Server" driver of the test driver manager
// reaches the PostgreSQL server, whose databases carry the Corvane names.
void MakeServerSite(OdbcOpenFixture& f, OdbcTestEnv& odbc, const QString& extension) {
    // The extension and the server socket go into the profile file as DBExtension and Main, and
    // the same values are set on the session's site fields directly.
    f.WriteSiteProfile("[Database Paths]\nDatabase Type=1\nDBExtension=" + extension.toUtf8() + "\nMain=" +
                       odbc.postgresServer().toUtf8() + "\n");
    f.session.site.siteDatabaseType = 1;
    f.session.site.siteDBExtension = extension;
    ConnectionState& c = f.session.connection;
    c.odbcUserName = odbc.postgresUser();
    c.odbcPassword = odbc.postgresPassword();
    // "SQL Server" resolves through the private odbcinst.ini to the PostgreSQL driver, so the
    // program's SQL Server connect strings reach the test server.
    c.odbcDriver = QStringLiteral("SQL Server");
    c.odbcServer = odbc.postgresServer();
}

TEST(OdbcProductOpeners, MainDatabaseOpensSilentlyAndShowsTheRepairItems) {
    OdbcTestEnv odbc;
    VERANTH_REQUIRE_POSTGRES_ODBC(odbc);
    // The extension is "T" plus the unique suffix, e.g. pid 4242 and the third call give "T4242_3"
    // and a database named "Mainqor_T4242_3".
    const QString ext = QStringLiteral("T") + OdbcTestEnv::uniqueSuffix();
    odbc.createPostgresDatabase(QStringLiteral("Mainqor_") + ext);
    OdbcOpenFixture f;
    MakeServerSite(f, odbc, ext);

    OpenCorvaneDatabase(f.session, CorvaneDatabase::Main);

    ASSERT_TRUE(f.session.database) << f.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(f.session.connection.databaseOpen);
    EXPECT_EQ(f.session.connection.dataType, QStringLiteral("ODBC;"));
    EXPECT_TRUE(IsCorvaneMainDatabase(f.session.database->name()));
    EXPECT_TRUE(f.session.menus.Visible(QStringLiteral("mnu_DU_TimeFeeCharges")));
    // The window caption names the opened database and the server it is on.
    EXPECT_EQ(f.logonWindows.caption, QStringLiteral("Corvane - Veranth (Mainqor_%1 on %2)").arg(ext, odbc.postgresServer()));
    // The registration batch is T-SQL; the stand-in server refuses it, and nobody hears of it.
    EXPECT_TRUE(f.Messages().isEmpty()) << f.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(f.logonWindows.calls.contains(QStringLiteral("ShowOdbcLogon")));
    // The keys are compared without regard to case, so the test holds whatever letter case the
    // opener writes them in.
    for (const char* key : {"UID=", "PWD=", "DATABASE="})
        EXPECT_TRUE(f.session.database->connect().contains(QLatin1String(key), Qt::CaseInsensitive)) << key;

    std::shared_ptr<engine::Database> letters;
    // The sibling opener builds its name from the same extension, so it fails until "SLettqor_"
    // plus the extension exists on the server.
    EXPECT_FALSE(OpenSiblingDatabase(f.session, QStringLiteral("SLettqor"), letters, false)) << "no letters database yet";
    odbc.createPostgresDatabase(QStringLiteral("SLettqor_") + ext);
    ASSERT_TRUE(OpenSiblingDatabase(f.session, QStringLiteral("SLettqor"), letters, false));
    // The sibling's connect string names its own database with the site's extension.
    EXPECT_TRUE(letters->connect().contains(QStringLiteral("SLettqor_") + ext));
    // The sibling is closed inside the test body, before OdbcTestEnv's destructor drops the
    // databases.
    letters->close();
}

TEST(OdbcProductOpeners, RefusedServerLoginShowsNoBoxAndLeavesNothingOpen) {
    OdbcTestEnv odbc;
    VERANTH_REQUIRE_POSTGRES_ODBC(odbc);
    const QString ext = QStringLiteral("T") + OdbcTestEnv::uniqueSuffix();
    odbc.createPostgresDatabase(QStringLiteral("Mainqor_") + ext);
    OdbcOpenFixture f;
    MakeServerSite(f, odbc, ext);
    // Only the password differs from the successful case, so the refusal comes from the server
    // login alone.
    f.session.connection.odbcPassword = QStringLiteral("wrong");

    OpenCorvaneDatabase(f.session, CorvaneDatabase::Main);

    EXPECT_FALSE(f.session.database);
    EXPECT_FALSE(f.session.connection.databaseOpen);
    EXPECT_TRUE(f.Messages().isEmpty()) << f.Messages().join(QLatin1Char('|')).toStdString();
    // Though no box appears and nothing opens, panel 1 is left asking for connection parameters.
    EXPECT_EQ(f.status.PanelText(1), StatusText(QStringLiteral("Enter ODBC Connection Parameters"), false));
}

TEST(OdbcProductOpeners, RegistrationConnectUsesTheServerParts) {
    ConnectionState c;
    c.odbcUserName = QStringLiteral("QzRunAdmin");
    c.odbcPassword = QStringLiteral("SandOfDunes");
    c.odbcServer = QStringLiteral("S1");
    c.odbcDatabase = QStringLiteral("Mainqor_ABC");
    // The string is built from user, password, server and database, with a fixed driver name, keys
    // in lower case and a closing semicolon; no data source part appears.
    EXPECT_EQ(RegistrationConnect(c), QStringLiteral("uid=QzRunAdmin;pwd=SandOfDunes;driver={SQL Server};server=S1;database=Mainqor_ABC;"));
}

TEST(OdbcReopen, OdbcEntriesGoToTheLogonFilledFromTheirConnectString) {
    // Every road that reopens an ODBC database shows the logon with the parts it had.
    const QString tag = QStringLiteral("ODBC;DSN=Sales;UID=sa;PWD=;DATABASE=pubs;DRIVER={SQL Server}");
    // Each road is a way into a reopen, run against the same connect string.
    struct Road {
        const char* name;
        std::function<void(OdbcOpenFixture&)> run;
    } roads[] = {
        {"recent list",
         [&](OdbcOpenFixture& f) {
             f.session.menus.SetCaption(RecentItemName(1), QStringLiteral("&1 Sales"));
             f.session.menus.SetTag(RecentItemName(1), tag);
             OpenRecentItem(f.session, 1);
         }},
        {"general open routine",
         [&](OdbcOpenFixture& f) {
             f.session.connection.dataType = tag;
             OpenDatabaseByType(f.session, true);
         }},
    };
    for (const Road& road : roads) {
        // Each road gets a fresh fixture, so one road's state cannot satisfy another's check.
        OdbcOpenFixture f;
        // The tag names {SQL Server} as its driver, but the expected record shows "kept", so the
        // driver already in the state is left as it was.
        f.session.connection.odbcDriver = QStringLiteral("kept");
        road.run(f);
        // Exactly one request per road, filled from the tag's DSN, DATABASE and UID parts; the
        // server stays empty because the tag has none.
        EXPECT_EQ(f.logonWindows.logons, QStringList{QStringLiteral("Sales|pubs|sa|kept|")}) << road.name;
        EXPECT_TRUE(f.Messages().isEmpty()) << road.name;
    }
}

TEST(OdbcNewDataSource, RegistersTheSourceAndOffersItsLogon) {
    OdbcTestEnv odbc;
    VERANTH_REQUIRE_SQLITE_ODBC(odbc);
    OdbcOpenFixture f;
    const QString name = QStringLiteral("Fresh") + OdbcTestEnv::uniqueSuffix();
    // The three answers go, in order, to the driver, the source name and the database file.
    f.prompter.AddAnswer(QStringLiteral("text:SQLite3"));
    f.prompter.AddAnswer(QStringLiteral("text:") + name);
    f.prompter.AddAnswer(QStringLiteral("text:") + odbc.sqliteFile());
    NewOdbcDataSource(f.session);
    EXPECT_EQ(f.logonWindows.logons.size(), 1);
    EXPECT_EQ(f.session.connection.odbcDatasource, name);
    engine::DBEngine engine;
    // A fresh engine opening by DSN alone shows the source was written to the private odbc.ini,
    // not only held in memory.
    EXPECT_NO_THROW(engine.defaultWorkspace()->openDatabase(QString(), false, false, QStringLiteral("ODBC;DSN=") + name + QLatin1Char(';'))->close());
}

TEST(OdbcHostOpen, AConnectStringOpensSilentlyWithItsPartsAndShowsNoPassword) {
    OdbcTestEnv odbc;
    VERANTH_REQUIRE_SQLITE_ODBC(odbc);
    const QString name = QStringLiteral("Host") + OdbcTestEnv::uniqueSuffix();
    // The source is written to odbc.ini before the fixture exists, ready for the host call to name
    // it.
    odbc.addDataSource(name, QStringLiteral("SQLite3"), {{"Database", odbc.sqliteFile()}});
    OdbcOpenFixture f;
    const HostCallResult r =
        HostOpenDatabase(f.session, QStringLiteral("Sales"), QStringLiteral("ODBC;DSN=") + name + QStringLiteral(";UID=clerk;PWD=Dunes;"), true);
    ASSERT_TRUE(r.Ok()) << r.Text().toStdString() << " " << f.Messages().join(QLatin1Char('|')).toStdString();
    // The DSN, UID and PWD in the string are enough, so no logon is requested.
    EXPECT_TRUE(f.logonWindows.logons.isEmpty()) << "no window when the parts suffice";
    EXPECT_EQ(f.session.connection.odbcDatasource, name);
    const HostProperties p = HostView(f.session);
    EXPECT_TRUE(p.databaseOpen);
    EXPECT_EQ(p.dataType, QStringLiteral("ODBC;"));
    // The database name the host reads back does not carry the password given in the connect
    // string.
    EXPECT_FALSE(p.databaseName.contains(QStringLiteral("Dunes"))) << p.databaseName.toStdString();
}

TEST(OdbcNewDataSource, NoDriverGivenEndsQuietly) {
    OdbcOpenFixture f;
    // Cancelling the first prompt, for the driver, ends the routine with no logon and no message.
    f.prompter.AddAnswer(QStringLiteral("cancel"));
    NewOdbcDataSource(f.session);
    EXPECT_TRUE(f.logonWindows.logons.isEmpty());
    EXPECT_TRUE(f.Messages().isEmpty());
}

}  // namespace
}  // namespace veranth::db
