/*
 * Drives the command-line app against ODBC servers and checks its exit status and printed text.
 * CheckCommandsOn seeds a Clients table through the engine and closes it. It then runs the tables,
 * fields and sql commands through Cli, so one set of checks serves both SQLite and PostgreSQL. The
 * dry-run test seeds a fresh PostgreSQL database through the direct connection layer and reads it
 * back the same way before and after. It requires the CLI's dry-run conversion and dry-run sql to
 * report their changes while leaving those rows exactly as they were.
 */
#include "cli/cli_app.h"

#include "engine/database.h"
#include "engine/dbengine.h"
#include "engine/direct/direct.h"
#include "tests/odbc/odbc_test_env.h"
#include "tests/support/cli_run.h"
#include "tests/support/temp_env.h"

#include <QTextStream>
#include <gtest/gtest.h>

namespace veranth::cli {
namespace {

using testing::OdbcTestEnv;

using Result = testing::CliRun;

// Runs the app with the given arguments and hands back its exit status and its captured standard
// output and error, which every check below reads.
Result Cli(const QStringList& args) { return testing::RunCliCaptured(args); }

// The same commands on each server the tests reach: the answers only depend on the rows.
void CheckCommandsOn(const QString& connect) {
    {
        // The scope ends this engine right after close, so none of the test's own connections
        // stays open while the CLI opens the same source.
        engine::DBEngine engine;
        auto db = engine.defaultWorkspace()->openDatabase(QString(), false, false, connect);
        db->execute(QStringLiteral("CREATE TABLE Clients (ClientRef INTEGER PRIMARY KEY, Surname VARCHAR(30))"), 64);
        db->execute(QStringLiteral("INSERT INTO Clients VALUES (1, 'O''Brien')"), 64);
        db->execute(QStringLiteral("INSERT INTO Clients VALUES (2, 'Smith')"), 64);
        db->close();
    }
    const Result tables = Cli({QStringLiteral("--connect"), connect, QStringLiteral("tables")});
    EXPECT_EQ(tables.status, 0) << tables.err.toStdString();
    // Either spelling is accepted because PostgreSQL folds unquoted names such as Clients to lower
    // case, while SQLite keeps them as written.
    EXPECT_TRUE(tables.out.split(QLatin1Char('\n')).contains(QStringLiteral("Clients")) ||
                tables.out.split(QLatin1Char('\n')).contains(QStringLiteral("clients")))
        << tables.out.toStdString();

    const Result fields = Cli({QStringLiteral("--connect"), connect, QStringLiteral("fields"), QStringLiteral("Clients")});
    EXPECT_EQ(fields.status, 0) << fields.err.toStdString();
    // ClientRef was declared INTEGER; the fields listing must show it under the engine's Long type
    // rather than the server's own type name.
    EXPECT_TRUE(fields.out.contains(QStringLiteral("Long"), Qt::CaseInsensitive)) << fields.out.toStdString();

    // Both statements run in one invocation and in order, so the SELECT sees the update; & is the
    // engine dialect's concatenation, not server SQL.
    const Result sql = Cli({QStringLiteral("--connect"), connect, QStringLiteral("sql"),
                            QStringLiteral("UPDATE Clients SET Surname = Surname & '!' WHERE ClientRef = 2"),
                            QStringLiteral("SELECT ClientRef, Surname FROM Clients ORDER BY ClientRef")});
    EXPECT_EQ(sql.status, 0) << sql.err.toStdString();
    EXPECT_TRUE(sql.out.contains(QStringLiteral("1 row(s) affected"))) << sql.out.toStdString();
    // The doubled quote in 'O''Brien' was stored as a single quote; rows print tab-separated, one
    // per line, and only row 2 gained the '!'.
    EXPECT_TRUE(sql.out.contains(QStringLiteral("1\tO'Brien\n2\tSmith!\n"))) << sql.out.toStdString();
}

TEST(OdbcCli, CommandsWorkOnSqliteThroughItsDriver) {
    OdbcTestEnv odbc;
    VERANTH_REQUIRE_SQLITE_ODBC(odbc);
    CheckCommandsOn(QStringLiteral("ODBC;") + odbc.sqliteConnect());
}

TEST(OdbcCli, CommandsWorkOnPostgres) {
    OdbcTestEnv odbc;
    VERANTH_REQUIRE_POSTGRES_ODBC(odbc);
    CheckCommandsOn(QStringLiteral("ODBC;") + odbc.postgresConnect());
}

TEST(OdbcCli, UnknownDataSourceIsReportedNotSucceeded) {
    OdbcTestEnv odbc;
    const Result r = Cli({QStringLiteral("--connect"), QStringLiteral("ODBC;DSN=NoSuchSource;"), QStringLiteral("tables")});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("ODBC--connection to 'NoSuchSource' failed"))) << r.err.toStdString();
}

// The conversion on a server goes through the direct connection layer, past the engine's own
// transaction: a dry run must still leave the server as it was, and say what would change.
TEST(OdbcCli, DryRunOfTheConversionOnAServerLeavesItAsItWas) {
    OdbcTestEnv odbc;
    VERANTH_REQUIRE_POSTGRES_ODBC(odbc);
    // A unique name per run gives the test its own database, so the tables it creates cannot clash
    // with earlier runs or with the shared test database.
    const QString name = QStringLiteral("Mainqor_") + OdbcTestEnv::uniqueSuffix();
    odbc.createPostgresDatabase(name);
    // Swaps the default database in the connect string for the new one; this depends on the string
    // holding the exact text Database=<name>;, since replace otherwise leaves it unchanged.
    const QString server = odbc.postgresConnect(QStringLiteral("SQL Server"))
                               .replace(QStringLiteral("Database=") + odbc.postgresDatabase() + QLatin1Char(';'),
                                        QStringLiteral("Database=") + name + QLatin1Char(';'));
    // Each call reads BranchID and every ClientRef through a fresh direct environment, outside
    // both the engine and the CLI, so it sees only what is committed on the server.
    const auto rows = [&server] {
        auto env = engine::direct::Environment::create();
        auto cn = env->openConnection(QString(), engine::direct::prompt::kNoPrompt, false, server);
        QStringList out;
        for (const char* sql : {"SELECT CAST(BranchID AS varchar) FROM SystemOptions", "SELECT CAST(ClientRef AS varchar) FROM Clients ORDER BY 1"})
            for (auto rs = cn->openResultset(QLatin1String(sql)); !rs->eof(); rs->moveNext()) out << rs->value(0).rawString();
        env->close();
        return out;
    };
    {
        auto env = engine::direct::Environment::create();
        auto cn = env->openConnection(QString(), engine::direct::prompt::kNoPrompt, false, server);
        for (const char* sql : {"CREATE TABLE SystemOptions (BranchID integer)", "INSERT INTO SystemOptions VALUES (12)",
                                "CREATE TABLE Clients (ClientRef integer)", "INSERT INTO Clients VALUES (12000001), (12000002), (99000003)"})
            cn->execute(QLatin1String(sql));
        env->close();
    }
    const QStringList before = rows();
    // Baseline: BranchID 12 and three clients, of which only 12000001 and 12000002 begin with the
    // branch's digits 12.
    ASSERT_EQ(before, (QStringList{"12", "12000001", "12000002", "99000003"}));
    testing::TempDir site;
    // The directory given with --site holds this settings file, with AllowConvertDBID=True set
    // alongside the database type for the convert-db-id run.
    site.Write(QStringLiteral("QOR32.INI"), "[Database Paths]\nDatabase Type=0\n[Customise]\nAllowConvertDBID=True\n");
    const QString connect = QStringLiteral("ODBC;") + server;

    // The two queued answers reply to the run's questions in order: 345 as the new ID, then yes;
    // --dry-run precedes the command so it covers the whole run.
    Result r = Cli({QStringLiteral("--site"), site.Path(), QStringLiteral("--connect"), connect, QStringLiteral("--dry-run"), QStringLiteral("run"),
                    QStringLiteral("convert-db-id"), QStringLiteral("--answer"), QStringLiteral("text:345"), QStringLiteral("--answer"),
                    QStringLiteral("yes")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString() << r.out.toStdString();
    // The expected count of 2 leaves one of the three Clients rows unchanged; lower-case clients
    // is the table name as the server reports it.
    EXPECT_TRUE(r.out.contains(QStringLiteral("(dry run: would commit on the server) %1: \"clients\": 2 row update(s)\n").arg(name)))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(
        QStringLiteral("(dry run: would commit on the server) %1: UPDATE SystemOptions SET BranchID = 345 (1 row(s) affected)\n").arg(name)));
    EXPECT_FALSE(r.out.contains(QStringLiteral("No rows would change.")));
    // The report must end with the rollback line, and the direct read that follows must match the
    // baseline exactly.
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("(dry run: every change was rolled back)\n")));
    EXPECT_EQ(rows(), before);

    // A statement through the engine's own connection, in the same dry run's transaction.
    r = Cli({QStringLiteral("--connect"), connect, QStringLiteral("--dry-run"), QStringLiteral("sql"),
             QStringLiteral("UPDATE SystemOptions SET BranchID = 345"), QStringLiteral("SELECT BranchID FROM SystemOptions")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("1 row(s) affected\n"))) << r.out.toStdString();
    // Inside the dry run the SELECT already sees 345, yet the direct read afterwards still finds
    // 12.
    EXPECT_TRUE(r.out.contains(QStringLiteral("\n345\n"))) << r.out.toStdString();
    EXPECT_EQ(rows(), before);
}

}  // namespace
}  // namespace veranth::cli
