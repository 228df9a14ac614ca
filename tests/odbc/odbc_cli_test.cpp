#include "cli/cli_app.h"

#include "engine/database.h"
#include "engine/dbengine.h"
#include "tests/odbc/odbc_test_env.h"

#include <QTextStream>
#include <gtest/gtest.h>

namespace veranth::cli {
namespace {

using testing::OdbcTestEnv;

struct Result {
    int status = -1;
    QString out, err;
};

Result Cli(const QStringList& args) {
    Result r;
    QString in;
    QTextStream out(&r.out), err(&r.err), input(&in);
    r.status = RunCli(args, out, err, input);
    out.flush();
    err.flush();
    return r;
}

// The same commands on each server the tests reach: the answers only depend on the rows.
void CheckCommandsOn(const QString& connect) {
    {
        engine::DBEngine engine;
        auto db = engine.defaultWorkspace()->openDatabase(QString(), false, false, connect);
        db->execute(QStringLiteral("CREATE TABLE Clients (ClientRef INTEGER PRIMARY KEY, Surname VARCHAR(30))"), 64);
        db->execute(QStringLiteral("INSERT INTO Clients VALUES (1, 'O''Brien')"), 64);
        db->execute(QStringLiteral("INSERT INTO Clients VALUES (2, 'Smith')"), 64);
        db->close();
    }
    const Result tables = Cli({QStringLiteral("--connect"), connect, QStringLiteral("tables")});
    EXPECT_EQ(tables.status, 0) << tables.err.toStdString();
    EXPECT_TRUE(tables.out.split(QLatin1Char('\n')).contains(QStringLiteral("Clients")) ||
                tables.out.split(QLatin1Char('\n')).contains(QStringLiteral("clients")))
        << tables.out.toStdString();

    const Result fields = Cli({QStringLiteral("--connect"), connect, QStringLiteral("fields"), QStringLiteral("Clients")});
    EXPECT_EQ(fields.status, 0) << fields.err.toStdString();
    EXPECT_TRUE(fields.out.contains(QStringLiteral("Long"), Qt::CaseInsensitive)) << fields.out.toStdString();

    const Result sql = Cli({QStringLiteral("--connect"), connect, QStringLiteral("sql"),
                            QStringLiteral("UPDATE Clients SET Surname = Surname & '!' WHERE ClientRef = 2"),
                            QStringLiteral("SELECT ClientRef, Surname FROM Clients ORDER BY ClientRef")});
    EXPECT_EQ(sql.status, 0) << sql.err.toStdString();
    EXPECT_TRUE(sql.out.contains(QStringLiteral("1 row(s) affected"))) << sql.out.toStdString();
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

}  // namespace
}  // namespace veranth::cli
