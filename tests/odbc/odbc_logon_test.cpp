/*
 * Checks the ODBC logon path: building a connect string from the logon fields, listing and
 * registering data sources, and opening a session with OdbcLogonOk. The logon tests log a
 * SessionFixture in and queue prompter answers in the order the messages and questions will come.
 * They then call OdbcLogonOk and read back the session's connection record, the window caption and
 * the messages shown.
 */
#include "db/odbc_logon.h"
#include "db/odbc_sources.h"
#include "db/session.h"
#include "tests/odbc/odbc_test_env.h"
#include "tests/support/session_fixture.h"

#include <gtest/gtest.h>

namespace veranth::db {
namespace {

using testing::OdbcTestEnv;
using testing::SessionFixture;

TEST(OdbcConnectString, BuiltFromTheLogonBoxes) {
    // With a DSN the driver and server fields are left out, and an empty password still gives
    // PWD=; with (None) the driver form is built, and the database comes last.
    EXPECT_EQ(BuildOdbcConnectString("Sales", "sa", "", "", "SQL Server", "S1"), QStringLiteral("ODBC;DSN=Sales;UID=sa;PWD=;"));
    EXPECT_EQ(BuildOdbcConnectString("(None)", "u", "p", "D1", "SQL Server", "S1"),
              QStringLiteral("ODBC;Driver={SQL Server};Server=S1;UID=u;PWD=p;Database=D1;"));
}

TEST(OdbcSources, ListsRegisteredSourcesAndDriversOnceEach) {
    OdbcTestEnv odbc;
    VERANTH_REQUIRE_SQLITE_ODBC(odbc);
    odbc.addDataSource(QStringLiteral("Letters"), QStringLiteral("SQLite3"), {{"Database", odbc.sqliteFile()}});
    odbc.addDataSource(QStringLiteral("Annuity"), QStringLiteral("SQLite3"), {{"Database", odbc.sqliteFile()}});
    const OdbcSourceLists lists = GetDSNsAndDrivers();
    // (None) leads the list, ahead of every registered source.
    EXPECT_EQ(lists.dataSources.value(0), QStringLiteral("(None)"));
    EXPECT_TRUE(lists.dataSources.contains(QStringLiteral("Letters")));
    EXPECT_TRUE(lists.dataSources.contains(QStringLiteral("Annuity")));
    // Two sources using SQLite3 still list that driver only once, and the other expected driver
    // name also appears exactly once.
    EXPECT_EQ(lists.drivers.count(QStringLiteral("SQLite3")), 1);
    EXPECT_EQ(lists.drivers.count(QStringLiteral("SQL Server")), 1);
}

TEST(OdbcSources, RegisteredSourceOpensThroughTheEngine) {
    OdbcTestEnv odbc;
    VERANTH_REQUIRE_SQLITE_ODBC(odbc);
    // Registers through the application's own call rather than the test environment, then opens
    // the source by its DSN alone.
    RegisterOdbcDataSource(QStringLiteral("Branch"), QStringLiteral("SQLite3"), {{"Database", odbc.sqliteFile()}});
    EXPECT_TRUE(GetDSNsAndDrivers().dataSources.contains(QStringLiteral("Branch")));
    engine::DBEngine engine;
    auto db = engine.defaultWorkspace()->openDatabase(QString(), true, false, QStringLiteral("ODBC;DSN=Branch;"));
    db->execute(QStringLiteral("CREATE TABLE T (x INTEGER)"), engine::exec_option::kSqlPassThrough);
    // A table made by pass-through must show up in the tableDefs of the same database.
    EXPECT_TRUE(db->tableDefs().contains(QStringLiteral("T")));
}

TEST(OdbcLogon, OpensADriverConnectionAndRecordsItsParts) {
    OdbcTestEnv odbc;
    VERANTH_REQUIRE_SQLITE_ODBC(odbc);
    SessionFixture f;
    f.LogIn();
    // The SQLite driver reads Database; Server is passed and ignored.
    OdbcLogonValues values{QStringLiteral("(None)"), QString(), QString(), odbc.sqliteFile(), QStringLiteral("SQLite3"), QStringLiteral("local")};
    // The fields go in as DSN, user, password, database, driver and server; with (None), the
    // driver form is opened, and the session records the data type and the database file.
    EXPECT_EQ(OdbcLogonOk(f.session, values), OdbcLogonResult::Opened);
    EXPECT_TRUE(f.session.connection.databaseOpen);
    EXPECT_EQ(f.session.connection.dataType, QStringLiteral("ODBC;"));
    EXPECT_EQ(f.session.connection.odbcDatabase, odbc.sqliteFile());
    // The caption names both the database and the server that were given.
    EXPECT_EQ(f.windows.caption, QStringLiteral("Corvane - Veranth (%1 on local)").arg(odbc.sqliteFile()));
    ASSERT_TRUE(f.session.database);
    EXPECT_TRUE(f.session.database->connect().startsWith(QStringLiteral("ODBC;Driver={SQLite3}")));
}

TEST(OdbcLogon, UnregisteredSourceIsOfferedForRegistrationThenOpens) {
    OdbcTestEnv odbc;
    VERANTH_REQUIRE_SQLITE_ODBC(odbc);
    SessionFixture f;
    f.LogIn();
    // The answers go in this order: acknowledge the not-registered notice, name the driver, give
    // the database file, then acknowledge success.
    f.prompter.AddAnswer(QStringLiteral("ok"));
    f.prompter.AddAnswer(QStringLiteral("text:SQLite3"));
    f.prompter.AddAnswer(QStringLiteral("text:") + odbc.sqliteFile());
    f.prompter.AddAnswer(QStringLiteral("ok"));
    OdbcLogonValues values{QStringLiteral("NewSite"), QStringLiteral("sa"), QStringLiteral("x"), QStringLiteral("db"), QString(), QString()};
    // Registration returns Registered without opening and clears user, password and database, so a
    // second call with the same values opens.
    EXPECT_EQ(OdbcLogonOk(f.session, values), OdbcLogonResult::Registered);
    EXPECT_EQ(f.Messages(), (QStringList{"This Datasource has not been Registered, this will now be attempted for you!",
                                         "Datasource Registration Succeeded, proceed with Open."}));
    EXPECT_TRUE(values.user.isEmpty() && values.password.isEmpty() && values.database.isEmpty());
    EXPECT_FALSE(f.session.connection.databaseOpen);
    EXPECT_EQ(OdbcLogonOk(f.session, values), OdbcLogonResult::Opened) << f.Messages().join(QLatin1Char(10)).toStdString();
}

TEST(OdbcLogon, RefusedLoginOnARegisteredSourceAsksToTryAgain) {
    OdbcTestEnv odbc;
    VERANTH_REQUIRE_POSTGRES_ODBC(odbc);
    odbc.addDataSource(QStringLiteral("Corvane"), QStringLiteral("PostgreSQL Unicode"),
                       {{"Servername", odbc.postgresServer()}, {"Port", odbc.postgresPort()}, {"Database", odbc.postgresDatabase()}});
    SessionFixture f;
    f.LogIn();
    f.prompter.AddAnswer(QStringLiteral("ok"));
    // A wrong password on a registered source returns Failed with one message; the same values
    // with the right password then open.
    OdbcLogonValues values{QStringLiteral("Corvane"), odbc.postgresUser(), QStringLiteral("wrong"), QString(), QString(), QString()};
    EXPECT_EQ(OdbcLogonOk(f.session, values), OdbcLogonResult::Failed);
    EXPECT_EQ(f.Messages(), (QStringList{"Invalid Parameter(s), Please try again!"}));
    values.password = odbc.postgresPassword();
    EXPECT_EQ(OdbcLogonOk(f.session, values), OdbcLogonResult::Opened);
    EXPECT_EQ(f.session.connection.odbcDatasource, QStringLiteral("Corvane"));
}

TEST(OdbcLogon, ARefusedQueryTimeoutStillOpensWithTheDefault) {
    OdbcTestEnv odbc;
    VERANTH_REQUIRE_SQLITE_ODBC(odbc);
    odbc.addDataSource(QStringLiteral("Timeouts"), QStringLiteral("SQLite3"), {{"Database", odbc.sqliteFile()}});
    // Only a logon that named a data source tells the user.
    const struct {
        const char* dsn;
        QStringList messages;
    } cases[] = {
        {"Timeouts", {QStringLiteral("Query Timeout Could not be set, default will be used!")}},
        {"(None)", {}},
    };
    for (const auto& c : cases) {
        SessionFixture f;
        f.LogIn();
        // A timeout of -1 is the setting that gets refused here, which is the case under test.
        f.session.connection.queryTimeout = -1;
        // An ok is queued in both cases, but only the case with a named source shows a message
        // that uses it.
        f.prompter.AddAnswer(QStringLiteral("ok"));
        OdbcLogonValues values{QLatin1String(c.dsn), QString(), QString(), odbc.sqliteFile(), QStringLiteral("SQLite3"), QString()};
        EXPECT_EQ(OdbcLogonOk(f.session, values), OdbcLogonResult::Opened) << c.dsn;
        EXPECT_TRUE(f.session.connection.databaseOpen) << c.dsn;
        EXPECT_EQ(f.Messages(), c.messages) << c.dsn;
    }
}

}  // namespace
}  // namespace veranth::db
