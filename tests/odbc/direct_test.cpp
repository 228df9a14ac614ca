/*
 * These tests drive the direct data layer against SQLite and PostgreSQL ODBC sources, and each one
 * skips through a REQUIRE macro when its source is missing. A test creates an Environment, opens
 * Connections through it, and either executes SQL or opens Resultsets whose cursor and lock
 * arguments decide whether rows can be edited. Transactions are begun either on the environment,
 * which covers its connections, or on one connection. Outcomes are checked through the fixture's
 * column helper, which reads through a separate environment. The dry-run check is a free function
 * shared by one SQLite test and one PostgreSQL test.
 */
#include "engine/direct/direct.h"
#include "engine/errors.h"
#include "tests/odbc/odbc_test_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace veranth::engine::direct {
namespace {

using testing::OdbcTestEnv;

class DirectLayerTest : public ::testing::Test {
protected:
    // Supplies connect strings, credentials and registered data sources; the VERANTH_REQUIRE
    // macros consult it to skip a test whose driver or server is absent.
    OdbcTestEnv odbc;

    // Every value read back through a fresh connection, so nothing cached answers for the server.
    std::vector<QString> column(const QString& connect, const QString& sql) {
        // A separate Environment keeps this read outside any transaction or dry run the calling
        // test still has open.
        auto env = Environment::create();
        auto cn = env->openConnection(QString(), prompt::kNoPrompt, false, connect);
        auto rs = cn->openResultset(sql);
        std::vector<QString> out;
        // Values are read as raw strings, so callers cast numeric columns to text in their SQL; a
        // NULL becomes "<null>" so it cannot be mistaken for an empty string.
        for (; !rs->eof(); rs->moveNext()) out.push_back(rs->value(0).isNull() ? QStringLiteral("<null>") : rs->value(0).rawString());
        // Closing the environment releases the reading connection before the result is returned.
        env->close();
        return out;
    }
};

TEST_F(DirectLayerTest, ForwardOnlyResultReadsServerTypesAndUnicodeText) {
    VERANTH_REQUIRE_SQLITE_ODBC(odbc);
    auto env = Environment::create(QStringLiteral("SQLSERVER"));
    auto cn = env->openConnection(QString(), prompt::kNoPrompt, false, odbc.sqliteConnect());
    cn->execute(QStringLiteral("CREATE TABLE Clients (ClientRef INTEGER, Surname VARCHAR(40), Balance DOUBLE)"));
    // The doubled quote is standard SQL escaping, and 'Brontë' checks that non-ASCII text survives
    // the round trip.
    cn->execute(QStringLiteral("INSERT INTO Clients VALUES (12000001, 'Brontë', 10.5), (12000002, 'O''Neil', NULL)"));
    // A single multi-row INSERT reports both of its rows.
    EXPECT_EQ(cn->rowsAffected(), 2);

    auto rs = cn->openResultset(QStringLiteral("SELECT ClientRef, Surname, Balance FROM Clients ORDER BY ClientRef"));
    ASSERT_FALSE(rs->eof());
    // An INTEGER column comes back as ValueType::Long.
    EXPECT_EQ(rs->value(0).type(), ValueType::Long);
    // Lookup by name ignores case: "clientref" finds ClientRef.
    EXPECT_EQ(rs->value(QStringLiteral("clientref")).rawInteger(), 12000001);
    EXPECT_EQ(rs->value(1).rawString(), QStringLiteral("Brontë"));
    EXPECT_DOUBLE_EQ(rs->value(2).rawDouble(), 10.5);
    rs->moveNext();
    EXPECT_EQ(rs->value(1).rawString(), QStringLiteral("O'Neil"));
    EXPECT_TRUE(rs->value(2).isNull());
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
    // After reading past the last row, the count covers both rows that were read.
    EXPECT_EQ(rs->rowCount(), 2);
    // Reading a value once eof() is true throws instead of returning stale data.
    EXPECT_THROW(rs->value(0), EngineError);
    EXPECT_THROW(rs->edit(), EngineError);  // forward-only sets are read-only
}

TEST_F(DirectLayerTest, ValueComparedDynamicSetWritesEachRowBackIncludingDuplicates) {
    VERANTH_REQUIRE_SQLITE_ODBC(odbc);
    auto env = Environment::create();
    auto cn = env->openConnection(QString(), prompt::kNoPrompt, false, odbc.sqliteConnect());
    cn->execute(QStringLiteral("CREATE TABLE Accounts (FKeyRef INTEGER, Name VARCHAR(20))"));
    // Two identical rows: a value-compared update of the first changes both.
    cn->execute(QStringLiteral("INSERT INTO Accounts VALUES (7000001, 'a'), (7000001, 'a'), (7000002, 'b')"));

    // Every update in the loop runs inside one environment transaction and is committed together.
    env->beginTrans();
    // A dynamic cursor with value locking over a single table gives an updatable set.
    auto rs = cn->openResultset(QStringLiteral("SELECT FKeyRef FROM Accounts WHERE FKeyRef >= 7000000"), cursor::kDynamic,
                                lock::kValues);
    ASSERT_TRUE(rs->updatable());
    int rows = 0;
    for (; !rs->eof(); rs->moveNext(), ++rows) {
        rs->edit();
        // Each key moves by 5000000, so 7000001 becomes 12000001 and 7000002 becomes 12000002.
        rs->setValue(QStringLiteral("FKeyRef"), Value::longValue(static_cast<std::int32_t>(rs->value(0).rawInteger() + 5000000)));
        rs->update();
    }
    env->commitTrans();
    EXPECT_EQ(rows, 3);
    // If the second duplicate's update were applied again to a row that had already changed, one
    // key would read 17000001. The expected list shows every row moved exactly once, and rows == 3
    // shows no update threw.
    EXPECT_EQ(column(odbc.sqliteConnect(), QStringLiteral("SELECT CAST(FKeyRef AS TEXT) FROM Accounts ORDER BY FKeyRef")),
              (std::vector<QString>{"12000001", "12000001", "12000002"}));
}

TEST_F(DirectLayerTest, UpdateOfARowChangedSinceItWasReadIsRefused) {
    VERANTH_REQUIRE_SQLITE_ODBC(odbc);
    auto env = Environment::create();
    auto cn = env->openConnection(QString(), prompt::kNoPrompt, false, odbc.sqliteConnect());
    cn->execute(QStringLiteral("CREATE TABLE Users (UserRef INTEGER, Name VARCHAR(20))"));
    cn->execute(QStringLiteral("INSERT INTO Users VALUES (1, 'Smith')"));
    // The keyset set keeps the row as read ('Smith'), and value locking compares against that when
    // updating.
    auto rs = cn->openResultset(QStringLiteral("SELECT UserRef, Name FROM Users"), cursor::kKeyset, lock::kValues);
    // The change goes through the same connection after the read, so the stored value no longer
    // matches the one the set holds.
    cn->execute(QStringLiteral("UPDATE Users SET Name = 'Jones'"));
    rs->edit();
    rs->setValue(1, Value(QStringLiteral("D'Arcy")));
    EXPECT_THROW(rs->update(), EngineError);
    // The refused update leaves the server holding the other statement's value.
    EXPECT_EQ(column(odbc.sqliteConnect(), QStringLiteral("SELECT Name FROM Users")), (std::vector<QString>{"Jones"}));

    // Read again, the apostrophe goes through as a value.
    auto again = cn->openResultset(QStringLiteral("SELECT UserRef, Name FROM Users"), cursor::kKeyset, lock::kValues);
    again->edit();
    again->setValue(1, Value(QStringLiteral("D'Arcy")));
    // This time the values read still match the server, so the update goes through.
    again->update();
    EXPECT_EQ(column(odbc.sqliteConnect(), QStringLiteral("SELECT Name FROM Users")), (std::vector<QString>{"D'Arcy"}));
}

TEST_F(DirectLayerTest, JoinedOrReadOnlySetsAreNotUpdatable) {
    VERANTH_REQUIRE_SQLITE_ODBC(odbc);
    auto env = Environment::create();
    auto cn = env->openConnection(QString(), prompt::kNoPrompt, false, odbc.sqliteConnect());
    cn->execute(QStringLiteral("CREATE TABLE A (x INTEGER)"));
    cn->execute(QStringLiteral("CREATE TABLE B (x INTEGER)"));
    // Both an explicit join and a comma join over two tables make a set that cannot be updated.
    EXPECT_FALSE(cn->openResultset(QStringLiteral("SELECT A.x FROM A JOIN B ON A.x = B.x"), cursor::kDynamic, lock::kValues)->updatable());
    EXPECT_FALSE(cn->openResultset(QStringLiteral("SELECT A.x FROM A, B"), cursor::kDynamic, lock::kValues)->updatable());
    // A read-only lock refuses updates even on a single table.
    EXPECT_FALSE(cn->openResultset(QStringLiteral("SELECT x FROM A"), cursor::kDynamic, lock::kReadOnly)->updatable());
    // A WHERE clause and ORDER BY on one table still leave the set updatable.
    EXPECT_TRUE(cn->openResultset(QStringLiteral("SELECT x FROM A WHERE x > 1 ORDER BY x"), cursor::kDynamic, lock::kValues)->updatable());
}

TEST_F(DirectLayerTest, EnvironmentTransactionSpansItsConnectionsAndRollsBack) {
    VERANTH_REQUIRE_POSTGRES_ODBC(odbc);
    auto env = Environment::create(QStringLiteral("SQLSERVER"));
    auto first = env->openConnection(QString(), prompt::kNoPrompt, false, odbc.postgresConnect());
    first->execute(QStringLiteral("CREATE TABLE SystemOptions (BranchID integer)"));
    first->execute(QStringLiteral("INSERT INTO SystemOptions VALUES (12)"));

    // The second connection is opened after beginTrans and still joins the environment's
    // transaction.
    env->beginTrans();
    auto second = env->openConnection(QString(), prompt::kNoPrompt, false, odbc.postgresConnect());
    first->execute(QStringLiteral("UPDATE SystemOptions SET BranchID = 13"));
    second->execute(QStringLiteral("CREATE TABLE Scratch (x integer)"));
    // The rollback undoes both the UPDATE on the first connection and the CREATE TABLE on the
    // second.
    env->rollbackTrans();
    EXPECT_EQ(column(odbc.postgresConnect(), QStringLiteral("SELECT CAST(BranchID AS varchar) FROM SystemOptions")),
              (std::vector<QString>{"12"}));
    // Scratch was rolled away, so reading it fails with EngineError.
    EXPECT_THROW(column(odbc.postgresConnect(), QStringLiteral("SELECT * FROM Scratch")), EngineError);

    env->beginTrans();
    first->execute(QStringLiteral("UPDATE SystemOptions SET BranchID = 14"));
    // A second begin and commit on the same environment keeps its change.
    env->commitTrans();
    EXPECT_EQ(column(odbc.postgresConnect(), QStringLiteral("SELECT CAST(BranchID AS varchar) FROM SystemOptions")),
              (std::vector<QString>{"14"}));
}

TEST_F(DirectLayerTest, CloseRollsBackWhatIsStillOpenOnTheConnection) {
    VERANTH_REQUIRE_POSTGRES_ODBC(odbc);
    auto env = Environment::create();
    auto cn = env->openConnection(QString(), prompt::kNoPrompt, false, odbc.postgresConnect());
    cn->execute(QStringLiteral("CREATE TABLE Counters (v integer)"));
    cn->execute(QStringLiteral("INSERT INTO Counters VALUES (1)"));
    // A transaction begun on the connection alone, not on the environment.
    cn->beginTrans();
    cn->execute(QStringLiteral("UPDATE Counters SET v = 2"));
    EXPECT_EQ(cn->rowsAffected(), 1);
    // Closing with the transaction still open rolls it back, so v stays 1.
    cn->close();
    EXPECT_EQ(column(odbc.postgresConnect(), QStringLiteral("SELECT CAST(v AS varchar) FROM Counters")), (std::vector<QString>{"1"}));

    // The same through the environment's close, with the transaction begun there.
    auto cn2 = env->openConnection(QString(), prompt::kNoPrompt, false, odbc.postgresConnect());
    env->beginTrans();
    cn2->execute(QStringLiteral("UPDATE Counters SET v = 3"));
    // The environment's close rolls back a transaction begun on it, in the same way.
    env->close();
    EXPECT_EQ(column(odbc.postgresConnect(), QStringLiteral("SELECT CAST(v AS varchar) FROM Counters")), (std::vector<QString>{"1"}));
}

TEST_F(DirectLayerTest, ServerLostMidTransactionIsReportedAndNothingIsKept) {
    VERANTH_REQUIRE_POSTGRES_ODBC(odbc);
    auto env = Environment::create();
    auto cn = env->openConnection(QString(), prompt::kNoPrompt, false, odbc.postgresConnect());
    cn->execute(QStringLiteral("CREATE TABLE T (v integer)"));
    cn->execute(QStringLiteral("INSERT INTO T VALUES (1)"));
    // Reads the server process id serving cn, so another session can end exactly that backend.
    auto pid = cn->openResultset(QStringLiteral("SELECT pg_backend_pid()"));
    const auto backend = pid->value(0).rawInteger();
    env->beginTrans();
    cn->execute(QStringLiteral("UPDATE T SET v = 2"));

    auto killer = Environment::create();
    // The kill runs through its own environment, leaving cn's transaction untouched until its next
    // statement.
    killer->openConnection(QString(), prompt::kNoPrompt, false, odbc.postgresConnect())
        ->execute(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend));

    try {
        cn->execute(QStringLiteral("UPDATE T SET v = 3"));
        FAIL() << "a statement on a dropped connection succeeded";
    } catch (const EngineError& e) {
        // A lost server surfaces as kOdbcCallFailed, and its description opens with the generic
        // call-failed text.
        EXPECT_EQ(e.number(), err::kOdbcCallFailed);
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("ODBC--call failed."))) << e.description().toStdString();
    }
    // After the failure the connection no longer counts as being in a transaction.
    EXPECT_FALSE(cn->inTransaction());
    // Rollback and close must both still succeed on an environment whose connection has been
    // dropped.
    EXPECT_NO_THROW(env->rollbackTrans());
    EXPECT_NO_THROW(env->close());
    // The uncommitted update to 2 died with the session.
    EXPECT_EQ(column(odbc.postgresConnect(), QStringLiteral("SELECT CAST(v AS varchar) FROM T")), (std::vector<QString>{"1"}));
}

TEST_F(DirectLayerTest, EnvironmentCredentialsFillAStringWithoutThem) {
    VERANTH_REQUIRE_POSTGRES_ODBC(odbc);
    // User and password are given to the environment, and the connect string below carries
    // neither.
    auto env = Environment::create(QStringLiteral("SQLSERVER"), odbc.postgresUser(), odbc.postgresPassword());
    // The program's own driver name, registered here for the PostgreSQL driver.
    const QString connect = QStringLiteral("driver={SQL Server};server=%1;port=%2;database=%3;")
                                .arg(odbc.postgresServer(), odbc.postgresPort(), odbc.postgresDatabase());
    auto cn = env->openConnection(QString(), prompt::kNoPrompt, false, connect);
    auto rs = cn->openResultset(QStringLiteral("SELECT current_user"));
    // The server reports the environment's user as the session user, so the credentials were added
    // to the string.
    EXPECT_EQ(rs->value(0).rawString(), odbc.postgresUser());
    // connect() returns the string actually used, which still names the database.
    EXPECT_TRUE(cn->connect().contains(QStringLiteral("database=") + odbc.postgresDatabase(), Qt::CaseInsensitive));
}

// One connect attempt that must fail, plus the text its error must contain and, if notExpected is
// not null, text it must not contain.
struct ConnectFailure {
    const char* what;
    bool postgres;
    QString connect;     // filled in by the test for the server cases
    const char* expected;
    const char* notExpected;
};

TEST_F(DirectLayerTest, FailedConnectionsSayWhatWentWrong) {
    VERANTH_REQUIRE_SQLITE_ODBC(odbc);
    std::vector<ConnectFailure> cases = {
        {"unknown data source", false, QStringLiteral("DSN=Nowhere;UID=sa;PWD=;"), "ODBC--connection to 'Nowhere' failed", nullptr},
        {"unknown driver", false, QStringLiteral("Driver={No Such Driver};Server=x;"), "ODBC--connection to '{No Such Driver}' failed", nullptr},
    };
    // The login-failure cases need a PostgreSQL server, so they are added only when one is
    // available.
    if (odbc.hasPostgres()) {
        // A wrong password must read as "Login failed" and not as the generic connection-failed
        // wording used for unknown sources and drivers.
        cases.push_back({"wrong password", true, odbc.postgresConnectWithPassword(QStringLiteral("wrong")), "Login failed",
                         "ODBC--connection to"});
        // Registers a named data source so the same login failure is checked through a DSN as well
        // as through a driver string.
        odbc.addDataSource(QStringLiteral("Corvane"), QStringLiteral("PostgreSQL Unicode"),
                           {{"Servername", odbc.postgresServer()}, {"Port", odbc.postgresPort()}, {"Database", odbc.postgresDatabase()}});
        cases.push_back({"wrong password on a registered source", true,
                         QStringLiteral("DSN=Corvane;UID=%1;PWD=wrong;").arg(odbc.postgresUser()), "Login failed",
                         "ODBC--connection to"});
    }
    for (const auto& c : cases) {
        auto env = Environment::create();
        try {
            // Each attempt gets a fresh environment, so one failure cannot affect the next.
            env->openConnection(QString(), prompt::kNoPrompt, false, c.connect);
            ADD_FAILURE() << c.what << ": connected";
        } catch (const EngineError& e) {
            EXPECT_TRUE(e.description().contains(QLatin1String(c.expected))) << c.what << ": " << e.description().toStdString();
            if (c.notExpected) {
                EXPECT_FALSE(e.description().contains(QLatin1String(c.notExpected))) << c.what << ": " << e.description().toStdString();
            }
            // The driver manager's or server's own words follow.
            EXPECT_GT(e.description().size(), qsizetype(std::strlen(c.expected)) + 10) << c.what;
        }
    }
}

// A dry run's environment: what it does is seen by its own connections while it runs, and
// nothing of it reaches the server, whether a real run would have committed it on its own,
// through CommitTrans, or not at all.
void CheckDryRunLeavesTheServerAsItWas(const QString& connect,
                                       const std::function<std::vector<QString>(const QString&, const QString&)>& column) {
    {
        // Setup runs in its own environment and is closed, so the two rows are really on the
        // server before the dry run starts.
        auto setup = Environment::create();
        auto cn = setup->openConnection(QString(), prompt::kNoPrompt, false, connect);
        cn->execute(QStringLiteral("CREATE TABLE Clients (ClientRef INTEGER, Name VARCHAR(20))"));
        cn->execute(QStringLiteral("INSERT INTO Clients VALUES (1, 'a')"));
        cn->execute(QStringLiteral("INSERT INTO Clients VALUES (2, 'b')"));
        setup->close();
    }
    const QString names = QStringLiteral("SELECT Name FROM Clients ORDER BY ClientRef");
    QStringList report;
    auto env = Environment::create();
    // Each line the dry run would have sent to the server is collected here and compared below.
    env->setDryRun([&report](const QString& line) { report << line; });
    auto cn = env->openConnection(QString(), prompt::kNoPrompt, false, connect);
    // The report names the database, or "the database" when the link gives no name.
    const QString db = cn->link()->databaseName().isEmpty() ? QStringLiteral("the database") : cn->link()->databaseName();
    // Reads through cn itself, so it sees the dry run's own changes that the server never
    // receives.
    const auto seen = [&] {
        std::vector<QString> out;
        for (auto rs = cn->openResultset(names); !rs->eof(); rs->moveNext()) out.push_back(rs->value(0).rawString());
        return out;
    };

    // Outside a transaction, this statement is reported straight away as one that would run, with
    // its row count.
    cn->execute(QStringLiteral("UPDATE Clients SET Name = 'x' WHERE ClientRef = 1"));  // outside a transaction
    env->beginTrans();
    EXPECT_TRUE(cn->inTransaction());
    auto rs = cn->openResultset(QStringLiteral("SELECT Name FROM Clients WHERE ClientRef = 2"), cursor::kDynamic, lock::kValues);
    rs->edit();
    rs->setValue(0, Value(QStringLiteral("y")));
    // A change made through the set is reported at commit as a per-table count of row updates, not
    // as SQL.
    rs->update();
    cn->execute(QStringLiteral("INSERT INTO Clients VALUES (3, 'c')"));
    // The commit reports both the set's update and the INSERT as work that would commit.
    env->commitTrans();
    EXPECT_FALSE(cn->inTransaction());
    // A rollback takes back its own level and keeps what came before it.
    env->beginTrans();
    cn->execute(QStringLiteral("DELETE FROM Clients"));
    env->rollbackTrans();
    // The DELETE's rollback restores its own level, while the earlier x, y and c stay visible to
    // cn.
    EXPECT_EQ(seen(), (std::vector<QString>{"x", "y", "c"}));
    // A separate connection still sees the server's original rows.
    EXPECT_EQ(column(connect, names), (std::vector<QString>{"a", "b"}));
    env->close();

    EXPECT_EQ(column(connect, names), (std::vector<QString>{"a", "b"}));
    // Three lines in all: the rolled-back DELETE reports nothing.
    EXPECT_EQ(report, (QStringList{
                          QStringLiteral("(dry run: would run on the server) %1: UPDATE Clients SET Name = 'x' WHERE ClientRef = 1 "
                                         "(1 row(s) affected)")
                              .arg(db),
                          QStringLiteral("(dry run: would commit on the server) %1: Clients: 1 row update(s)").arg(db),
                          QStringLiteral("(dry run: would commit on the server) %1: INSERT INTO Clients VALUES (3, 'c') (1 row(s) affected)")
                              .arg(db),
                      }));

    // A connection opened inside a transaction, rolled back with nothing before it to keep,
    // goes on working in a dry run of its own.
    auto again = Environment::create();
    // An empty callback still switches on dry-run mode; it just collects no report.
    again->setDryRun({});
    again->beginTrans();
    auto late = again->openConnection(QString(), prompt::kNoPrompt, false, connect);
    late->execute(QStringLiteral("DELETE FROM Clients"));
    again->rollbackTrans();
    // The rolled-back DELETE left both rows, so this UPDATE touches 2.
    late->execute(QStringLiteral("UPDATE Clients SET Name = 'z'"));
    EXPECT_EQ(late->rowsAffected(), 2);
    EXPECT_THROW(again->setDryRun({}), EngineError);  // too late for connections already open
    again->close();
    // After close, nothing from the second environment has reached the server.
    EXPECT_EQ(column(connect, names), (std::vector<QString>{"a", "b"}));
}

TEST_F(DirectLayerTest, DryRunCommitsNothingOnSqlite) {
    VERANTH_REQUIRE_SQLITE_ODBC(odbc);
    // The helper is a free function, so the fixture's column is passed in as a lambda that
    // captures this.
    CheckDryRunLeavesTheServerAsItWas(odbc.sqliteConnect(), [this](const QString& c, const QString& sql) { return column(c, sql); });
}

TEST_F(DirectLayerTest, DryRunCommitsNothingOnPostgres) {
    VERANTH_REQUIRE_POSTGRES_ODBC(odbc);
    // Runs the same check on PostgreSQL, with the connect string built by postgresConnect from the
    // "SQL Server" argument.
    CheckDryRunLeavesTheServerAsItWas(odbc.postgresConnect(QStringLiteral("SQL Server")),
                                      [this](const QString& c, const QString& sql) { return column(c, sql); });
}

}  // namespace
}  // namespace veranth::engine::direct
