// Convert Database ID on a server: a throwaway PostgreSQL server reached through the driver
// registered as "SQL Server", with the main, letters and CTP databases of a site on it.
#include "engine/conversions.h"
#include "engine/database.h"
#include "engine/direct/direct.h"
#include "engine/workspace.h"
#include "platform/run_output.h"
#include "repairs/database_id.h"
#include "repairs/server_statements.h"
#include "tests/odbc/odbc_test_env.h"
#include "tests/repairs/repair_fixture.h"

#include <gtest/gtest.h>

namespace veranth::testing {
namespace {

using repairs::AbortRequest;
using repairs::ConvertDatabaseID;
namespace direct = engine::direct;

// A value belongs to an ID when its text is the ID's digits followed by exactly six more digits.
// For 12, "12000123" belongs, while "120001234" has seven digits after the prefix and "1200012"
// has five. Another prefix, letter O in place of zeros, or an empty string fail. For -5 the minus
// sign is part of the prefix.
TEST(ServerStatements, AValueBelongsToAnIdByItsDigitsAndSixMore) {
    struct Case {
        const char* text;
        std::int32_t id;
        bool belongs;
    };
    const std::vector<Case> cases{{"12000123", 12, true},   {"120001234", 12, false}, {"99000123", 12, false},
                                  {"345000001", 345, true}, {"1200012", 12, false},   {"12OOO123", 12, false},
                                  {"-5000123", -5, true},   {"", 12, false}};
    for (const Case& c : cases) EXPECT_EQ(repairs::server::BelongsTo(QString::fromLatin1(c.text), c.id), c.belongs) << c.text;
}

// Table and column names go in double quotes, with inner quotes doubled. The flag chooses the
// filter. True limits the column to the ID's numeric range: for 12, 12 times a million up to that
// plus 999999. False keeps every non-null value.
TEST(ServerStatements, NamesAreQuotedSoTheyCannotChangeTheStatement) {
    EXPECT_EQ(repairs::server::ReferenceCandidates(QStringLiteral("My \"Odd\" Table"), QStringLiteral("PrintedBy"), false, 12),
              QStringLiteral("SELECT \"PrintedBy\" FROM \"My \"\"Odd\"\" Table\" WHERE \"PrintedBy\" IS NOT NULL"));
    EXPECT_EQ(repairs::server::ReferenceCandidates(QStringLiteral("Clients"), QStringLiteral("ClientRef"), true, 12),
              QStringLiteral("SELECT \"ClientRef\" FROM \"Clients\" WHERE \"ClientRef\" BETWEEN 12000000 AND 12999999"));
}

// Builds a site of three databases on the test server, named after the base database with the
// suffixes Mainqor, SLettqor and CTPqor. They are filled with rows that do and do not carry ID 12,
// and the main one is opened as the session's database.
class ServerConversion : public ::testing::Test {
protected:
    void SetUp() override {
        // TearDown still runs after a skip. Created is then empty, so admin, still null, is never
        // used there.
        if (!odbc.hasPostgres()) GTEST_SKIP() << "no PostgreSQL test server (VERANTH_TEST_PG_SOCKET) or psqlodbc driver";
        base = odbc.postgresDatabase();
        // The admin connection stays on the base database, since PostgreSQL will not drop a
        // database over a connection to itself.
        admin = environment->openConnection(QString(), direct::prompt::kNoPrompt, false, odbc.postgresConnect(QStringLiteral("SQL Server")));
        for (const char* suffix : {"Mainqor", "SLettqor", "CTPqor"}) {
            admin->execute(QStringLiteral("CREATE DATABASE \"%1_%2\"").arg(base, QLatin1String(suffix)));
            // A name is recorded only once its CREATE has returned, so TearDown drops only
            // databases that were made.
            created << base + QLatin1Char('_') + QLatin1String(suffix);
        }
        // Clients covers each case. 12000123 and 12999999, the top of the range, belong. 120001234
        // has too many digits, and 99000123 has another prefix. PrintedBy and ProviderRef are text
        // columns, and O'Brien checks quoting.
        Run(QStringLiteral("Mainqor"),
            {"CREATE TABLE SystemOptions (BranchID integer)", "INSERT INTO SystemOptions VALUES (12)",
             "CREATE TABLE Clients (ClientRef integer, PrintedBy varchar(12), ProviderRef varchar(12), Name varchar(20))",
             "INSERT INTO Clients VALUES (12000123, '12000005', '12000007', 'O''Brien'), (120001234, '99000123', '12000008', 'b'), "
             "(99000123, NULL, NULL, 'c'), (12999999, '12000006', NULL, 'd')"});
        Run(QStringLiteral("SLettqor"), {"CREATE TABLE Letters (LetterRef integer, ClientRef integer)",
                                         "INSERT INTO Letters VALUES (12000001, 12000123), (12000002, 99000123)"});
        Run(QStringLiteral("CTPqor"), {"CREATE TABLE Transfers (TransferRef integer)", "INSERT INTO Transfers VALUES (12000009)"});
        site.session.database = site.engine.defaultWorkspace()->openDatabase(QString(), true, false,
                                                                             QStringLiteral("ODBC;") + Connect(QStringLiteral("Mainqor")));
        site.session.connection.odbcUserName = odbc.postgresUser();
        site.session.connection.odbcPassword = odbc.postgresPassword();
    }
    void TearDown() override {
        // The session's database is closed first. Then each created database is dropped with
        // FORCE, which ends any connection still open on it. Only then is the environment that
        // owns admin closed.
        if (site.session.database) site.session.database->close();
        site.session.database.reset();
        for (const QString& name : created) admin->execute(QStringLiteral("DROP DATABASE \"%1\" WITH (FORCE)").arg(name));
        if (environment) environment->close();
    }

    // Rewrites the Database entry of the base connect string. With base t1 and suffix CTPqor,
    // "Database=t1;" becomes "Database=t1_CTPqor;". If that exact entry is absent, replace changes
    // nothing and the connection reaches the base database.
    QString Connect(const QString& suffix) {
        return odbc.postgresConnect(QStringLiteral("SQL Server"))
            .replace(QStringLiteral("Database=") + base + QLatin1Char(';'), QStringLiteral("Database=%1_%2;").arg(base, suffix));
    }
    void Run(const QString& suffix, std::initializer_list<const char*> statements) {
        auto env = direct::Environment::create();
        auto cn = env->openConnection(QString(), direct::prompt::kNoPrompt, false, Connect(suffix));
        for (const char* s : statements) cn->execute(QString::fromUtf8(s));
        env->close();
    }
    // Every row of a table of one of the databases, read afresh from the server.
    QStringList Rows(const QString& suffix, const QString& select) {
        auto env = direct::Environment::create();
        auto cn = env->openConnection(QString(), direct::prompt::kNoPrompt, false, Connect(suffix));
        auto rs = cn->openResultset(select);
        QStringList out;
        for (; !rs->eof(); rs->moveNext()) {
            QStringList row;
            // A null becomes "-" so it differs from an empty string, and columns are joined with
            // '|', as in "99000123|-|-|c".
            for (int c = 0; c < rs->columnCount(); ++c) row << (rs->value(c).isNull() ? QStringLiteral("-") : engine::toText(rs->value(c)));
            out << row.join(QLatin1Char('|'));
        }
        env->close();
        return out;
    }
    // Each select has a fixed order: Clients by Name and Letters by LetterRef, while Transfers has
    // a single row. That way two snapshots compare equal exactly when the data is the same.
    QStringList Everything() {
        return Rows(QStringLiteral("Mainqor"), QStringLiteral("SELECT BranchID FROM SystemOptions")) +
               Rows(QStringLiteral("Mainqor"), QStringLiteral("SELECT * FROM Clients ORDER BY Name")) +
               Rows(QStringLiteral("SLettqor"), QStringLiteral("SELECT * FROM Letters ORDER BY LetterRef")) +
               Rows(QStringLiteral("CTPqor"), QStringLiteral("SELECT * FROM Transfers"));
    }

    OdbcTestEnv odbc;
    RepairFixture site;
    QString base;
    QStringList created;
    std::shared_ptr<direct::Environment> environment = direct::Environment::create();
    std::shared_ptr<direct::Connection> admin;
};

TEST_F(ServerConversion, EveryDatabaseIsConvertedOnItsOwnConnection) {
    AbortRequest abort;
    // Converting 12 to 345 replaces the prefix and keeps the six trailing digits, so 12000123
    // becomes 345000123.
    const repairs::UtilityResult result = ConvertDatabaseID(site.session, 345, abort);
    ASSERT_FALSE(result.failed()) << result.number << " " << result.description.toStdString();
    // A two-digit ID is converted too; nine-digit values and another database's stay; a text
    // PRINTEDBY is converted, a text column ending in Ref is not a reference.
    EXPECT_EQ(Everything(), (QStringList{"345", "345000123|345000005|12000007|O'Brien", "120001234|99000123|12000008|b",
                                         "99000123|-|-|c", "345999999|345000006|-|d", "345000001|345000123",
                                         "345000002|99000123", "345000009"}));
}

TEST_F(ServerConversion, AFailureAnywhereLeavesEveryDatabaseAsItWas) {
    const QStringList before = Everything();
    // Yields come after each column and each table: in the main database, in the letters after
    // the main one is done, and in the CTP database after both.
    for (int yields : {0, 3, 6, 8}) {
        SCOPED_TRACE(yields);
        // Every pass uses the same databases and the one snapshot taken before the loop, so each
        // failed run must leave all three as it found them.
        site.FailAtYield(yields);
        AbortRequest abort;
        EXPECT_TRUE(ConvertDatabaseID(site.session, 345, abort).failed());
        EXPECT_EQ(Everything(), before);
    }
}

TEST_F(ServerConversion, CancelStopsTheRunWithNothingChanged) {
    const QStringList before = Everything();
    AbortRequest abort;
    // The first yield requests the abort, so the run must end with the cancel number rather than a
    // general failure.
    site.onYield = [&abort] { abort.requested = true; };
    const repairs::UtilityResult result = ConvertDatabaseID(site.session, 345, abort);
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.number, engine::err::kCancelled);
    EXPECT_EQ(Everything(), before);
}

TEST_F(ServerConversion, ADryRunLeavesTheServerAsItWasAndSaysWhatItWouldCommit) {
    const QStringList before = Everything();
    QStringList notes;
    platform::DryRunOutput output([&notes](const QString& line) { notes << line; });
    site.session.SetOutput(&output);
    AbortRequest abort;
    const repairs::UtilityResult result = ConvertDatabaseID(site.session, 345, abort);
    site.session.SetOutput(nullptr);
    ASSERT_FALSE(result.failed()) << result.number << " " << result.description.toStdString();
    EXPECT_EQ(Everything(), before);
    // Per database, what the one commit would have written: two references and two PRINTEDBY
    // values of Clients, each letter and transfer that carries the old ID, and the ID itself.
    const QString commit = QStringLiteral("(dry run: would commit on the server) %1_%2: %3");
    // The counts are of changed values, not rows. In Clients, two rows change ClientRef and
    // PrintedBy each, which makes 4. In Letters, both LetterRefs and one ClientRef change, which
    // makes 3. Table names appear in lower case because PostgreSQL folds unquoted names.
    EXPECT_EQ(notes, (QStringList{commit.arg(base, QStringLiteral("Mainqor"), QStringLiteral("\"clients\": 4 row update(s)")),
                                  commit.arg(base, QStringLiteral("Mainqor"),
                                             QStringLiteral("UPDATE SystemOptions SET BranchID = 345 (1 row(s) affected)")),
                                  commit.arg(base, QStringLiteral("SLettqor"), QStringLiteral("\"letters\": 3 row update(s)")),
                                  commit.arg(base, QStringLiteral("CTPqor"), QStringLiteral("\"transfers\": 1 row update(s)"))}))
        << notes.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace veranth::testing
