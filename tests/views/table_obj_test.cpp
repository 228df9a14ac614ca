/*
 * Drives TableObjForm against a fake view that records its boxes, status text, change state and
 * dialog traffic, then checks what the database holds. Open fills Customers, builds the form on a
 * table-type recordset and loads it on the first index entry. Type reports focus and an edit, so
 * the value reaches the record only at BoxLostFocus or Update. Dialog answers are queued
 * beforehand, either in the fake view or in the fixture's prompter.
 */
#include "views/table_obj_view.h"

#include "engine/conversions.h"
#include "tests/views/fake_field_form_view.h"
#include "tests/views/views_fixture.h"

#include <deque>

namespace veranth::views {
namespace {

// The table view as its logic sees it: boxes, the change state and the dialogs' answers.
class FakeTableView : public testing::FakeFieldFormView<TableObjView> {
public:
    std::deque<SeekRequest> seeks;  // the seek dialog's answers; Cancel when none are left
    int seeksShown = 0;

    // Counts each showing, including showings answered by the empty default, and hands out queued
    // answers in the order they were pushed.
    SeekRequest ShowSeekDialog() override {
        ++seeksShown;
        if (seeks.empty()) return {};
        SeekRequest r = seeks.front();
        seeks.pop_front();
        return r;
    }
};

class ViewsTableObj : public testing::ViewsTest {
protected:
    FakeTableView view;
    std::unique_ptr<TableObjForm> form;

    // A positive count fills Customers first, and zero leaves the table empty. When the table has
    // no index, entries.value(0) is an empty string, and Load must still succeed.
    void Open(int rows, const QString& table = QStringLiteral("Customers")) {
        if (rows > 0) FillCustomers(rows);
        form = std::make_unique<TableObjForm>(s, s.database->openRecordset(table, engine::RecordsetType::Table), view);
        const QStringList entries = form->IndexEntries();
        ASSERT_TRUE(form->Load(entries.value(0)));
    }
    // Types into box i as the window reports it: focus, a change, focus lost.
    void Type(int i, const QString& text) {
        form->BoxFocused(i);
        view.SetFieldText(i, text);
        form->BoxEdited(i);
    }
    // Reads the column back through SQL, so it sees only what was written to the table and not the
    // form's buffered values.
    QString Stored(const QString& column, int id) {
        return engine::toDisplayText(StoredValue(QStringLiteral("SELECT %1 FROM Customers WHERE ID = %2").arg(column).arg(id)));
    }
};

// The first index entry is PrimaryKey, and the status gives position over count.
TEST_F(ViewsTableObj, LoadTakesTheFirstIndexAndShowsTheFirstRowInItsOrder) {
    Open(3);
    EXPECT_EQ(form->Recordset().index(), QStringLiteral("PrimaryKey"));
    EXPECT_EQ(view.boxes.value(1), QStringLiteral("Name1"));
    EXPECT_EQ(view.status, QStringLiteral("1/3"));
    EXPECT_EQ(f.status.PanelText(1), QStringLiteral("Ready"));
}

// BoxLostFocus moves the typed text into the recordset field and clears Changed. Update then
// writes that field, and also box 1, which is still being typed in, to the row with ID 1.
TEST_F(ViewsTableObj, ATypedValueIsWrittenWhenTheBoxLosesTheFocusOrAtUpdate) {
    Open(3);
    form->Edit();
    EXPECT_TRUE(view.changing);
    EXPECT_EQ(view.status, QStringLiteral("Edit record"));
    Type(2, QStringLiteral("Hull"));
    EXPECT_TRUE(form->Changed());
    form->BoxLostFocus(2);
    EXPECT_FALSE(form->Changed());
    EXPECT_EQ(engine::toDisplayText(form->Recordset().field(2)->value()), QStringLiteral("Hull"));
    // The box still focused when Update is pressed belongs to the update too.
    Type(1, QStringLiteral("Baker"));
    form->Update();
    EXPECT_FALSE(view.changing);
    EXPECT_EQ(Stored(QStringLiteral("City"), 1), QStringLiteral("Hull"));
    EXPECT_EQ(Stored(QStringLiteral("[Last Name]"), 1), QStringLiteral("Baker"));
    EXPECT_EQ(view.status, QStringLiteral("1/3"));
}

// An empty string in the Amount box must be stored as NULL, with no message.
TEST_F(ViewsTableObj, AnEmptiedNumberBoxStoresNoValue) {
    Open(2);
    form->Edit();
    Type(3, QString());
    form->Update();
    EXPECT_TRUE(f.Messages().isEmpty()) << f.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(StoredValue(QStringLiteral("SELECT Amount FROM Customers WHERE ID = 1")).isNull());
}

// Zooming box 3 asks the view nothing. On City, outside Edit, the zoom is read-only, so the queued
// answer never reaches the box. In Edit, the 15-character answer is cut to 10 characters,
// ABCDEFGHIJ, and a warning is shown.
TEST_F(ViewsTableObj, ZoomIsEditableOnlyWhileChangingAndCutsTextToTheFieldSize) {
    Open(2);
    form->Zoom(3);
    EXPECT_TRUE(view.zoomRequests.isEmpty()) << "only Text and Memo fields zoom";
    view.zooms.push_back(QStringLiteral("never saved"));
    form->Zoom(2);
    ASSERT_EQ(view.zoomRequests.size(), 1);
    EXPECT_FALSE(view.zoomRequests[0].editable);
    EXPECT_EQ(view.zoomRequests[0].caption, QStringLiteral("City"));
    EXPECT_EQ(view.boxes.value(2), QStringLiteral("York"));

    form->Edit();
    view.zooms.push_back(QStringLiteral("ABCDEFGHIJKLMNO"));
    form->Zoom(2);
    EXPECT_TRUE(view.zoomRequests[1].editable);
    EXPECT_EQ(f.Messages(), QStringList{QStringLiteral("Field Length Exceeded, Data Truncated!")});
    EXPECT_EQ(view.boxes.value(2), QStringLiteral("ABCDEFGHIJ"));
    form->Update();
    EXPECT_EQ(Stored(QStringLiteral("City"), 1), QStringLiteral("ABCDEFGHIJ"));
}

// After Update the count goes from 3 to 4, and the added row (ID 9) shows as 4/4.
TEST_F(ViewsTableObj, AddedRowCountsAndTheLastRowShows) {
    Open(3);
    form->Add();
    EXPECT_EQ(view.status, QStringLiteral("Add record"));
    EXPECT_TRUE(view.boxes.value(1).isEmpty());
    Type(0, QStringLiteral("9"));
    Type(1, QStringLiteral("Zed"));
    form->Update();
    EXPECT_EQ(form->RowCount(), 4);
    EXPECT_EQ(CountRows(QStringLiteral("Customers")), 4);
    EXPECT_EQ(view.boxes.value(1), QStringLiteral("Zed"));
    EXPECT_EQ(view.status, QStringLiteral("4/4"));
}

// Next lands on the row whose Last Name is Adams. Cancel after Add drops the unsaved row. In the
// second part the text has already reached the recordset field through BoxLostFocus, yet Cancel
// must leave the stored row unchanged.
TEST_F(ViewsTableObj, CancelGoesBackToTheRowOrDropsTheNewRowOfAnEmptyTable) {
    Open(3);
    form->Navigate(TableMove::Next);
    form->Add();
    Type(1, QStringLiteral("Dropped"));
    form->Cancel();
    EXPECT_FALSE(view.changing);
    EXPECT_EQ(view.boxes.value(1), QStringLiteral("Adams"));
    EXPECT_EQ(CountRows(QStringLiteral("Customers")), 3);

    form->Edit();
    Type(1, QStringLiteral("Changed"));
    form->BoxLostFocus(1);
    form->Cancel();
    EXPECT_EQ(view.boxes.value(1), QStringLiteral("Adams"));
    EXPECT_EQ(Stored(QStringLiteral("[Last Name]"), 2), QStringLiteral("Adams"));
}

// After Cancel the recordset must leave add mode, so a second Add shows no message and no row is
// ever inserted.
TEST_F(ViewsTableObj, CancelledAddOnAnEmptyTableLeavesItEmpty) {
    Open(0);
    EXPECT_EQ(view.status, QStringLiteral("(BOF)/0"));
    form->Add();
    Type(0, QStringLiteral("1"));
    form->BoxLostFocus(0);
    form->Cancel();
    EXPECT_EQ(form->Recordset().editMode(), engine::EditMode::None);
    form->Add();  // a second Add starts afresh instead of failing on the pending one
    EXPECT_TRUE(f.Messages().isEmpty()) << f.Messages().join(QLatin1Char('|')).toStdString();
    form->Cancel();
    EXPECT_EQ(CountRows(QStringLiteral("Customers")), 0);
}

// Key_Down with true goes to the last of five rows, and Key_Up goes one back, to ID 4. Left is not
// handled. In Edit the keys return false and the zero-based position stays at 3.
TEST_F(ViewsTableObj, KeysMoveOnlyWhileBrowsing) {
    Open(5);
    EXPECT_TRUE(form->Key(Qt::Key_Down, true));
    EXPECT_EQ(view.boxes.value(0), QStringLiteral("5"));
    EXPECT_TRUE(form->Key(Qt::Key_Up, false));
    EXPECT_EQ(view.boxes.value(0), QStringLiteral("4"));
    EXPECT_FALSE(form->Key(Qt::Key_Left, false));
    form->Edit();
    EXPECT_FALSE(form->Key(Qt::Key_Home, false));
    EXPECT_EQ(form->Recordset().absolutePosition(), 3);
}

// The form is rebuilt on a fresh recordset after the insert and loaded with no index, so the
// status gives a row count. Seek must show the engine's own description in a single message and
// keep the row.
TEST_F(ViewsTableObj, SeekOnATableWithoutIndexShowsTheEnginesWordsAndKeepsTheRow) {
    Open(0, QStringLiteral("Plain"));
    s.database->execute(QStringLiteral("INSERT INTO Plain (Code) VALUES (1)"));
    form = std::make_unique<TableObjForm>(s, s.database->openRecordset(QStringLiteral("Plain"), engine::RecordsetType::Table), view);
    ASSERT_TRUE(form->Load(QString()));
    EXPECT_EQ(view.status, QStringLiteral("1 Rows"));
    view.seeks.push_back({QStringLiteral("="), QStringLiteral("1")});
    form->Seek();
    ASSERT_EQ(f.Messages().size(), 1);
    EXPECT_FALSE(f.Messages()[0].startsWith(QStringLiteral("Error"))) << "a plain box with the description";
    EXPECT_EQ(view.boxes.value(0), QStringLiteral("1"));
    EXPECT_EQ(f.status.PanelText(1), QStringLiteral("Ready"));
}

// With a yes answer, deleting the first of three rows leaves the next row, Adams, in view.
TEST_F(ViewsTableObj, DeleteShowsTheNextRowAndCountsOneLess) {
    Open(3);
    f.prompter.AddAnswer(QStringLiteral("yes"));
    form->Delete();
    EXPECT_EQ(form->RowCount(), 2);
    EXPECT_EQ(view.boxes.value(1), QStringLiteral("Adams"));
    EXPECT_EQ(CountRows(QStringLiteral("Customers")), 2);
}

// The answered filter text is appended to a select over Customers, and the result is opened as a
// new recordset window.
TEST_F(ViewsTableObj, FilterOpensItsRowsInAFieldFormView) {
    Open(3);
    f.prompter.AddAnswer(QStringLiteral("text:ID > 1"));
    form->Filter();
    EXPECT_EQ(f.windows.calls, QStringList{QStringLiteral("ShowRecordsetWindow:select * from Customers where ID > 1")});
}

}  // namespace
}  // namespace veranth::views
