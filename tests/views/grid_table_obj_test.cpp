/*
 * Tests FrmTableObj, a form that shows one record of a Table recordset with a label and a value
 * box per field. Around these it has an index combo, a seek dialog, keyboard navigation, a
 * scrolling field area and sizing in twips. Shown reads a field's value box. AnswerSeeks fills in
 * the seek dialog from a timer, because the Seek button's click does not return until the dialog
 * is closed. Two helpers near the middle add a wide table and convert twips to pixels. Most sizes
 * are checked within 15 twips or 1 pixel, to allow for rounding between the units.
 */
#include "tests/views/grid_fixture.h"

#include "views/form_frame.h"
#include "views/seek_form.h"
#include "views/table_obj_view.h"
#include "views/table_obj_window.h"
#include "views/zoom_form.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/widgets/form_helpers.h"

namespace veranth::views {
namespace {

using testing::GridFixture;

// Value boxes are named txtFieldData(n) by field index, so field 1 is Name.
QString Shown(FrmTableObj& w, int field) { return w.findChild<QLineEdit*>(QStringLiteral("txtFieldData(%1)").arg(field))->text(); }

// Answers the seek dialogs the window opens, in order: an operator index and a value, or cancel.
struct SeekAnswer {
    // This is the index of the optSeekOperator radio button to click. Index 1 is ">=", as the
    // shared-dialog test at the end shows.
    int op;
    QString value;
    bool cancel = false;
};
// The answers sit behind a shared_ptr so the timer's lambda owns them after this returns. The
// timer is a child of w and dies with it. Each 5 ms tick does nothing while the dialog is hidden.
// When the dialog is shown, the tick applies the next answer, or stops the timer if none are left.
void AnswerSeeks(FrmTableObj& w, QList<SeekAnswer> answers) {
    auto pending = std::make_shared<QList<SeekAnswer>>(std::move(answers));
    auto* timer = new QTimer(&w);
    // The dialog is captured once, so the answers go to whichever window opened it.
    QObject::connect(timer, &QTimer::timeout, [pending, timer, dialog = w.SeekDialog()] {
        if (!dialog->isVisible()) return;
        if (pending->isEmpty()) {
            timer->stop();
            return;
        }
        const SeekAnswer a = pending->takeFirst();
        if (a.cancel) {
            dialog->findChild<QPushButton*>("cmdCancel")->click();
            return;
        }
        dialog->findChild<QRadioButton*>(QStringLiteral("optSeekOperator(%1)").arg(a.op))->click();
        auto* box = dialog->findChild<QLineEdit*>("txtSeekValue");
        box->setText(a.value);
        dialog->findChild<QPushButton*>("cmdOK")->click();
    });
    timer->start(5);
}

// Each entry reads name, fields, uniqueness and, for the primary key, "Primary", joined by colons.
// IndexNameOfEntry gives back the leading name. Choosing a combo item switches the recordset's
// index, and the form starts on PrimaryKey.
TEST(FrmTableObj, IndexListEntriesNameFieldsUniquenessAndPrimary) {
    GridFixture f(3);
    auto t = f.db->tableDefs().item(QStringLiteral("People"));
    auto i = t->createIndex(QStringLiteral("ByName"));
    i->setFields(QStringLiteral("Name"));
    t->indexes().append(i);
    // The table is fetched again from the collection, so the index appended above is seen.
    const QStringList entries = IndexListEntries(*f.db->tableDefs().item(QStringLiteral("People")));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0].startsWith("PrimaryKey:") && entries[0].endsWith(":Unique:Primary")) << entries[0].toStdString();
    EXPECT_TRUE(entries[1].startsWith("ByName:") && entries[1].endsWith("Name:Non-Unique")) << entries[1].toStdString();
    EXPECT_EQ(IndexNameOfEntry(entries[1]), "ByName");

    FrmTableObj w(f.session, f.Open(engine::RecordsetType::Table));
    auto* combo = w.findChild<QComboBox*>("cboIndexes");
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(w.MrsFormRecordset()->index(), "PrimaryKey");
    combo->setCurrentIndex(1);
    EXPECT_EQ(w.MrsFormRecordset()->index(), "ByName");
}

TEST(FrmTableObj, ATableWithoutIndexesShowsOnlyItsRowCount) {
    // The false argument builds People without indexes. The combo is empty, and the status shows
    // only the count, "3 Rows".
    GridFixture f(3, false);
    FrmTableObj w(f.session, f.Open(engine::RecordsetType::Table));
    EXPECT_EQ(w.findChild<QComboBox*>("cboIndexes")->count(), 0);
    EXPECT_EQ(w.findChild<QLabel*>("lblStatus")->text(), "3 Rows");
}

TEST(FrmTableObj, SeekFindsKeepsTheRowWhenNotFoundAndStopsOnCancel) {
    GridFixture f(5);
    FrmTableObj w(f.session, f.Open(engine::RecordsetType::Table));
    w.show();
    AnswerSeeks(w, {{0, "4"}});
    w.findChild<QPushButton*>("cmdSeek")->click();
    EXPECT_EQ(Shown(w, 1), "Person 4");

    // The seek for ID 9 fails, and "Record Not Found" is shown. The dialog then opens again, and
    // the cancel answer ends the Seek.
    AnswerSeeks(w, {{0, "9"}, {0, QString(), true}});
    w.findChild<QPushButton*>("cmdSeek")->click();
    EXPECT_EQ(f.Messages(), QStringList({"Record Not Found"}));
    EXPECT_EQ(Shown(w, 1), "Person 4") << "the record the Seek started from";

    // With ">=" and 3, the seek lands on the first key not below 3, "Person 3".
    AnswerSeeks(w, {{1, "3"}});  // >=
    w.findChild<QPushButton*>("cmdSeek")->click();
    EXPECT_EQ(Shown(w, 1), "Person 3");
}

// Ctrl+Down and End go to the last record, Ctrl+Up and Home to the first, and Up and Down move one
// record. The keys are tried only while browsing.
TEST(FrmTableObj, KeysMoveWhileBrowsingOnly) {
    GridFixture f(5);
    FrmTableObj w(f.session, f.Open(engine::RecordsetType::Table));
    w.show();
    w.setFocus();
    QTest::keyClick(&w, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Shown(w, 1), "Person 5");
    QTest::keyClick(&w, Qt::Key_Up);
    EXPECT_EQ(Shown(w, 1), "Person 4");
    QTest::keyClick(&w, Qt::Key_Home);
    EXPECT_EQ(Shown(w, 1), "Person 1");
    QTest::keyClick(&w, Qt::Key_Down);
    EXPECT_EQ(Shown(w, 1), "Person 2");
    QTest::keyClick(&w, Qt::Key_End);
    EXPECT_EQ(Shown(w, 1), "Person 5");
    QTest::keyClick(&w, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Shown(w, 1), "Person 1");

    w.findChild<QPushButton*>("cmdEdit")->click();
    QTest::keyClick(&w, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(w.MrsFormRecordset()->absolutePosition(), 0) << "no moves while a change is pending";
    // Cancel ends edit mode before the window is destroyed.
    w.findChild<QPushButton*>("cmdCancel")->click();
}

// Ten fields open at (10 + 1) * 340 + 1600 = 5340 twips, the same rule the resize test expects for
// five fields. Twelve fields exceed ten, so they get the fixed 4668 twips and a visible scroll
// bar.
TEST(FrmTableObj, TwelveFieldsOpenWithTheScrollHeightAndTenWithTheirOwn) {
    struct Case {
        int fields;
        int heightTwips;
    };
    for (const Case& c : {Case{12, 4668}, Case{10, 5340}}) {
        GridFixture f(0);
        auto t = f.db->createTableDef(QStringLiteral("Wide"));
        for (int i = 0; i < c.fields; ++i) t->fields().append(t->createField(QStringLiteral("F%1").arg(i), engine::FieldType::Long));
        f.db->tableDefs().append(t);
        FrmTableObj w(f.session, f.Open(engine::RecordsetType::Table, QStringLiteral("Wide")));
        EXPECT_EQ(TableObjFormSize(c.fields).height, c.heightTwips);
        // The outer height: the client area and the caption a frame adds.
        EXPECT_EQ(w.height(), platform::TwipsToPixels(&w, c.heightTwips - kNominalCaptionTwips)) << c.fields;
        EXPECT_NEAR(FormHeightTwips(&w), c.heightTwips, 15) << c.fields;
        // The width is 5508 twips whatever the field count.
        EXPECT_EQ(w.width(), platform::TwipsToPixels(&w, 5508));
        EXPECT_EQ(w.findChild<QScrollBar*>("vsbScrollBar")->isVisibleTo(&w), c.fields > 10);
    }
}

TEST(FrmTableObj, EditAndUpdateWriteTheRow) {
    GridFixture f(3);
    FrmTableObj w(f.session, f.Open(engine::RecordsetType::Table));
    w.show();
    w.findChild<QPushButton*>("cmdEdit")->click();
    auto* box = w.findChild<QLineEdit*>("txtFieldData(1)");
    box->setFocus();
    box->selectAll();
    // selectAll lets the typed text replace the name instead of adding to it.
    QTest::keyClicks(box, QStringLiteral("Edited"));
    w.findChild<QPushButton*>("cmdUpdate")->click();
    EXPECT_EQ(f.StoredName(1), "Edited");
    // After Update the status shows position/count, here "1/3".
    EXPECT_EQ(w.findChild<QLabel*>("lblStatus")->text(), "1/3");
}

// A table of `fields` Long fields F0, F1, ... with no rows.
void AddWideTable(GridFixture& f, int fields) {
    auto t = f.db->createTableDef(QStringLiteral("Wide"));
    for (int i = 0; i < fields; ++i) t->fields().append(t->createField(QStringLiteral("F%1").arg(i), engine::FieldType::Long));
    f.db->tableDefs().append(t);
}

// Px converts a twip distance to this widget's pixels.
int Px(const QWidget& w, double twips) { return platform::TwipsToPixels(&w, twips); }

TEST(FrmTableObj, ValueBoxesZoomWithF4AtTheViewsCornerAndEnterMovesOnWhileChanging) {
    GridFixture f(2);
    FrmTableObj w(f.session, f.Open(engine::RecordsetType::Table));
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto* name = w.findChild<QLineEdit*>("txtFieldData(1)");

    // Browsing: the boxes take no typing and Enter goes nowhere.
    name->setFocus();
    // While browsing, typed keys and Return leave the box's text and focus as they were.
    QTest::keyClicks(name, QStringLiteral("zz"));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(name->text(), "Person 1");
    EXPECT_EQ(w.focusWidget(), name);

    w.findChild<QPushButton*>("cmdEdit")->click();
    name->setFocus();
    QPoint zoomAt;
    // A zero-delay timer runs inside the zoom dialog's modal loop, which is entered by the F4
    // keyClick below. The timer records where the dialog opened, checks that the field name is its
    // title, and saves a new value.
    QTimer::singleShot(0, [&] {
        auto* zoom = qobject_cast<FrmZoom*>(QApplication::activeModalWidget());
        ASSERT_NE(zoom, nullptr);
        zoomAt = zoom->pos();
        EXPECT_EQ(zoom->windowTitle(), "Name");
        zoom->findChild<QLineEdit*>("txtZoomData")->setText(QStringLiteral("Zoomed"));
        zoom->findChild<QPushButton*>("cmdSave")->click();
    });
    QTest::keyClick(name, Qt::Key_F4);
    // The zoom opens 250 twips right of and 1200 twips below the frame's top-left corner.
    EXPECT_EQ(zoomAt, w.frameGeometry().topLeft() + QPoint(Px(w, 250), Px(w, 1200)));
    EXPECT_EQ(name->text(), "Zoomed");

    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(w.focusWidget(), w.findChild<QLineEdit*>("txtFieldData(2)")) << "Enter moves on as Tab does";
    w.findChild<QPushButton*>("cmdUpdate")->click();
    EXPECT_EQ(f.StoredName(1), "Zoomed");
}

// With twelve fields the scroll range runs from 900 down to 3400 - 12 * 340 = -680. At the minimum
// the field panel's top is at 960 twips.
TEST(FrmTableObj, FieldsScrollByWholeRowsAndThePageKeysMoveAPage) {
    GridFixture f(0);
    AddWideTable(f, 12);
    FrmTableObj w(f.session, f.Open(engine::RecordsetType::Table, QStringLiteral("Wide")));
    w.show();
    QApplication::processEvents();
    FieldScrollArea& scroll = w.FieldArea();
    EXPECT_EQ(scroll.Min(), 900);
    EXPECT_EQ(scroll.Max(), 3400 - 12 * 340);
    EXPECT_EQ(scroll.PanelTop(), 960);

    auto* panel = w.findChild<QWidget*>("picFields");
    const int firstRowTop = panel->mapTo(&w, QPoint(0, 0)).y();
    // The panel moves by a whole 340-twip row, from 960 to 620, and on screen the first row rises
    // by Px(340).
    scroll.SetValue(500);  // 460 twips down from 960: one whole row
    EXPECT_EQ(scroll.PanelTop(), 620);
    EXPECT_NEAR(panel->mapTo(&w, QPoint(0, 0)).y(), firstRowTop - Px(w, 340), 1);

    auto* box = w.findChild<QLineEdit*>("txtFieldData(0)");
    box->setFocus();
    // PageDown from the first box goes to the end of the range, and PageUp goes back to its start.
    QTest::keyClick(box, Qt::Key_PageDown);
    EXPECT_EQ(scroll.Value(), scroll.Max());
    QTest::keyClick(box, Qt::Key_PageUp);
    EXPECT_EQ(scroll.Value(), scroll.Min());
}

TEST(FrmTableObj, ResizeSnapsTheHeightAndLaysOutTheColumnAndTheBottomStrip) {
    GridFixture f(2);
    FrmTableObj w(f.session, f.Open(engine::RecordsetType::Table));
    w.show();
    QApplication::processEvents();
    // Five fields give 6 * 340 + 1600 = 3640 twips.
    EXPECT_NEAR(FormHeightTwips(&w), 6 * 340 + 1600, 15) << "the opening height stands";

    // The request is 1660 + 5 * 340 + 200 = 3560 twips. The height is expected to snap down to
    // 3360, dropping the extra 200, which is less than one row.
    SetFormSize(&w, 6000, 1660 + 5 * 340 + 200);
    QApplication::processEvents();
    const int height = 1660 + 5 * 340;
    EXPECT_NEAR(FormHeightTwips(&w), height, 15);

    const auto left = [&](const char* name) { return w.findChild<QWidget*>(QLatin1String(name))->geometry().left(); };
    const auto widthOf = [&](const char* name) { return w.findChild<QWidget*>(QLatin1String(name))->width(); };
    // The bottom strip sits 650 twips above the bottom. The status label takes the width minus
    // 1600, and cmdNext and cmdLast follow at 745 and 370 twips further right.
    EXPECT_NEAR(w.findChild<QWidget*>("picStatBox")->y(), Px(w, height - 650), 1);
    EXPECT_NEAR(widthOf("lblStatus"), Px(w, 6000 - 1600), 1);
    EXPECT_NEAR(left("cmdNext"), Px(w, 6000 - 1600 + 745), 1);
    EXPECT_NEAR(left("cmdLast"), Px(w, 6000 - 1600 + 745 + 370), 1);
    // Five fields, no scroll bar: d = width - 50.
    const double d = 6000 - 50;
    EXPECT_NEAR(widthOf("lblFieldName(1)"), Px(w, d * 0.3), 1);
    EXPECT_NEAR(widthOf("txtFieldData(1)"), Px(w, d * 0.7 - 250), 1) << "Text stretches";
    EXPECT_NEAR(widthOf("txtFieldData(4)"), Px(w, d * 0.7 - 250), 1) << "Memo stretches";
    EXPECT_NEAR(widthOf("txtFieldData(0)"), Px(w, 1100), 1) << "Long keeps its type's width";
    EXPECT_EQ(left("lblFieldValue"), left("txtFieldData(0)")) << "the Value header over the boxes";
}

// Both windows return the same seek dialog. After a seek it keeps its chosen operator and value,
// so the next seek opens with ">=" and "3".
TEST(FrmTableObj, OneSeekDialogServesEveryTableViewAndKeepsItsChoices) {
    GridFixture f(5);
    FrmTableObj first(f.session, f.Open(engine::RecordsetType::Table));
    FrmTableObj second(f.session, f.Open(engine::RecordsetType::Table));
    EXPECT_EQ(first.SeekDialog(), second.SeekDialog());
    first.show();
    AnswerSeeks(first, {{1, "3"}});
    first.findChild<QPushButton*>("cmdSeek")->click();
    EXPECT_EQ(first.SeekDialog()->Request().op, ">=");
    EXPECT_EQ(first.SeekDialog()->findChild<QLineEdit*>("txtSeekValue")->text(), "3");
}

}  // namespace
}  // namespace veranth::views
