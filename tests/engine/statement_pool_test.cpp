#include "engine/native/sqlite_db.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Statements are kept prepared after use and handed out again by their text; these are the ways
// such reuse goes wrong: two users of one text at once, a design change between uses, bindings
// left over from the last use, and a statement that outlives its connection.
namespace veranth::engine::native {
namespace {

class StatementPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        connection = Connection::open(dir.filePath(QStringLiteral("pool.db")), false, true);
        connection->exec(QStringLiteral("CREATE TABLE t (a INTEGER, b TEXT)"));
        connection->exec(QStringLiteral("INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three')"));
    }
    QTemporaryDir dir;
    std::unique_ptr<Connection> connection;
};

TEST_F(StatementPoolTest, OneTextUsedTwiceAtOnceGivesTwoIndependentStatements) {
    const QString sql = QStringLiteral("SELECT a FROM t ORDER BY a");
    Statement outer = connection->prepare(sql);
    ASSERT_TRUE(outer.step());
    EXPECT_EQ(outer.int64(0), 1);
    {
        Statement inner = connection->prepare(sql);
        ASSERT_NE(inner.handle(), outer.handle());
        int rows = 0;
        while (inner.step()) ++rows;
        EXPECT_EQ(rows, 3);
    }
    ASSERT_TRUE(outer.step());
    EXPECT_EQ(outer.int64(0), 2);  // the inner use did not move the outer one
}

TEST_F(StatementPoolTest, AReusedStatementStartsAfreshWithoutTheLastBindings) {
    const QString sql = QStringLiteral("SELECT count(*) FROM t WHERE a >= ?");
    {
        Statement s = connection->prepare(sql);
        s.bindInt64(1, 2);
        ASSERT_TRUE(s.step());
        EXPECT_EQ(s.int64(0), 2);  // left mid-way: no second step
    }
    Statement again = connection->prepare(sql);
    ASSERT_TRUE(again.step());
    EXPECT_EQ(again.int64(0), 0);  // an unbound parameter is Null, not the 2 of the last use
}

TEST_F(StatementPoolTest, AReusedStatementSeesTheTableAsItIsNow) {
    const QString sql = QStringLiteral("SELECT * FROM t WHERE a = 1");
    {
        Statement s = connection->prepare(sql);
        ASSERT_TRUE(s.step());
        EXPECT_EQ(s.columnCount(), 2);
    }
    connection->exec(QStringLiteral("ALTER TABLE t ADD COLUMN c TEXT DEFAULT 'x'"));
    Statement s = connection->prepare(sql);
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.columnCount(), 3);
    EXPECT_EQ(s.text(2), QStringLiteral("x"));
}

TEST_F(StatementPoolTest, AStatementMayOutliveItsConnection) {
    Statement kept = connection->prepare(QStringLiteral("SELECT a FROM t"));
    ASSERT_TRUE(kept.step());
    { Statement used = connection->prepare(QStringLiteral("SELECT b FROM t")); }  // one idle in the pool
    connection.reset();
    // Destroying `kept` now finalizes it instead of giving it back to a pool that is gone.
}

}  // namespace
}  // namespace veranth::engine::native
