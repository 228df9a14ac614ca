/*
 * Tests how a dynaset over a 3000-row table places rows it has not read yet, by absolute position,
 * bookmark, moveLast and a background count. SetUp shrinks the read block to ten rows, so every
 * jump crosses many blocks. TearDown resets that block size and the counting hook, both static, so
 * later tests run with the normal values. HeldCount pauses a background count inside its statement
 * until it is cancelled, which lets a test write or close while a count runs. countAside polls the
 * count as a waiting window would, and the tests check that recordCount tells only rows reached
 * until moveLast, and that rows deleted through the set keep their places.
 */
#include "engine_fixture.h"

#include "engine/native/background_count.h"
#include "engine/native/rowid_keys.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <set>

using namespace veranth::engine;
using namespace veranth::engine::testing;
using native::BackgroundCount;
using native::RowidKeys;

namespace {

using Clock = std::chrono::steady_clock;

// Items(ID Long, Name Text 20) with IDs 1..3000 in rowid order, read through blocks of ten rows
// so that jumps, anchors and block edges all show on a small table.
class BigKeyset : public EngineFixture {
protected:
    // IDs 1..kRows go in in rowid order, so the row at zero-based position p has ID p + 1.
    static constexpr int kRows = 3000;

    void SetUp() override {
        // Static test hook, set back to 0 in TearDown.
        RowidKeys::setBlockRowsForTests(10);
        db = newDatabase();
        auto t = db->createTableDef(QStringLiteral("Items"));
        t->fields().append(t->createField(QStringLiteral("ID"), FieldType::Long));
        t->fields().append(t->createField(QStringLiteral("Name"), FieldType::Text, 20));
        db->tableDefs().append(t);
        // One statement inserts every row: the recursive WITH counts i from 1 to kRows, giving
        // each row ID i and Name 'Item i', e.g. ID 42 is 'Item 42'.
        db->execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                   "INSERT INTO Items (ID, Name) SELECT i, 'Item ' || i FROM n")
                        .arg(kRows),
                    exec_option::kSqlPassThrough);
    }
    void TearDown() override {
        RowidKeys::setBlockRowsForTests(0);
        BackgroundCount::setWhileCountingHookForTests(nullptr);
    }

    // Without a filter this returns the table's dynaset itself; with one, the filter is set and a
    // new recordset is opened from it, and only that new recordset is returned.
    std::shared_ptr<Recordset> open(const QString& filter = QString()) {
        auto rs = db->openRecordset(QStringLiteral("Items"), RecordsetType::Dynaset);
        if (filter.isEmpty()) return rs;
        rs->setFilter(filter);
        return rs->openRecordset();
    }

    // Moves to zero-based position and reads ID there; e.g. position 777 gives 778 on the
    // unfiltered set.
    static std::int64_t idAt(Recordset& rs, std::int64_t position) {
        rs.setAbsolutePosition(position);
        return rs.field(QStringLiteral("ID"))->value().rawInteger();
    }

    // The count a window would wait for, run on its own thread.
    static std::optional<std::int64_t> countAside(Recordset& rs) {
        // Empty when the set refuses to count at all, as with uncommitted writes on its
        // connection.
        if (!rs.startCount()) return std::nullopt;
        const auto until = Clock::now() + std::chrono::seconds(20);
        // Polls every millisecond for up to 20 s; countedRows stays empty until a count finishes.
        while (!rs.countedRows() && Clock::now() < until) {
            rs.startCount();  // restarts a count a write stopped
            QThread::msleep(1);
        }
        // Still empty after the time limit, which then fails any comparison with a row count.
        return rs.countedRows();
    }

    std::shared_ptr<Database> db;
};

// A count held inside its statement (and so inside its read lock) until a write or a close
// stops it; `entered` tells that it got there.
struct HeldCount {
    // Atomic because the hook sets these on the counting thread while the test thread reads them.
    std::atomic<bool> entered{false};
    std::atomic<bool> sawCancel{false};
    HeldCount() {
        // The hook receives the count's cancel flag and waits until it is set or 10 s pass, then
        // records whether cancellation came.
        BackgroundCount::setWhileCountingHookForTests([this](const std::atomic<bool>& cancelled) {
            entered = true;
            const auto until = Clock::now() + std::chrono::seconds(10);
            while (!cancelled && Clock::now() < until) QThread::msleep(1);
            sawCancel = cancelled.load();
        });
    }
    // Removes the hook, so counts started after this scope run without pausing.
    ~HeldCount() { BackgroundCount::setWhileCountingHookForTests(nullptr); }
    // Waits up to 10 s for the counting thread to reach the hook; false if it never does.
    bool waitUntilEntered() const {
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (!entered && Clock::now() < until) QThread::msleep(1);
        return entered;
    }
};

TEST_F(BigKeyset, RowsAnywhereAreFoundFromTheTopFromTheEndAndAfterACount) {
    // Positions straddle ten-row block edges (9, 10), reach the last row (2999), and also go back
    // (1234, then 5) after farther ones.
    const std::int64_t positions[] = {0, 9, 10, 777, 1500, 2555, 2990, 2999, 1234, 5};
    enum class Start { Top, AfterMoveLast, AfterCountAside };
    for (Start start : {Start::Top, Start::AfterMoveLast, Start::AfterCountAside}) {
        auto rs = open();
        // Opening reads only a first part of the rows, so fewer than kRows are reached.
        EXPECT_LT(rs->recordCount(), kRows) << "only the first rows are reached on opening";
        if (start == Start::AfterMoveLast) {
            rs->moveLast();
            EXPECT_EQ(rs->recordCount(), kRows);
            EXPECT_EQ(rs->field(QStringLiteral("ID"))->value().rawInteger(), kRows);
        }
        if (start == Start::AfterCountAside) {
            EXPECT_EQ(countAside(*rs), kRows);
            // A finished background count leaves recordCount unchanged.
            EXPECT_LT(rs->recordCount(), kRows) << "RecordCount still tells the rows reached";
        }
        for (std::int64_t p : positions) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(start) << " at " << p);
            EXPECT_EQ(idAt(*rs, p), p + 1);
        }
        rs->moveLast();
        EXPECT_EQ(rs->recordCount(), kRows);
        // Past the last row is eof; stepping back returns to ID 3000.
        rs->moveNext();
        EXPECT_TRUE(rs->eof());
        rs->movePrevious();
        EXPECT_EQ(rs->field(QStringLiteral("ID"))->value().rawInteger(), kRows);
    }
}

TEST_F(BigKeyset, AFilteredSetCountsAndPlacesOnlyItsOwnRows) {
    // The IDs whose decimal form starts with 1: 1 + 10 + 100 + 1000 = 1111 entries, at positions
    // 0..1110.
    std::vector<std::int64_t> expected;  // Item 1, 10-19, 100-199, 1000-1999
    for (int i = 1; i <= kRows; ++i)
        if (QString::number(i).startsWith(QLatin1Char('1'))) expected.push_back(i);
    for (bool countFirst : {false, true}) {
        auto rs = open(QStringLiteral("Name Like 'Item 1*'"));
        if (countFirst) {
            EXPECT_EQ(countAside(*rs), static_cast<std::int64_t>(expected.size()));
        }
        // Starts at the last position before reading anything. E.g. 11 is ID 100, because ID 1 and
        // IDs 10-19 fill positions 0..10; 110 is 199 and 111 is 1000.
        for (std::int64_t p : {1110, 0, 1, 11, 110, 111, 600, 1109})
            EXPECT_EQ(idAt(*rs, p), expected[static_cast<size_t>(p)]) << countFirst << " at " << p;
        rs->moveLast();
        EXPECT_EQ(rs->recordCount(), static_cast<std::int64_t>(expected.size()));
        // The filtered set's last row is ID 1999.
        EXPECT_EQ(rs->field(QStringLiteral("ID"))->value().rawInteger(), 1999);
    }
}

TEST_F(BigKeyset, ChangesThroughTheSetAndByOtherStatementsKeepEveryRowInOnePlace) {
    auto rs = open();
    rs->setAbsolutePosition(500);
    rs->remove();  // ID 501: its place stays, marked deleted
    db->execute(QStringLiteral("DELETE FROM Items WHERE ID = 2000"));  // before any count: not in the set
    rs->addNew();
    rs->field(QStringLiteral("ID"))->setValue(Value::longValue(5000));
    rs->field(QStringLiteral("Name"))->setValue(Value("New"));
    rs->update();
    EXPECT_EQ(rs->recordCount(), kRows) << "the added row joins the end, after 2999 rows";
    struct Case {
        std::int64_t position, id;
    };
    // Before 501 the IDs are unchanged (499 is 500); from 501 on, position p still holds ID p + 1,
    // because 501 keeps its place. ID 2000 is not in the set, so from position 1999 on rows move
    // back one (1999 is 2001, 2998 is 3000), and 2999 is the added 5000.
    for (const Case& c : {Case{499, 500}, Case{501, 502}, Case{1998, 1999}, Case{1999, 2001}, Case{2998, 3000},
                          Case{2999, 5000}})
        EXPECT_EQ(idAt(*rs, c.position), c.id) << c.position;
    rs->setAbsolutePosition(500);
    // The kept place of ID 501 throws kRecordDeleted when its field is read.
    EXPECT_EQ(errorNumberOf([&] { rs->field(0)->value(); }), err::kRecordDeleted);
    rs->moveLast();
    EXPECT_EQ(rs->field(QStringLiteral("Name"))->value(), Value("New"));

    // Removed by another statement after the count, in rows not read yet: every other row still
    // shows, once and in order, and one place reads as deleted.
    db->execute(QStringLiteral("DELETE FROM Items WHERE ID = 2500"));
    std::vector<std::int64_t> shown;
    int gone = 0;
    // Positions 1999..2998 cover IDs 2001..3000; ID 2500 sits at 2498 and now reads as deleted.
    for (std::int64_t p = 1999; p < 2999; ++p) {
        rs->setAbsolutePosition(p);
        try {
            shown.push_back(rs->field(0)->value().rawInteger());
        } catch (const EngineError& e) {
            EXPECT_EQ(e.number(), err::kRecordDeleted);
            ++gone;
        }
    }
    EXPECT_EQ(gone, 1);
    std::vector<std::int64_t> remaining;
    for (std::int64_t id = 2001; id <= kRows; ++id)
        if (id != 2500) remaining.push_back(id);
    EXPECT_EQ(shown, remaining);
    // The deleted place is still counted, so the total stays at kRows.
    EXPECT_EQ(rs->recordCount(), kRows);

    // Bookmarks lead back to their places: a kept row, the deleted one, a far one, the added one.
    auto other = rs->clone();
    // Covers a kept row, the deleted place 500, a far row and the added row at 2999; a bookmark
    // taken on one set moves a clone to the same position.
    for (std::int64_t p : {0, 499, 500, 1999, 2998, 2999}) {
        rs->setAbsolutePosition(p);
        other->setBookmark(rs->bookmark());
        EXPECT_EQ(other->absolutePosition(), p);
    }
}

TEST_F(BigKeyset, ABookmarkOfARowNotReadYetFindsItsPlace) {
    auto rs = open();
    auto reader = open();
    // The second set reads up to 2344, so its bookmark names a row the first set has not reached.
    reader->setAbsolutePosition(2344);
    rs->setBookmark(reader->bookmark());
    EXPECT_EQ(rs->absolutePosition(), 2344);
    EXPECT_EQ(rs->field(QStringLiteral("ID"))->value().rawInteger(), 2345);
    // Moving back from a row reached by bookmark gives the row before it, ID 2344.
    rs->movePrevious();
    EXPECT_EQ(rs->field(QStringLiteral("ID"))->value().rawInteger(), 2344);
}

TEST_F(BigKeyset, ASetClosedWhileItCountsStopsTheCount) {
    HeldCount held;
    auto rs = open(QStringLiteral("ID > 0"));
    ASSERT_TRUE(rs->startCount());
    ASSERT_TRUE(held.waitUntilEntered());
    rs->close();  // waits for the counting thread, which must have been told to stop
    EXPECT_TRUE(held.sawCancel);
}

TEST_F(BigKeyset, AWriteWhileACountHoldsTheFileGoesThroughAndTheCountIsRight) {
    auto rs = open(QStringLiteral("ID > 0"));
    {
        HeldCount held;
        ASSERT_TRUE(rs->startCount());
        ASSERT_TRUE(held.waitUntilEntered());
        // Position 10 holds ID 11.
        rs->setAbsolutePosition(10);
        EXPECT_NO_THROW(rs->remove());  // the count gives the file up instead of holding the write
        EXPECT_TRUE(held.sawCancel);
        // A delete by another statement is not blocked either.
        EXPECT_NO_THROW(db->execute(QStringLiteral("DELETE FROM Items WHERE ID = 3000")));
    }
    EXPECT_EQ(countAside(*rs), kRows - 1) << "the row deleted through the set keeps its place";
    rs->moveLast();
    EXPECT_EQ(rs->recordCount(), kRows - 1);
    // ID 3000 is gone, so the last row is 2999.
    EXPECT_EQ(rs->field(QStringLiteral("ID"))->value().rawInteger(), kRows - 1);
    // ID 11 at position 10 keeps its place, so its neighbours stay at 9 and 11.
    EXPECT_EQ(idAt(*rs, 9), 10);
    EXPECT_EQ(idAt(*rs, 11), 12);
}

TEST_F(BigKeyset, UncommittedWritesAreCountedOnTheFilesOwnConnection) {
    auto rs = open();
    auto ws = engine.defaultWorkspace();
    ws->beginTrans();
    // The deletion is uncommitted and so visible only on this connection.
    db->execute(QStringLiteral("DELETE FROM Items WHERE ID > 2990"));
    EXPECT_FALSE(rs->startCount()) << "another connection would not see the deletion";
    rs->moveLast();
    // moveLast reads on the set's own connection and sees the 2990 rows left.
    EXPECT_EQ(rs->recordCount(), 2990);
    ws->rollback();
}

}  // namespace
