/*
 * Runs the same dialect statements on a native database file and on an ODBC server holding the
 * same Fees rows, for SQLite and then PostgreSQL, and requires equal results. Open builds both
 * copies, and Rows reads either one as text. The tests compare reads, writes together with their
 * affected counts, and a rolled-back update. The statements use &, IIf, Val, Format and DateDiff,
 * which have no driver form, so on the server the engine works them out itself.
 */
#include "engine/conversions.h"
#include "engine/dbengine.h"
#include "engine/errors.h"
#include "tests/odbc/odbc_test_env.h"
#include "tests/support/temp_env.h"

#include <gtest/gtest.h>

namespace veranth::engine {
namespace {

using testing::OdbcTestEnv;

// Each statement runs on a native file and on the server holding the same rows; what it reads
// or leaves behind must be the same on both.
class OdbcLocalStatements : public ::testing::TestWithParam<const char*> {
protected:
    OdbcTestEnv odbc;
    testing::TempDir dir;
    DBEngine engine;
    std::shared_ptr<Database> native, server;

    bool Open(const char* which) {
        const bool postgres = QByteArray(which) == "postgres";
        // When the named source is not set up, Open returns false and the test then skips itself.
        if (postgres ? !odbc.hasPostgres() : !odbc.hasSqlite()) return false;
        const QString connect = postgres ? odbc.postgresConnect() : odbc.sqliteConnect();
        server = engine.defaultWorkspace()->openDatabase(QString(), true, false, QStringLiteral("ODBC;") + connect);
        server->execute(QStringLiteral("CREATE TABLE Fees (FeeRef INTEGER PRIMARY KEY, Client VARCHAR(30), Amount DOUBLE PRECISION, "
                                       "Code VARCHAR(10), FeeDate TIMESTAMP)"),
                        exec_option::kSqlPassThrough);
        // The native copy is a new file in the temporary directory, with the same columns written
        // in the file's own type names.
        native = engine.createDatabase(dir.File(QStringLiteral("same.mdb")));
        native->execute(QStringLiteral("CREATE TABLE Fees (FeeRef LONG CONSTRAINT pk PRIMARY KEY, Client TEXT(30), Amount DOUBLE, "
                                       "Code TEXT(10), FeeDate DATETIME)"));
        // The rows mix a quote inside a name, leading-space and digit-then-letter codes for Val, a
        // leap day, and a row that is NULL in every column but the key.
        const char* rows[] = {"(1, 'O''Brien', 12.5, '42abc', #05 Jan 2004 10:30#)", "(2, 'Smith', 0, ' 7', #29 Feb 2004#)",
                              "(3, 'Jones', 100.25, NULL, #31 Dec 2003 23:59#)", "(4, NULL, NULL, 'x', NULL)"};
        // Each row goes to both databases through the engine dialect rather than pass-through, so
        // the #date# literals are converted for the server.
        for (const char* row : rows)
            for (auto* db : {native.get(), server.get()})
                db->execute(QStringLiteral("INSERT INTO Fees (FeeRef, Client, Amount, Code, FeeDate) VALUES ") + QLatin1String(row));
        return true;
    }

    // The rows as text, or the error that ended the reading.
    static QStringList Rows(Database& db, const QString& sql) {
        QStringList out;
        try {
            ReadRows(db, sql, out);
        } catch (const EngineError& e) {
            // An error is recorded by its number, so both databases must fail in the same way for
            // a comparison to pass.
            out << QStringLiteral("error %1").arg(e.number());
        }
        return out;
    }
    static void ReadRows(Database& db, const QString& sql, QStringList& out) {
        auto rs = db.openRecordset(sql, RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->fields().count(); ++i) {
                const Value v = rs->field(i)->value();
                // Non-text values go through toDisplayText, so both sides are formatted the same
                // way.
                cells << (v.isNull() ? QStringLiteral("<null>") : v.isText() ? v.rawString() : toDisplayText(v));
            }
            out << cells.join(QLatin1Char('|'));
        }
    }
};

// The last statement's Client & '' <> '' filter is there to test how row 4's NULL Client is
// treated.
const char* const kReads[] = {
    "SELECT FeeRef, Client & ' owes ' & Amount FROM Fees ORDER BY FeeRef",
    "SELECT FeeRef, IIf(Amount > 50, 'big', IIf(Amount > 0, 'small', 'none')) FROM Fees ORDER BY FeeRef",
    "SELECT FeeRef, Val(Code) FROM Fees WHERE Code Is Not Null ORDER BY FeeRef",
    "SELECT FeeRef, Format(FeeDate, 'dd mmm yyyy') FROM Fees WHERE FeeDate Is Not Null ORDER BY FeeRef",
    "SELECT FeeRef, DateDiff('d', FeeDate, #01 Mar 2004#) FROM Fees WHERE FeeDate Is Not Null ORDER BY FeeRef",
    "SELECT Count(*), Sum(IIf(Client Like 'S*', 1, 0)) FROM Fees WHERE Client & '' <> ''",
};

TEST_P(OdbcLocalStatements, ReadsGiveWhatANativeFileGives) {
    if (!Open(GetParam())) GTEST_SKIP() << GetParam() << " is not available";
    for (const char* sql : kReads) EXPECT_EQ(Rows(*server, QLatin1String(sql)), Rows(*native, QLatin1String(sql))) << sql;
}

TEST_P(OdbcLocalStatements, WritesLeaveWhatANativeFileLeaves) {
    if (!Open(GetParam())) GTEST_SKIP() << GetParam() << " is not available";
    const char* writes[] = {
        "UPDATE Fees SET Client = Client & ' (' & Code & ')' WHERE Code Is Not Null",
        "UPDATE Fees SET Amount = IIf(Amount Is Null, 0, Amount * 2)",
        "DELETE FROM Fees WHERE DateDiff('d', FeeDate, #01 Feb 2004#) > 30",
    };
    const QString all = QStringLiteral("SELECT * FROM Fees ORDER BY FeeRef");
    for (const char* sql : writes) {
        native->execute(QLatin1String(sql));
        server->execute(QLatin1String(sql));
        // Each write must give the same affected count and leave the same table before the next
        // one runs, since the writes build on one another.
        EXPECT_EQ(server->recordsAffected(), native->recordsAffected()) << sql;
        EXPECT_EQ(Rows(*server, all), Rows(*native, all)) << sql;
    }
}

TEST_P(OdbcLocalStatements, WorkDoneHereBelongsToTheOpenTransaction) {
    if (!Open(GetParam())) GTEST_SKIP() << GetParam() << " is not available";
    const QString names = QStringLiteral("SELECT Client FROM Fees ORDER BY FeeRef");
    const QStringList before = Rows(*server, names);
    auto workspace = engine.defaultWorkspace();
    // An update the engine works out over the server's rows must still be undone by the workspace
    // rollback.
    workspace->beginTrans();
    server->execute(QStringLiteral("UPDATE Fees SET Client = Client & '!'"));
    EXPECT_EQ(Rows(*server, QStringLiteral("SELECT Client FROM Fees WHERE FeeRef = 1")), QStringList{QStringLiteral("O'Brien!")});
    workspace->rollback();
    EXPECT_EQ(Rows(*server, names), before);
}

// Each test runs once per server name, and Open maps that parameter to its connect string.
INSTANTIATE_TEST_SUITE_P(Servers, OdbcLocalStatements, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace veranth::engine
