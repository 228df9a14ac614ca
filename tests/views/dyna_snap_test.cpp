/*
 * Checks DynaSnapForm against FakeView, which records what the form shows and plays back queued
 * answers for the find dialog and the zoom. Prompter answers feed Move, Sort, Filter and Delete.
 * The ViewsTest fixture supplies the Customers table and its status bar and messages. The tests
 * cover loading and slider scaling, one-row slider steps and the first jump on long sets, Move
 * past either end, find criteria and retries, Memo edits that keep text no box showed, zoom
 * truncation, and failed sorts and filters restoring the old recordset. They also cover add,
 * rejected update, cancel and delete.
 */
#include "views/dyna_snap.h"

#include "engine/conversions.h"
#include "tests/views/fake_field_form_view.h"
#include "tests/views/views_fixture.h"

#include <deque>

namespace veranth::views {
namespace {

// The window as the logic sees it: boxes, the slider and the dialogs' answers.
class FakeView : public testing::FakeFieldFormView<DynaSnapView> {
public:
    // The last scale set by the form; tests read max, smallChange and largeChange from it.
    SliderScale scale;
    int slider = 0;
    QStringList findFields;
    int findShown = 0;
    // Each Find call pops answers in order, so a test queues one answer per dialog it expects the
    // user to fill in.
    std::deque<FindRequest> finds;  // the dialog's answers; Cancel when none are left
    bool unloaded = false;

    void SetSliderScale(const SliderScale& s) override { scale = s; }
    void ShowSliderValue(int v) override { slider = v; }
    void FocusSlider() override {}
    void FillFindFields(const QStringList& names) override { findFields = names; }
    // Counts each time the dialog is shown. Returning a cancelled request once the queue is empty
    // ends Find's retry loop, which is why a miss shows the dialog twice.
    FindRequest ShowFindDialog() override {
        ++findShown;
        if (finds.empty()) {
            FindRequest cancel;
            cancel.cancelled = true;
            return cancel;
        }
        FindRequest r = finds.front();
        finds.pop_front();
        return r;
    }
    void Unload() override { unloaded = true; }
};

// Builds one find-dialog answer; without a type it searches from the first record.
FindRequest Search(const char* field, const char* op, const char* value, FindRequest::Type type = FindRequest::Type::First) {
    FindRequest r;
    r.fieldName = QString::fromUtf8(field);
    r.op = QString::fromUtf8(op);
    r.value = QString::fromUtf8(value);
    r.findType = type;
    return r;
}

class ViewsDynaSnap : public testing::ViewsTest {
protected:
    FakeView view;
    std::unique_ptr<DynaSnapForm> form;

    // Fills Customers with rows before opening, so callers that reuse the fixture must empty the
    // table first. Load must succeed for any test to continue.
    void Open(int rows, engine::RecordsetType type = engine::RecordsetType::Dynaset) {
        FillCustomers(rows);
        form = std::make_unique<DynaSnapForm>(s, OpenCustomers(type), view);
        ASSERT_TRUE(form->Load());
    }
    std::int64_t Position() { return form->Recordset().absolutePosition(); }
    QString StoredNotes(int id) {
        return engine::toDisplayText(StoredValue(QStringLiteral("SELECT Notes FROM Customers WHERE ID = %1").arg(id)));
    }
};

// With 50 rows, the scale runs to 100, two slider units per row, and the first record shows as
// 1/50.
TEST_F(ViewsDynaSnap, LoadShowsTheFirstRecordAndScalesTheSlider) {
    Open(50);
    EXPECT_EQ(form->RowCount(), 50);
    EXPECT_EQ(view.status, QStringLiteral("1/50"));
    EXPECT_EQ(view.boxes.value(1), QStringLiteral("Name1"));
    EXPECT_EQ(view.scale.max, 100);
    EXPECT_EQ(view.scale.smallChange, 2);
    EXPECT_EQ(view.scale.largeChange, 20);
    EXPECT_TRUE(form->Recordset().lockEdits());
    EXPECT_EQ(f.status.PanelText(1), QStringLiteral("Ready"));
}

TEST_F(ViewsDynaSnap, OneStepSliderChangesMoveOneRowOnLongSets) {
    for (int rows : {1000, 40000}) {
        // Open inserts again, so the table is emptied for each size.
        s.database->execute(QStringLiteral("DELETE FROM Customers"));
        Open(rows);
        // The jump moves away from the first record, so the one-unit steps are measured mid-set on
        // both 1000 and 40000 rows.
        form->SliderChanged(form->SliderValue() + 500);  // a jump first
        const std::int64_t start = Position();
        form->SliderChanged(form->SliderValue() + 1);
        EXPECT_EQ(Position(), start + 1) << rows;
        form->SliderChanged(form->SliderValue() + 1);
        EXPECT_EQ(Position(), start + 2) << rows;
        form->SliderChanged(form->SliderValue() - 1);
        EXPECT_EQ(Position(), start + 1) << rows;
        EXPECT_TRUE(f.Messages().isEmpty()) << rows;
    }
}

// On load, the 40000-row set is counted only as far as it has been read. The first jump to the
// scale's middle reads the whole set while letting events run, which shows as more yields. It then
// rescales to 32767 and lands on a row within 100 of row 20000, with the slider near 32767 / 2 =
// 16384.
TEST_F(ViewsDynaSnap, TheFirstJumpOnALongSetCountsItWhileLettingEventsRunAndLandsByTheWholeCount) {
    Open(40000);
    ASSERT_LT(form->RowCount(), 40000);  // only the rows reached so far
    const qint64 yieldsBefore = s.Yield().Count();
    form->SliderChanged(form->Scale().max / 2);
    EXPECT_GT(s.Yield().Count(), yieldsBefore);
    EXPECT_EQ(form->RowCount(), 40000);
    EXPECT_EQ(form->Scale().max, 32767);
    const int id = view.boxes.value(0).toInt();
    EXPECT_NEAR(id, 20000, 100);
    EXPECT_EQ(view.status, QStringLiteral("%1/40000").arg(id));
    EXPECT_NEAR(form->SliderValue(), 16384, 2);
    // Counted once: the next step is one row.
    form->SliderChanged(form->SliderValue() + 1);
    EXPECT_EQ(view.boxes.value(0).toInt(), id + 1);
    EXPECT_TRUE(f.Messages().isEmpty());
}

// The end of the scale maps to the last of 1000 rows, ID 1000, with no error.
TEST_F(ViewsDynaSnap, SliderAtItsEndShowsTheLastRow) {
    Open(1000);
    form->SliderChanged(form->Scale().max);
    EXPECT_EQ(view.boxes.value(0), QStringLiteral("1000"));
    EXPECT_TRUE(f.Messages().isEmpty());
}

// From row 30 of 30, moving 500 stops on row 30, and moving -500 stops on row 1. Moving 4 from row
// 1 reaches row 5.
TEST_F(ViewsDynaSnap, MovePastEitherEndLandsOnTheLastOrFirstRow) {
    Open(30);
    f.prompter.AddAnswer(QStringLiteral("text:500"));
    form->Move();
    EXPECT_EQ(view.boxes.value(0), QStringLiteral("30"));
    EXPECT_EQ(view.status, QStringLiteral("30/30"));
    f.prompter.AddAnswer(QStringLiteral("text:-500"));
    form->Move();
    EXPECT_EQ(view.boxes.value(0), QStringLiteral("1"));
    f.prompter.AddAnswer(QStringLiteral("text:4"));
    form->Move();
    EXPECT_EQ(view.boxes.value(0), QStringLiteral("5"));
    EXPECT_EQ(InputTitles()[0], QStringLiteral("Veranth|Enter number of Rows to Move:\r\n(Use negative value to move backwards)"));
    EXPECT_TRUE(f.Messages().isEmpty());
}

// Names with a space are bracketed. Text values are quoted and any apostrophe is doubled. Currency
// values are written unquoted with no spaces.
TEST_F(ViewsDynaSnap, FindBuildsTheCriteriaByFieldTypeAndMovesToTheMatch) {
    EXPECT_EQ(FindCriteria(QStringLiteral("Last Name"), engine::FieldType::Text, QStringLiteral("Like"), QStringLiteral("A*")),
              QStringLiteral("[Last Name] Like 'A*'"));
    EXPECT_EQ(FindCriteria(QStringLiteral("City"), engine::FieldType::Text, QStringLiteral("Like"), QStringLiteral("A*")),
              QStringLiteral("City Like 'A*'"));
    EXPECT_EQ(FindCriteria(QStringLiteral("Amount"), engine::FieldType::Currency, QStringLiteral(">="), QStringLiteral("5")),
              QStringLiteral("Amount>=5"));
    EXPECT_EQ(FindCriteria(QStringLiteral("Notes"), engine::FieldType::Memo, QStringLiteral("="), QStringLiteral("O'Hara")),
              QStringLiteral("Notes = 'O''Hara'"));

    Open(10);
    view.finds.push_back(Search("Last Name", "Like", "A*"));
    form->Find();
    EXPECT_EQ(view.findFields, (QStringList{"ID", "Last Name", "City", "Amount", "Notes"}));
    EXPECT_EQ(view.boxes.value(1), QStringLiteral("Adams"));
    EXPECT_EQ(view.status, QStringLiteral("2/10"));
    view.finds.push_back(Search("Amount", ">=", "5"));
    form->Find();
    EXPECT_EQ(view.boxes.value(0), QStringLiteral("5"));
    // A name with an apostrophe is searched as one value, not broken out of its quotes.
    view.finds.push_back(Search("City", "=", "x' Or 'a'='a"));
    form->Find();
    EXPECT_TRUE(f.Messages().contains(QStringLiteral("Record Not Found")));
}

// Plus 40 slider units moves off the first of ten rows, so a failed Next search can be seen to
// leave the record where it started.
TEST_F(ViewsDynaSnap, NotFoundSaysSoShowsTheDialogAgainAndCancelKeepsTheStartRecord) {
    Open(10);
    form->SliderChanged(form->SliderValue() + 40);  // somewhere in the middle
    const QString startId = view.boxes.value(0);
    view.finds.push_back(Search("Last Name", "Like", "Z*", FindRequest::Type::Next));
    form->Find();
    EXPECT_EQ(view.findShown, 2);  // again after the miss, then cancelled
    EXPECT_EQ(f.Messages(), QStringList{QStringLiteral("Record Not Found")});
    EXPECT_EQ(view.boxes.value(0), startId);
    EXPECT_EQ(f.status.PanelText(1), QStringLiteral("Ready"));
}

// The box shows only the first 50 characters of the 173-character Memo. Focus, typing and leaving
// the box in that order make the form replace only those 50 characters, so the stored text is the
// new start followed by memo.mid(50).
TEST_F(ViewsDynaSnap, EditingTheStartOfALongMemoKeepsTheRest) {
    FillCustomers(3);
    const QString memo = QString(50, QLatin1Char('a')) + QStringLiteral("-the part no box shows-") + QString(100, QLatin1Char('z'));
    s.database->execute(QStringLiteral("UPDATE Customers SET Notes = '%1' WHERE ID = 1").arg(memo));
    form = std::make_unique<DynaSnapForm>(s, OpenCustomers(), view);
    ASSERT_TRUE(form->Load());
    ASSERT_EQ(view.boxes.value(4), QString(50, QLatin1Char('a')));

    form->Edit();
    form->BoxFocused(4);
    view.boxes[4] = QStringLiteral("Edited start");
    form->BoxEdited(4);
    form->BoxLostFocus(4);
    form->Update();
    EXPECT_TRUE(f.Messages().isEmpty());
    EXPECT_EQ(StoredNotes(1), QStringLiteral("Edited start") + memo.mid(50));

    // Editing another field leaves the Memo alone.
    form->Edit();
    view.boxes[2] = QStringLiteral("Hull");
    form->BoxEdited(2);
    form->BoxLostFocus(2);
    form->Update();
    EXPECT_EQ(StoredNotes(1), QStringLiteral("Edited start") + memo.mid(50));
}

// 3000 entries of ten characters each make a 30000-character Memo. The zoom shows the first 20050
// characters. The answer "NEW" plus characters 10 to 20049 replaces that shown part, and
// characters 20050 onward are kept, so the stored text is "NEW" + memo.mid(10).
TEST_F(ViewsDynaSnap, SavingAZoomOfAVeryLongMemoKeepsWhatTheZoomDidNotShow) {
    FillCustomers(1);
    QString memo;
    for (int i = 0; i < 3000; ++i) memo += QStringLiteral("line %1;").arg(i, 4, 10, QLatin1Char('0'));  // 30000 characters
    auto rs = OpenCustomers();
    rs->edit();
    rs->field(QStringLiteral("Notes"))->setValue(engine::Value(memo));
    rs->update();
    rs->close();
    form = std::make_unique<DynaSnapForm>(s, OpenCustomers(), view);
    ASSERT_TRUE(form->Load());

    // Browsing: the zoom shows 20050 characters and nothing can be saved.
    form->Zoom(4);
    ASSERT_EQ(view.zoomRequests.size(), 1);
    EXPECT_EQ(view.zoomRequests[0].text, memo.left(20050));
    EXPECT_FALSE(view.zoomRequests[0].editable);
    EXPECT_TRUE(view.zoomRequests[0].memo);

    form->Edit();
    view.zooms.push_back(QStringLiteral("NEW") + memo.mid(10, 20040));  // first 10 characters replaced
    form->Zoom(4);
    EXPECT_TRUE(view.zoomRequests[1].editable);
    form->Update();
    EXPECT_TRUE(f.Messages().isEmpty());
    EXPECT_EQ(StoredNotes(1), QStringLiteral("NEW") + memo.mid(10));
}

// City is Text 10, so the 15 zoomed characters are cut to the first ten, with one warning.
TEST_F(ViewsDynaSnap, ZoomedTextLongerThanTheFieldIsCutWithAWarning) {
    Open(2);
    form->Edit();
    view.zooms.push_back(QStringLiteral("ABCDEFGHIJKLMNO"));  // 15 characters into City, Text 10
    form->Zoom(2);
    EXPECT_EQ(view.zoomRequests[0].caption, QStringLiteral("City"));
    EXPECT_FALSE(view.zoomRequests[0].memo);
    EXPECT_EQ(f.Messages(), QStringList{QStringLiteral("Field Length Exceeded, Data Truncated!")});
    EXPECT_EQ(view.boxes.value(2), QStringLiteral("ABCDEFGHIJ"));
    form->Update();
    EXPECT_EQ(engine::toDisplayText(StoredValue(QStringLiteral("SELECT City FROM Customers WHERE ID = 1"))), QStringLiteral("ABCDEFGHIJ"));
    // Other types have no zoom.
    form->Zoom(0);
    EXPECT_EQ(view.zoomRequests.size(), 1);
}

// The failed sort must leave the same recordset object positioned on the same record.
TEST_F(ViewsDynaSnap, BadSortRestoresTheOldRecordsetAndItsPlace) {
    Open(10);
    form->SliderChanged(form->SliderValue() + 30);
    const QString here = view.boxes.value(0);
    const auto before = form->RecordsetPtr();
    f.prompter.AddAnswer(QStringLiteral("text:NoSuchColumn"));
    form->Sort();
    ASSERT_EQ(f.Messages().size(), 1);
    EXPECT_TRUE(f.Messages()[0].startsWith(QStringLiteral("The following Error occurred:")));
    EXPECT_EQ(form->RecordsetPtr(), before);
    EXPECT_EQ(engine::toDisplayText(form->Recordset().field(0)->value()), here);

    // The failed order is not left behind on the old set: a filter after it works.
    f.prompter.AddAnswer(QStringLiteral("text:City = 'Leeds'"));
    // The filter builds a new recordset of 5 rows. Had the bad order been kept, the filter would
    // fail too and add a second message.
    form->Filter();
    EXPECT_EQ(f.Messages().size(), 1);
    EXPECT_NE(form->RecordsetPtr(), before);
    EXPECT_EQ(form->RowCount(), 5);
    EXPECT_EQ(view.status, QStringLiteral("1/5"));
}

// The malformed filter leaves the ten-row set on its first record. The later sort shows the form
// still works.
TEST_F(ViewsDynaSnap, BadFilterRestoresTheOldRecordset) {
    Open(10);
    const auto before = form->RecordsetPtr();
    f.prompter.AddAnswer(QStringLiteral("text:City = = 'x'"));
    form->Filter();
    EXPECT_EQ(f.Messages().size(), 1);
    EXPECT_EQ(form->RecordsetPtr(), before);
    EXPECT_EQ(form->RowCount(), 10);
    EXPECT_EQ(engine::toDisplayText(form->Recordset().field(0)->value()), QStringLiteral("1"));
    // A good sort afterwards takes.
    f.prompter.AddAnswer(QStringLiteral("text:ID DESC"));
    form->Sort();
    EXPECT_EQ(view.boxes.value(0), QStringLiteral("10"));
}

// With a transaction open, the added row counts toward the form's rows and the table. The
// connection is then marked as holding pending changes.
TEST_F(ViewsDynaSnap, AddUpdateCountsTheNewRowAndShowsIt) {
    Open(3);
    s.connection.inTransaction = true;
    form->Add();
    EXPECT_TRUE(form->Adding());
    EXPECT_TRUE(view.changing);
    EXPECT_EQ(view.status, QStringLiteral("Add record"));
    view.boxes[0] = QStringLiteral("77");
    form->BoxFocused(0);
    form->BoxEdited(0);
    // Update without leaving the box: what was typed still goes in.
    form->Update();
    EXPECT_TRUE(f.Messages().isEmpty());
    EXPECT_FALSE(view.changing);
    EXPECT_EQ(form->RowCount(), 4);
    EXPECT_EQ(view.boxes.value(0), QStringLiteral("77"));
    EXPECT_EQ(CountRows(QStringLiteral("Customers")), 4);
    EXPECT_TRUE(s.connection.pendingChanges);
}

TEST_F(ViewsDynaSnap, RejectedUpdateStaysPendingAndCancelReturnsToBrowsing) {
    Open(3);
    form->Edit();
    // ID 2 already exists, so the update is refused with one message and the form stays in edit
    // mode until Cancel.
    view.boxes[0] = QStringLiteral("2");  // the primary key of another row
    form->BoxEdited(0);
    form->BoxLostFocus(0);
    form->Update();
    EXPECT_EQ(f.Messages().size(), 1);
    EXPECT_TRUE(form->Editing());
    EXPECT_TRUE(view.changing);
    form->Cancel();
    EXPECT_FALSE(form->Editing());
    EXPECT_FALSE(view.changing);
    EXPECT_EQ(view.boxes.value(0), QStringLiteral("1"));
}

// Each Delete asks once. "no" keeps all three rows. "yes" removes row 1 and moves to row 2.
TEST_F(ViewsDynaSnap, DeleteAsksThenShowsTheNextRow) {
    Open(3);
    f.prompter.AddAnswer(QStringLiteral("no"));
    form->Delete();
    EXPECT_EQ(CountRows(QStringLiteral("Customers")), 3);
    f.prompter.AddAnswer(QStringLiteral("yes"));
    form->Delete();
    EXPECT_EQ(f.Messages(), (QStringList{"Delete Current Record?", "Delete Current Record?"}));
    EXPECT_EQ(CountRows(QStringLiteral("Customers")), 2);
    EXPECT_EQ(view.boxes.value(0), QStringLiteral("2"));
}

}  // namespace
}  // namespace veranth::views
