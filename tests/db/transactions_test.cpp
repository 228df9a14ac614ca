/*
 * Tests the toolbar transaction commands against a real file holding one empty table T with an
 * integer column A. Each test opens that file through the fixture's session, begins a transaction,
 * inserts a row and reports the change, then ends the transaction by commit, rollback, exit or
 * close. It then checks inTransaction, pendingChanges, which menu entries are enabled, the prompts
 * shown and the rows left in T. Answers for the fixture's prompter are queued before the call that
 * asks, and Messages() returns the questions asked.
 */
#include "db/transactions.h"

#include "db/connection.h"
#include "db/error_report.h"
#include "tests/support/session_fixture.h"

#include <QFile>
#include <gtest/gtest.h>

namespace veranth::db {
namespace {

// Each test gets a logged-in session whose open database is a fresh file with table T.
class DbTransactions : public ::testing::Test {
protected:
    testing::SessionFixture f;
    Session& s = f.session;
    void SetUp() override {
        f.LogIn();
        const QString path = f.NewDatabase(QStringLiteral("t.mdb"));
        // The table is made through a separate engine handle, which is closed before the session
        // opens the same file through OpenDatabaseByType.
        auto db = f.engine.openDatabase(path);
        db->execute(QStringLiteral("CREATE TABLE T (A INTEGER)"));
        db->close();
        s.connection.dataType = QLatin1String(kAccessDataType);
        s.connection.databaseName = path;
        OpenDatabaseByType(s, true);
        // An assertion in SetUp ends the test before its body runs if the session did not open the
        // database.
        ASSERT_TRUE(s.database);
    }
    // Counts the rows of T through a snapshot, first moving to the last row, because recordCount
    // tells only the rows reached so far.
    std::int64_t Rows() {
        auto rs = s.database->openRecordset(QStringLiteral("SELECT * FROM T"), engine::RecordsetType::Snapshot);
        // On an empty table the set starts at eof, so moveLast is skipped and the count is 0.
        if (!rs->eof()) rs->moveLast();
        return rs->recordCount();
    }
    void Insert() { s.database->execute(QStringLiteral("INSERT INTO T (A) VALUES (1)")); }
    bool Enabled(const char* key) const { return s.menus.Enabled(QLatin1String(key)); }
};

TEST_F(DbTransactions, ButtonsFollowTheTransaction) {
    EXPECT_TRUE(Enabled("BeginTrans"));
    ToolbarBeginTrans(s);
    EXPECT_TRUE(s.connection.inTransaction);
    EXPECT_FALSE(Enabled("BeginTrans"));
    EXPECT_TRUE(Enabled("Commit"));
    EXPECT_TRUE(Enabled("Rollback"));
    Insert();
    // pendingChanges is set here because a transaction is open; outside one the same call leaves
    // it false.
    NoteDataChanged(s);
    EXPECT_TRUE(s.connection.pendingChanges);
    ToolbarCommit(s);
    EXPECT_FALSE(s.connection.inTransaction);
    EXPECT_FALSE(s.connection.pendingChanges);
    EXPECT_TRUE(Enabled("BeginTrans"));
    EXPECT_FALSE(Enabled("Commit"));
    EXPECT_EQ(Rows(), 1);
}

TEST_F(DbTransactions, ACommitThatCannotBeMadeEndsTheTransactionWithNothingSaved) {
    ToolbarBeginTrans(s);
    Insert();
    NoteDataChanged(s);
    // Made read-only by someone else meanwhile: the commit is refused and everything rolled back.
    QFile::setPermissions(s.database->name(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // The refused commit throws, yet the session still leaves the transaction, and the inserted
    // row is not in the file.
    EXPECT_THROW(ToolbarCommit(s), engine::EngineError);
    EXPECT_FALSE(s.connection.inTransaction);
    EXPECT_FALSE(s.connection.pendingChanges);
    EXPECT_TRUE(Enabled("BeginTrans"));
    EXPECT_FALSE(Enabled("Commit"));
    EXPECT_EQ(Rows(), 0);
}

TEST_F(DbTransactions, RollbackAsksFirstAndUndoesEverything) {
    ToolbarBeginTrans(s);
    Insert();
    NoteDataChanged(s);
    // Answering no to the rollback question keeps the transaction and the inserted row.
    f.prompter.AddAnswer(QStringLiteral("no"));
    ToolbarRollback(s);
    EXPECT_TRUE(s.connection.inTransaction) << "No leaves the transaction open";
    f.prompter.AddAnswer(QStringLiteral("yes"));
    ToolbarRollback(s);
    EXPECT_FALSE(s.connection.inTransaction);
    EXPECT_EQ(Rows(), 0);
    // Each rollback attempt asks the same question, so it is shown twice.
    EXPECT_EQ(f.Messages(), (QStringList{"All changes will be gone, Rollback anyway?", "All changes will be gone, Rollback anyway?"}));
}

TEST_F(DbTransactions, ChangesOutsideATransactionAreNotPending) {
    NoteDataChanged(s);
    EXPECT_FALSE(s.connection.pendingChanges);
}

TEST_F(DbTransactions, EndingWithPendingChangesAsksOnlyWhetherToCommit) {
    ToolbarBeginTrans(s);
    Insert();
    NoteDataChanged(s);
    f.prompter.AddAnswer(QStringLiteral("no"));
    ResolvePendingChangesAtExit(s);
    // Only the commit question is asked, with no rollback question after the no.
    EXPECT_EQ(f.Messages(), QStringList{"Data has been changed, Commit it?"});
}

TEST_F(DbTransactions, CloseCommitsOnYes) {
    ToolbarBeginTrans(s);
    Insert();
    NoteDataChanged(s);
    f.prompter.AddAnswer(QStringLiteral("yes"));
    // Taken before CloseDatabase, which leaves s.database empty.
    const QString path = s.database->name();
    CloseDatabase(s);
    EXPECT_FALSE(s.database);
    // Reopened through the fixture's engine rather than the session, so the row is read back from
    // the file.
    auto db = f.engine.openDatabase(path);
    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM T"), engine::RecordsetType::Snapshot);
    EXPECT_FALSE(rs->eof()) << "the committed row is in the file";
}

}  // namespace
}  // namespace veranth::db
