/*
 * Tests the two recordset windows and the factory that makes them. FrmDataControl shows one record
 * with a control per field type and settles changes as it moves, adds and deletes. FrmDataGrid
 * shows a BoundGrid and sorts, filters, refreshes and deletes rows. CreateRecordsetWindow chooses
 * a window from a request's kind. Questions and input boxes are answered from the fixture
 * prompter's queue ("yes", "no", "cancel", or "text:" followed by input), and Messages lists every
 * prompt shown. Find, Click, TypeInto and OnNextDialog locate and drive widgets by their object
 * names.
 */
#include "tests/views/grid_fixture.h"
#include "tests/views/work_area.h"

#include "views/bound_grid.h"
#include "views/data_control.h"
#include "views/data_control_window.h"
#include "views/data_ctl_prop_window.h"
#include "views/data_grid_window.h"
#include "views/lazy_grid_model.h"
#include "views/memo_box.h"
#include "views/form_frame.h"
#include "views/view_window_factory.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace veranth::views {
namespace {

using testing::GridFixture;

// A missing child fails the test with its name, and the null pointer is still returned.
template <class T>
T* Find(QWidget* window, const QString& name) {
    T* w = window->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

void Click(QWidget* window, const char* name) { Find<QPushButton>(window, QLatin1String(name))->click(); }

// Selecting first makes the typed keys replace the box's text, so the text changes through real
// key events.
void TypeInto(QLineEdit* box, const QString& text) {
    box->selectAll();
    QTest::keyClicks(box, text);
}

// Runs `action` on the modal dialog that the next exec() opens.
void OnNextDialog(std::function<void(QWidget*)> action) {
    QTimer::singleShot(0, [action] {
        if (QWidget* dialog = QApplication::activeModalWidget()) action(dialog);
    });
}

// An empty set that can be updated opens straight into adding a record: the caption reads "New
// Record", EditMode reports 2, and only the cancel-add button is shown.
TEST(FrmDataControl, AnEmptyUpdatableTableStartsAdding) {
    GridFixture f(0);
    FrmDataControl w(f.session, f.Open());
    ASSERT_TRUE(w.Loaded());
    EXPECT_EQ(w.DatDataCtl()->Caption(), "New Record");
    EXPECT_EQ(w.DatDataCtl()->EditMode(), 2);
    EXPECT_FALSE(Find<QPushButton>(&w, "cmdCancelAdd")->isHidden());
    EXPECT_TRUE(Find<QPushButton>(&w, "cmdAdd")->isHidden());
}

// Each field gets a control for its type. Name gets a 20-character line box, Active a check box,
// the binary column a picture, and the Memo a MemoBox. Labels carry a trailing colon, and the
// caption shows position/count.
TEST(FrmDataControl, EachFieldGetsTheControlOfItsType) {
    GridFixture f(2);
    FrmDataControl w(f.session, f.Open());
    EXPECT_EQ(Find<QLineEdit>(&w, "txtFieldData(1)")->maxLength(), 20);
    EXPECT_EQ(Find<QLineEdit>(&w, "txtFieldData(1)")->text(), "Person 1");
    EXPECT_NE(w.findChild<QCheckBox*>("chkFieldData(2)"), nullptr);
    EXPECT_NE(w.findChild<BoundPicture*>("picFieldData(3)"), nullptr);
    EXPECT_NE(w.findChild<MemoBox*>("txtFieldData(4)"), nullptr) << "a Memo is edited in a multi-line box";
    EXPECT_EQ(Find<QLabel>(&w, "lblFieldName(2)")->text(), "Active:");
    EXPECT_EQ(w.DatDataCtl()->Caption(), "1/2");

    // OLE boxes for binary fields once chosen in the properties and refreshed.
    OnNextDialog([](QWidget* dialog) {
        EXPECT_EQ(dialog->objectName(), "frmDataCtlProp");
        dialog->findChild<QRadioButton*>("optOLECtl")->click();
        dialog->findChild<QPushButton*>("cmdRefresh")->click();
    });
    // A right-button release on the data control opens its properties dialog. There, the OLE
    // option is chosen and applied with Refresh.
    QTest::mouseRelease(w.DatDataCtl(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(w.DatDataCtl()->Tag(), "OLE");
    EXPECT_NE(w.findChild<BoundOle*>("oleFieldData(3)"), nullptr);
    // The replaced picture box is only gone once deferred deletions are delivered. The field
    // values are read back into the new controls.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.findChild<BoundPicture*>("picFieldData(3)"), nullptr);
    EXPECT_EQ(Find<QLineEdit>(&w, "txtFieldData(1)")->text(), "Person 1");
}

// Typing a change and then moving asks "Commit Changes?". A "no" leaves "Person 1" stored and a
// "yes" stores "Renamed". Either way the form moves on to "Person 2".
TEST(FrmDataControl, MovingWithChangesAsksAndNoDiscardsThem) {
    struct Case {
        const char* answer;
        QString stored;
    };
    for (const Case& c : {Case{"no", "Person 1"}, Case{"yes", "Renamed"}}) {
        GridFixture f(3);
        FrmDataControl w(f.session, f.Open());
        TypeInto(Find<QLineEdit>(&w, "txtFieldData(1)"), QStringLiteral("Renamed"));
        f.prompter.AddAnswer(QLatin1String(c.answer));
        // cmdMoveNext belongs to the data control, so it is looked up there and cast to a button.
        static_cast<QAbstractButton*>(Find<QWidget>(w.DatDataCtl(), "cmdMoveNext"))->click();
        EXPECT_EQ(f.Messages(), QStringList({"Commit Changes?"}));
        EXPECT_EQ(f.StoredName(1), c.stored) << c.answer;
        EXPECT_EQ(Find<QLineEdit>(&w, "txtFieldData(1)")->text(), "Person 2");
    }
}

// Leaving a new record asks "Save New Record?". The store ends with 3 rows after "no" and 4 after
// "yes".
TEST(FrmDataControl, MovingAwayFromANewRecordAsksToSaveIt) {
    struct Case {
        const char* answer;
        qint64 rows;
    };
    for (const Case& c : {Case{"no", 3}, Case{"yes", 4}}) {
        GridFixture f(3);
        FrmDataControl w(f.session, f.Open());
        Click(&w, "cmdAdd");
        EXPECT_EQ(w.DatDataCtl()->Caption(), "New Record");
        TypeInto(Find<QLineEdit>(&w, "txtFieldData(0)"), QStringLiteral("7"));
        TypeInto(Find<QLineEdit>(&w, "txtFieldData(1)"), QStringLiteral("Seventh"));
        f.prompter.AddAnswer(QLatin1String(c.answer));
        w.DatDataCtl()->MoveFirst();
        EXPECT_EQ(f.Messages(), QStringList({"Save New Record?"}));
        EXPECT_EQ(f.StoredCount(), c.rows) << c.answer;
        EXPECT_EQ(Find<QLineEdit>(&w, "txtFieldData(1)")->text(), "Person 1");
    }
}

// Two moves reach the last row. Deleting it shows the new last row, "Person 2". One move reaches
// the middle row, and deleting it shows the next row, "Person 3".
TEST(FrmDataControl, DeletingTheLastRowShowsTheNewLastAndAMiddleRowTheNextOne) {
    struct Case {
        int moves;
        QString shown;
    };
    for (const Case& c : {Case{2, "Person 2"}, Case{1, "Person 3"}}) {
        GridFixture f(3);
        FrmDataControl w(f.session, f.Open());
        for (int i = 0; i < c.moves; ++i) w.DatDataCtl()->MoveNext();
        f.prompter.AddAnswer(QStringLiteral("yes"));
        Click(&w, "cmdDelete");
        EXPECT_EQ(f.Messages(), QStringList({"Delete Current Record?"}));
        EXPECT_EQ(f.StoredCount(), 2);
        EXPECT_EQ(Find<QLineEdit>(&w, "txtFieldData(1)")->text(), c.shown) << c.moves;
    }
}

TEST(FrmDataControl, AParameterizedQueryRefusesTheProperties) {
    GridFixture f(2);
    // The true argument marks the query parameterized, as MbIsParameterized shows in the factory
    // test.
    FrmDataControl w(f.session, f.Open(), true);
    bool dialogOpened = false;
    OnNextDialog([&](QWidget* dialog) {
        dialogOpened = true;
        dialog->close();
    });
    QTest::mouseRelease(w.DatDataCtl(), Qt::RightButton, {}, QPoint(5, 5));
    Click(&w, "cmdRefresh");
    // Pending events are processed so a dialog shot would have run. It finds no modal widget,
    // because both the right-click and Refresh answer with the message instead.
    QApplication::processEvents();
    EXPECT_FALSE(dialogOpened);
    EXPECT_EQ(f.Messages(), QStringList({"Function not available for paramaterized query!",
                                         "Function not available for paramaterized query!"}));
}

// A Snapshot's caption is marked not updatable, and every button that writes is disabled.
TEST(FrmDataControl, ASnapshotIsNotUpdatable) {
    GridFixture f(2);
    FrmDataControl w(f.session, f.Open(engine::RecordsetType::Snapshot));
    EXPECT_EQ(w.DatDataCtl()->Caption(), "1/2  [Not Updatable]");
    for (const char* name : {"cmdAdd", "cmdCancelAdd", "cmdUpdate", "cmdDelete"})
        EXPECT_FALSE(Find<QPushButton>(&w, QLatin1String(name))->isEnabled()) << name;
}

TEST(FrmDataControl, ATableWithoutIndexesShowsItsRowCount) {
    GridFixture f(3, false);
    FrmDataControl w(f.session, f.Open(engine::RecordsetType::Table));
    EXPECT_EQ(w.DatDataCtl()->Caption(), "3 Rows");
}

// On a Table, Find takes a key value and seeks it. A failed seek for 9 leaves the row where it
// was. On a dynaset, Find takes a criteria expression instead.
TEST(FrmDataControl, FindSeeksOnATableAndSearchesElsewhere) {
    GridFixture f(5);
    FrmDataControl table(f.session, f.Open(engine::RecordsetType::Table));
    f.prompter.AddAnswer(QStringLiteral("text:4"));
    Click(&table, "cmdFind");
    EXPECT_EQ(Find<QLineEdit>(&table, "txtFieldData(1)")->text(), "Person 4");
    f.prompter.AddAnswer(QStringLiteral("text:9"));
    Click(&table, "cmdFind");
    EXPECT_EQ(Find<QLineEdit>(&table, "txtFieldData(1)")->text(), "Person 4") << "nothing found: the row stays";

    FrmDataControl dynaset(f.session, f.Open());
    f.prompter.AddAnswer(QStringLiteral("text:Name = 'Person 3'"));
    Click(&dynaset, "cmdFind");
    EXPECT_EQ(Find<QLineEdit>(&dynaset, "txtFieldData(1)")->text(), "Person 3");
}

// ---- frmDataGrid ----------------------------------------------------------------------------

struct GridWindow : GridFixture {
    // The fixture base is built first, so the window can take its session and a freshly opened
    // recordset in the initializer.
    explicit GridWindow(engine::RecordsetType type = engine::RecordsetType::Dynaset, int rows = 12)
        : GridFixture(rows), window(session, Open(type)) {
        window.show();
    }
    LazyGridModel* Model() { return window.GrdDataGrid()->Model(); }
    // The click lands 5 pixels into the column's section, at half the header's height, with any
    // given modifiers.
    void ClickHeader(int column, Qt::KeyboardModifiers keys = {}) {
        QHeaderView* header = window.GrdDataGrid()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, keys,
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
    FrmDataGrid window;
};

// Names sort as text, so ascending puts "Person 10" right after "Person 1". A shift-click sorts
// descending, putting "Person 9" first.
TEST(FrmDataGrid, HeaderClicksSortAscendingOrWithShiftDescendingButNotOnMemo) {
    GridWindow g;
    EXPECT_EQ(g.window.DatDataCtl()->Caption(), "Right Click for Data Control Properties");
    g.ClickHeader(1);
    EXPECT_EQ(g.Model()->TextAt(1, 1), "Person 10");
    g.ClickHeader(1, Qt::ShiftModifier);
    EXPECT_EQ(g.Model()->TextAt(0, 1), "Person 9");
    g.ClickHeader(1);
    EXPECT_EQ(g.Model()->TextAt(0, 1), "Person 1") << "the key is forgotten after a descending sort";
    const auto before = g.window.MrsFormRecordset();
    g.ClickHeader(4);
    EXPECT_EQ(g.window.MrsFormRecordset(), before) << "a Memo header sorts nothing";
    EXPECT_TRUE(g.Messages().isEmpty());
}

// On a Table, Sort and Filter each show a refusal and beep. The header click replaces nothing and
// adds no message.
TEST(FrmDataGrid, ATableRecordsetRefusesSortAndFilter) {
    GridWindow g(engine::RecordsetType::Table);
    Click(&g.window, "cmdSort");
    Click(&g.window, "cmdFilter");
    const auto before = g.window.MrsFormRecordset();
    g.ClickHeader(1);
    EXPECT_EQ(g.window.MrsFormRecordset(), before);
    EXPECT_EQ(g.Messages(), QStringList({"You Cannot Sort a Table Recordset!", "You Cannot Filter a Table Recordset!"}));
    int beeps = 0;
    for (const auto& r : g.prompter.Records()) beeps += r.kind == platform::PromptRecord::Kind::Beep;
    EXPECT_EQ(beeps, 2);
}

// A filter the engine rejects shows a message starting with "Error:" and keeps the old recordset
// open with its 12 rows. "ID > 10" then leaves IDs 11 and 12.
TEST(FrmDataGrid, ARejectedFilterKeepsTheOldRecordset) {
    GridWindow g;
    const auto before = g.window.MrsFormRecordset();
    g.prompter.AddAnswer(QStringLiteral("text:NoSuchField = 1"));
    Click(&g.window, "cmdFilter");
    ASSERT_EQ(g.Messages().size(), 1);
    EXPECT_TRUE(g.Messages()[0].startsWith("Error:")) << g.Messages()[0].toStdString();
    EXPECT_EQ(g.window.MrsFormRecordset(), before);
    EXPECT_TRUE(before->isOpen());
    EXPECT_EQ(g.Model()->rowCount(), 12);

    g.prompter.AddAnswer(QStringLiteral("text:ID > 10"));
    Click(&g.window, "cmdFilter");
    EXPECT_EQ(g.Model()->rowCount(), 2);
    EXPECT_EQ(g.Model()->TextAt(0, 1), "Person 11");
}

// Each Delete key asks "Delete Current Row?". Only the "yes" removes row 1, leaving "Person 3" as
// the current row.
TEST(FrmDataGrid, DeletingARowAsksFirst) {
    GridWindow g(engine::RecordsetType::Dynaset, 3);
    g.window.GrdDataGrid()->setFocus();
    g.window.GrdDataGrid()->setCurrentIndex(g.Model()->index(1, 0));
    g.prompter.AddAnswer(QStringLiteral("no"));
    QTest::keyClick(g.window.GrdDataGrid(), Qt::Key_Delete);
    EXPECT_EQ(g.StoredCount(), 3);
    g.prompter.AddAnswer(QStringLiteral("yes"));
    QTest::keyClick(g.window.GrdDataGrid(), Qt::Key_Delete);
    EXPECT_EQ(g.StoredCount(), 2);
    EXPECT_EQ(g.Messages(), QStringList({"Delete Current Row?", "Delete Current Row?"}));
    EXPECT_EQ(g.window.GrdDataGrid()->ColumnText(1), "Person 3");
}

// The grid asks "Commit changes?", with a lower-case c. After "no", both the store and the model
// go back to "Person 1".
TEST(FrmDataGrid, AChangedRowAsksToCommitWhenLeft) {
    GridWindow g(engine::RecordsetType::Dynaset, 3);
    auto* grid = g.window.GrdDataGrid();
    grid->setCurrentIndex(g.Model()->index(0, 1));
    g.Model()->setData(g.Model()->index(0, 1), QStringLiteral("Typed"));
    g.prompter.AddAnswer(QStringLiteral("no"));
    grid->setCurrentIndex(g.Model()->index(2, 1));
    EXPECT_EQ(g.Messages(), QStringList({"Commit changes?"}));
    EXPECT_EQ(g.StoredName(1), "Person 1");
    EXPECT_EQ(g.Model()->TextAt(0, 1), "Person 1");
}

// Sort, Filter, a header click, Refresh and the properties' refresh replace the rows: an edit in
// progress is settled first with the commit question, and a cancelled request leaves it as it was.
TEST(FrmDataGrid, AnEditInProgressIsSettledBeforeTheRowsAreReplaced) {
    struct Case {
        const char* what;
        QStringList answers;
        std::function<void(GridWindow&)> act;
        bool asked;          // "Commit changes?"
        QString stored;      // the edited row's Name afterwards
        bool typing = false;  // the cell's editor is still open when the request comes
    };
    // click builds an action that presses one of the window's buttons. properties builds one that
    // right-clicks the data control and presses a button in the properties dialog.
    const auto click = [](const char* name) { return [name](GridWindow& g) { Click(&g.window, name); }; };
    const auto properties = [](const char* button) {
        return [button](GridWindow& g) {
            OnNextDialog([button](QWidget* dialog) { dialog->findChild<QPushButton*>(QLatin1String(button))->click(); });
            QTest::mouseRelease(g.window.DatDataCtl(), Qt::RightButton, {}, QPoint(5, 5));
        };
    };
    // A filter or sort expression is asked for before the commit question, so its answer is queued
    // first. A blank filter text counts as a cancel, so no question is asked.
    const Case cases[] = {
        {"Filter cancelled", {"cancel"}, click("cmdFilter"), false, "Person 3"},
        {"Filter answered with nothing", {"text:"}, click("cmdFilter"), false, "Person 3"},
        {"Filter, committed", {"text:ID < 3", "yes"}, click("cmdFilter"), true, "Typed"},
        {"Sort, dropped", {"text:[Name] desc", "no"}, click("cmdSort"), true, "Person 3"},
        {"Sort while the cell is still being typed in", {"text:[Name] desc", "yes"}, click("cmdSort"), true, "Typed", true},
        {"Header click, committed", {"yes"}, [](GridWindow& g) { g.ClickHeader(1); }, true, "Typed"},
        {"Refresh, committed", {"yes"}, click("cmdRefresh"), true, "Typed"},
        {"Refresh, dropped", {"no"}, click("cmdRefresh"), true, "Person 3"},
        {"Properties refreshed, committed", {"yes"}, properties("cmdRefresh"), true, "Typed"},
        {"Properties cancelled", {}, properties("cmdCancel"), false, "Person 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridWindow g(engine::RecordsetType::Dynaset, 5);
        BoundGrid* grid = g.window.GrdDataGrid();
        const QModelIndex cell = g.Model()->index(2, 1);
        grid->setCurrentIndex(cell);
        // In the typing case the editor is still open, so the text has not reached the model when
        // the request arrives.
        if (c.typing) {
            grid->edit(cell);
            auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
            ASSERT_NE(editor, nullptr);
            TypeInto(editor, QStringLiteral("Typed"));
        } else {
            g.Model()->setData(cell, QStringLiteral("Typed"));
        }
        const auto before = g.window.MrsFormRecordset();
        for (const QString& a : c.answers) g.prompter.AddAnswer(a);
        c.act(g);
        // Every queued answer must be used up, which shows that the window asked exactly the
        // expected prompts.
        EXPECT_EQ(g.prompter.RemainingAnswers(), 0);
        EXPECT_EQ(g.Messages(), c.asked ? QStringList({"Commit changes?"}) : QStringList());
        // Row 2 holds ID 3.
        EXPECT_EQ(g.StoredName(3), c.stored);
        if (!c.asked) {
            EXPECT_EQ(g.window.MrsFormRecordset(), before) << "nothing replaced";
            EXPECT_TRUE(g.Model()->HasPendingEdit()) << "the edit is still there";
            EXPECT_EQ(g.Model()->data(cell).toString(), "Typed");
            EXPECT_EQ(grid->CurrentRow(), 2) << "on the row it was on";
        } else {
            EXPECT_FALSE(g.Model()->HasPendingEdit());
        }
    }
}

TEST(FrmDataGrid, OpensAtItsOwnSizeInTheWorkArea) {
    GridFixture f(3);
    testing::WorkArea area;
    auto* w = new FrmDataGrid(f.session, f.Open());
    area.Show(w);
    // In the work area, the window opens at 5865 by 5070 twips.
    EXPECT_NEAR(FormWidthTwips(w), 5865, 15);
    EXPECT_NEAR(FormHeightTwips(w), 5070, 15);
}

TEST(ViewWindowFactory, DataControlAndGridRequestsGetTheirWindows) {
    GridFixture f(2);
    db::RecordsetWindowRequest request;
    request.kind = db::ViewWindowKind::DataControl;
    request.recordset = f.Open();
    request.parameterized = true;
    // The factory gives its window to a unique_ptr here. A DataControl request must keep its
    // parameterized flag and its recordset.
    std::unique_ptr<QWidget> form(CreateRecordsetWindow(f.session, request));
    auto* dataForm = dynamic_cast<FrmDataControl*>(form.get());
    ASSERT_NE(dataForm, nullptr);
    EXPECT_TRUE(dataForm->MbIsParameterized());
    EXPECT_EQ(dataForm->MrsFormRecordset(), request.recordset);

    request.kind = db::ViewWindowKind::DataGrid;
    request.recordset = f.Open();
    std::unique_ptr<QWidget> grid(CreateRecordsetWindow(f.session, request));
    ASSERT_NE(dynamic_cast<FrmDataGrid*>(grid.get()), nullptr);
    // A DataGrid request gets an FrmDataGrid whose "tag" property is "Recordset".
    EXPECT_EQ(grid->property("tag").toString(), "Recordset");
}

}  // namespace
}  // namespace veranth::views
