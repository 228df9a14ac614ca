/*
 * Tests LazyGridModel, a table model that reads an engine recordset in blocks, and BoundGrid, a
 * view that follows a DataControl. The model tests call SetRecordset, then ask for cells, and then
 * drive loading with FetchAll or Pump. They check placeholder cells, the row count as it grows,
 * how blocks are released, how deleted rows are mapped, and edits that wait for a commit. The
 * BoundGrid tests show a real grid, move its current index or send keys and mouse clicks. They
 * check that the control's recordset position, its Validate signal and the stored rows follow. In
 * the fixture's People rows, row i holds ID i+1 and Name "Person i+1", as the assertions rely on.
 */
#include "tests/views/grid_fixture.h"

#include "views/bound_grid.h"
#include "views/lazy_grid_model.h"

#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

namespace veranth::views {
namespace {

using testing::GridFixture;

// No block has been read yet, so a cell reports kPlaceholderRole and has no display value.
// FetchAll reads the block, so row 4 then shows "Person 5". The Boolean column 2 shows "True" and
// the Memo column 4 shows empty text.
TEST(LazyGridModel, CellsArePlaceholdersUntilTheirBlockIsRead) {
    GridFixture f(10);
    LazyGridModel model;
    model.SetRecordset(f.Open());
    // Ten rows are counted at once, so RowCountText has no trailing '+', unlike the 30000-row sets
    // below.
    EXPECT_TRUE(model.CountComplete());
    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_EQ(model.RowCountText(), "10");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Name");
    EXPECT_TRUE(model.data(model.index(4, 1), LazyGridModel::kPlaceholderRole).toBool());
    EXPECT_FALSE(model.data(model.index(4, 1)).isValid());
    model.FetchAll();
    EXPECT_FALSE(model.data(model.index(4, 1), LazyGridModel::kPlaceholderRole).toBool());
    EXPECT_EQ(model.data(model.index(4, 1)).toString(), "Person 5");
    EXPECT_EQ(model.data(model.index(3, 2)).toString(), "True");
    EXPECT_EQ(model.data(model.index(3, 4)).toString(), "");
}

// However the model reads its rows, the caller's recordset must stay where the caller left it,
// here at position 6. This must hold after both a single cell read and a full FetchAll.
TEST(LazyGridModel, ReadingRowsLeavesTheOwnersCurrentRowAlone) {
    GridFixture f(10);
    auto rs = f.Open();
    rs->move(6);
    LazyGridModel model;
    model.SetRecordset(rs);
    model.data(model.index(0, 0));
    model.FetchAll();
    EXPECT_EQ(rs->absolutePosition(), 6);
}

// A 30000-row set is not counted up front for any of the three types. Every CountChanged must
// report a known count no smaller than the previous one. At least one report must be incomplete
// before FetchAll reaches the last row.
TEST(LazyGridModel, TheKnownCountGrowsUntilTheLastRowIsReached) {
    for (auto type : {engine::RecordsetType::Table, engine::RecordsetType::Dynaset, engine::RecordsetType::Snapshot}) {
        GridFixture f(30000);
        LazyGridModel model;
        qint64 lastKnown = 0;
        bool sawIncomplete = false;
        QObject::connect(&model, &LazyGridModel::CountChanged, [&](qint64 known, bool complete) {
            EXPECT_GE(known, lastKnown);
            lastKnown = known;
            sawIncomplete = sawIncomplete || !complete;
        });
        model.SetRecordset(f.Open(type));
        EXPECT_FALSE(model.CountComplete()) << static_cast<int>(type);
        EXPECT_LT(model.rowCount(), 30000);
        // While the count is partial, the text ends in '+', for example "2000+".
        EXPECT_TRUE(model.RowCountText().endsWith('+'));
        model.FetchAll();
        EXPECT_TRUE(model.CountComplete());
        EXPECT_TRUE(sawIncomplete);
        EXPECT_EQ(model.rowCount(), 30000);
        EXPECT_EQ(model.RowCountText(), "30000");
        EXPECT_EQ(model.TextAt(29999, 0), "30000");
    }
}

// RequestCount is made with background counting off. A set with only committed rows must then
// reach its full count in exactly one CountChanged. Inside a transaction that deleted IDs 29991 to
// 30000, it must instead take several steps and end at 29990 rows.
TEST(LazyGridModel, AJumpToTheEndTakesTheSetsOwnCountUnlessItHasUncommittedWrites) {
    for (bool inTransaction : {false, true}) {
        GridFixture f(30000);
        if (inTransaction) {
            f.engine.defaultWorkspace()->beginTrans();
            f.db->execute(QStringLiteral("DELETE FROM People WHERE ID > 29990"));
        }
        const int rows = inTransaction ? 29990 : 30000;
        LazyGridModel model;
        model.SetCountInBackground(false);
        auto rs = f.Open();
        model.SetRecordset(rs);
        ASSERT_FALSE(model.CountComplete());
        int steps = 0;
        QObject::connect(&model, &LazyGridModel::CountChanged, [&] { ++steps; });
        model.RequestCount();
        model.FetchAll();
        EXPECT_TRUE(model.CountComplete());
        EXPECT_EQ(model.rowCount(), rows) << inTransaction;
        EXPECT_EQ(rs->recordCount(), rows) << "the end has been reached";
        // Counted aside, the grid spans the set in one step; otherwise it is walked, and another
        // connection would not have seen the uncommitted deletion.
        if (inTransaction) EXPECT_GT(steps, 1);
        else EXPECT_EQ(steps, 1);

        // Jumping straight to row 15000 lands on a block that has never been read, so the cell is
        // a placeholder until the next FetchAll.
        model.SetVisibleRows(15000, 15040);
        EXPECT_TRUE(model.data(model.index(15000, 1), LazyGridModel::kPlaceholderRole).toBool());
        model.FetchAll();
        EXPECT_EQ(model.data(model.index(15000, 1)).toString(), "Person 15001");
        // The last row's ID equals the row count: 29990 after the rolled-back deletion and 30000
        // without it.
        EXPECT_EQ(model.TextAt(rows - 1, 0), QString::number(rows));
        if (inTransaction) f.engine.defaultWorkspace()->rollback();
    }
}

// The test scrolls the whole 30000 rows forty at a time and reads one cell per page. The cache
// must then hold at most kMaxBlocks blocks, keep the block of the last page, and have released row
// 0's block.
TEST(LazyGridModel, BlocksFarFromTheVisibleRowsAreReleased) {
    GridFixture f(30000);
    LazyGridModel model;
    model.SetRecordset(f.Open());
    model.FetchAll();
    for (int first = 0; first < 30000; first += 40) {
        model.SetVisibleRows(first, first + 39);
        model.data(model.index(first, 1));
        // Each page is pumped before the next page becomes visible.
        model.Pump();
    }
    EXPECT_LE(model.CachedBlocks(), LazyGridModel::kMaxBlocks);
    EXPECT_TRUE(model.IsFetched(29990));
    EXPECT_FALSE(model.IsFetched(0));
}

// A request for row 10 made while rows 4000–4040 are visible must be dropped. A request still
// waiting for row 4100 must not survive the switch to a new recordset. After the switch, nothing
// of the new set has been asked for, so FetchAll caches no blocks.
TEST(LazyGridModel, RequestsScrolledPastAreDroppedAndAReplacedRecordsetForgetsItsBlocks) {
    GridFixture f(5000);
    LazyGridModel model;
    model.SetRecordset(f.Open());
    model.FetchAll();
    model.SetVisibleRows(4000, 4040);
    model.data(model.index(10, 1));  // asked for, then scrolled away from
    model.data(model.index(4000, 1));
    model.FetchAll();
    EXPECT_FALSE(model.IsFetched(10));
    EXPECT_TRUE(model.IsFetched(4000));

    model.data(model.index(4100, 1));  // waiting when the recordset is replaced
    model.SetRecordset(f.Open(engine::RecordsetType::Dynaset, QStringLiteral("SELECT ID, Name FROM People WHERE ID > 4990")));
    model.FetchAll();
    EXPECT_EQ(model.CachedBlocks(), 0);
    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.TextAt(0, 1), "Person 4991");
}

// RowRemoved hides positions without moving the recordset. After removing 1 and 3 of five rows,
// rows 0, 1 and 2 map to positions 0, 2 and 4, so row 2 shows "Person 5".
TEST(LazyGridModel, RowsDeletedThroughTheGridAreSkipped) {
    GridFixture f(5);
    LazyGridModel model;
    model.SetRecordset(f.Open());
    model.RowRemoved(1);
    model.RowRemoved(3);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.PositionOfRow(0), 0);
    EXPECT_EQ(model.PositionOfRow(1), 2);
    EXPECT_EQ(model.PositionOfRow(2), 4);
    EXPECT_EQ(model.RowOfPosition(4), 2);
    EXPECT_EQ(model.TextAt(2, 1), "Person 5");
}

// setData keeps a row's new value in the model until CommitPendingEdit or DiscardPendingEdit. Only
// one row may wait at a time.
TEST(LazyGridModel, EditsWaitForCommitOrDiscard) {
    GridFixture f(3);
    LazyGridModel model;
    model.SetRecordset(f.Open());
    model.FetchAll();
    EXPECT_TRUE(model.setData(model.index(1, 1), QStringLiteral("Edited")));
    EXPECT_FALSE(model.setData(model.index(2, 1), QStringLiteral("Other"))) << "one row waits at a time";
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "Edited");
    // StoredName takes an ID, and row 1 holds ID 2. The store still has the old name while the
    // edit waits.
    EXPECT_EQ(f.StoredName(2), "Person 2");
    model.DiscardPendingEdit();
    EXPECT_EQ(model.TextAt(1, 1), "Person 2");

    model.setData(model.index(1, 1), QStringLiteral("Edited"));
    model.CommitPendingEdit();
    EXPECT_FALSE(model.HasPendingEdit());
    EXPECT_EQ(f.StoredName(2), "Edited");
    EXPECT_EQ(model.TextAt(1, 1), "Edited");

    // Name holds at most twenty characters (the data form's box has maxLength 20), so the engine
    // refuses this commit.
    model.setData(model.index(0, 1), QStringLiteral("A name far too long for twenty"));
    EXPECT_THROW(model.CommitPendingEdit(), engine::EngineError);
    EXPECT_TRUE(model.HasPendingEdit()) << "a refused edit stays for correcting";
}

// Name (column 1) is editable, the binary column 3 is not, and nothing is editable once the
// recordset is a Snapshot.
TEST(LazyGridModel, SnapshotsAndBinaryColumnsAreNotEditable) {
    GridFixture f(2);
    LazyGridModel model;
    model.SetRecordset(f.Open());
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 3)) & Qt::ItemIsEditable);
    model.SetRecordset(f.Open(engine::RecordsetType::Snapshot));
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
}

// A grid bound to a data control over People.
struct BoundTable : GridFixture {
    // The grid is bound before the control gets its recordset, and it is shown at a fixed size so
    // the header sections have positions for clicks. Every Validate is recorded as "action save"
    // or "action -". The handler clears the save flag when dropChanges is set.
    explicit BoundTable(int rows = 5) : GridFixture(rows) {
        grid.SetDataSource(&control);
        control.SetRecordset(Open());
        grid.resize(500, 300);
        grid.show();
        QObject::connect(&control, &DataControl::Validate, [this](int action, bool* save) {
            validations << QStringLiteral("%1 %2").arg(action).arg(*save ? "save" : "-");
            if (dropChanges) *save = false;
        });
    }
    // This member is declared before grid, and both exist before the constructor body binds one to
    // the other.
    DataControl control{session};
    BoundGrid grid;
    QStringList validations;
    bool dropChanges = false;
};

// Picking row 3 moves the control's recordset to position 3. It raises a single Validate whose
// save flag is clear, since nothing was edited. MoveFirst on the control brings the grid's current
// row back to 0.
TEST(BoundGrid, PickingARowMovesTheDataControl) {
    BoundTable t;
    t.grid.setCurrentIndex(t.grid.Model()->index(3, 1));
    EXPECT_EQ(t.control.Recordset()->absolutePosition(), 3);
    EXPECT_EQ(t.validations, QStringList({"9 -"}));
    EXPECT_EQ(t.grid.ColumnText(1), "Person 4");
    t.control.MoveFirst();
    EXPECT_EQ(t.grid.CurrentRow(), 0);
}

// The edit typed into row 1 is settled when row 2 is picked. Validate then reports save. If the
// handler clears the flag, both the store and the model keep "Person 2".
TEST(BoundGrid, AnEditedRowIsSavedOrDroppedWhenLeft) {
    for (bool drop : {false, true}) {
        BoundTable t;
        t.dropChanges = drop;
        t.grid.setCurrentIndex(t.grid.Model()->index(1, 1));
        t.grid.Model()->setData(t.grid.Model()->index(1, 1), QStringLiteral("Typed"));
        t.validations.clear();
        t.grid.setCurrentIndex(t.grid.Model()->index(2, 1));
        EXPECT_EQ(t.validations, QStringList({"9 save"}));
        EXPECT_EQ(t.StoredName(2), drop ? "Person 2" : "Typed");
        EXPECT_EQ(t.grid.Model()->TextAt(1, 1), drop ? "Person 2" : "Typed");
    }
}

TEST(BoundGrid, DeleteKeyAsksFirstAndRemovesTheRow) {
    struct Case {
        int row;
        bool cancel;
        int expectRows, expectCurrent;
        QString currentName;
    };
    // Cancelling keeps all five rows on "Person 3". Deleting row 2 shows the next row, "Person 4",
    // at the same index. Deleting the last row (4) moves to the new last row, 3, which also holds
    // "Person 4".
    for (const Case& c : {Case{2, true, 5, 2, "Person 3"}, Case{2, false, 4, 2, "Person 4"}, Case{4, false, 4, 3, "Person 4"}}) {
        BoundTable t;
        QObject::connect(&t.grid, &BoundGrid::BeforeDelete, [&](bool* cancel) { *cancel = c.cancel; });
        t.grid.setFocus();
        t.grid.setCurrentIndex(t.grid.Model()->index(c.row, 0));
        QTest::keyClick(&t.grid, Qt::Key_Delete);
        EXPECT_EQ(t.grid.Model()->rowCount(), c.expectRows) << c.row << c.cancel;
        EXPECT_EQ(t.StoredCount(), c.expectRows);
        EXPECT_EQ(t.grid.CurrentRow(), c.expectCurrent);
        EXPECT_EQ(t.grid.ColumnText(1), c.currentName);
        // The control's own field 1 must agree with the grid's current row after each case.
        EXPECT_EQ(t.control.Recordset()->field(1)->value().rawString(), c.currentName);
    }
}

// A shift-click on a header is a press and a release, so MouseEvent fires twice, with the
// modifier, before HeadClick reports column 1.
TEST(BoundGrid, HeaderClicksAreReportedAfterTheMouseEventWithItsKeys) {
    BoundTable t;
    QStringList seen;
    QObject::connect(&t.grid, &BoundGrid::MouseEvent, [&](Qt::MouseButton, Qt::KeyboardModifiers m) {
        seen << ((m & Qt::ShiftModifier) ? "mouse shift" : "mouse");
    });
    QObject::connect(&t.grid, &BoundGrid::HeadClick, [&](int column) { seen << QStringLiteral("head %1").arg(column); });
    QHeaderView* header = t.grid.horizontalHeader();
    // The click lands 5 pixels into section 1, at half the header's height.
    const QPoint at(header->sectionViewportPosition(1) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ShiftModifier, at);
    EXPECT_EQ(seen, QStringList({"mouse shift", "mouse shift", "head 1"}));
}

TEST(BoundGrid, CtrlEndWaitsForTheCountThenShowsTheLastRow) {
    BoundTable t(30000);
    t.grid.Model()->SetCountInBackground(false);
    // The recordset is set again after counting is made synchronous, so the new set is counted
    // under that setting.
    t.control.SetRecordset(t.Open());
    EXPECT_FALSE(t.grid.Model()->CountComplete());
    t.grid.setFocus();
    // The count is not complete when Ctrl+End arrives, so the grid can only reach row 29999 once
    // FetchAll finishes the count.
    QTest::keyClick(&t.grid, Qt::Key_End, Qt::ControlModifier);
    t.grid.Model()->FetchAll();
    EXPECT_EQ(t.grid.CurrentRow(), 29999);
    EXPECT_EQ(t.control.Recordset()->absolutePosition(), 29999);
}

}  // namespace
}  // namespace veranth::views
