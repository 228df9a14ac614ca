/*
 * Checks how FrmDataControl sizes, snaps and scrolls itself, in twips, on People tables built by
 * GridFixture and on a twelve-field Wide table. Each field row is 340 twips high. Heights snap to
 * the row grid on resize, but a mouse drag on the MDI frame is snapped only after the button is
 * released. ChangeSource drives the control's properties dialog through a zero-delay timer that
 * fires once the right-click has opened it. The last test checks that the position caption depends
 * on the indexes of the table in the control's own database.
 */
#include "tests/views/grid_fixture.h"
#include "tests/views/work_area.h"

#include "platform/widgets/form_helpers.h"
#include "views/data_control.h"
#include "views/data_control_view.h"
#include "views/data_control_window.h"
#include "views/field_scroll_area.h"
#include "views/form_frame.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace veranth::views {
namespace {

using testing::GridFixture;

// Widget geometry is in pixels, so expected twip sizes go through the same conversion the window
// uses for its DPI.
int Px(const QWidget& w, double twips) { return platform::TwipsToPixels(&w, twips); }

// People and a table of twelve Long fields, Wide.
struct WideFixture : GridFixture {
    // Two People rows, plus a Wide table of F0 to F11 that holds no rows; only its field count
    // matters here.
    WideFixture() : GridFixture(2) {
        auto t = db->createTableDef(QStringLiteral("Wide"));
        for (int i = 0; i < 12; ++i) t->fields().append(t->createField(QStringLiteral("F%1").arg(i), engine::FieldType::Long));
        db->tableDefs().append(t);
    }
};

// People's five fields open at 5 x 340 + 1500 = 3200 twips with no scroll bar. Wide's twelve would
// need 5580, but the window opens at 4500 and is 260 twips wider to make room for the bar.
TEST(FrmDataControlLayout, OpensWithTheLoadSizeAndScrollsTwelveFieldsByWholeRows) {
    WideFixture f;
    FrmDataControl people(f.session, f.Open());
    EXPECT_NEAR(FormHeightTwips(&people), 5 * 340 + 1500, 15);
    EXPECT_NEAR(FormWidthTwips(&people), 5868, 15);
    EXPECT_FALSE(people.findChild<QScrollBar*>("vsbScrollBar")->isVisibleTo(&people));

    FrmDataControl wide(f.session, f.Open(engine::RecordsetType::Dynaset, QStringLiteral("Wide")));
    wide.show();
    QApplication::processEvents();
    EXPECT_NEAR(FormHeightTwips(&wide), 4500, 15);
    EXPECT_NEAR(FormWidthTwips(&wide), 5868 + 260, 15);
    FieldScrollArea& scroll = wide.FieldArea();
    ASSERT_TRUE(scroll.ScrollBar()->isVisible());
    const int top = scroll.Min();
    EXPECT_EQ(scroll.PanelTop(), top);
    // 500 twips is more than one row but less than two, so the panel settles one row, 340 twips,
    // below the top.
    scroll.SetValue(top - 500);
    EXPECT_EQ(scroll.PanelTop(), top - 340) << "whole rows from the top";
    scroll.SetValue(top - 680);
    EXPECT_EQ(scroll.PanelTop(), top - 680);
}

// The asked height of 1280 + 6 x 340 + 300 = 3620 snaps down to 3320. With width 7000, d = 6950,
// so the label is 1985 twips, the gap 200 and the Text and Long Binary boxes 4595. Boolean keeps
// 850.
TEST(FrmDataControlLayout, ResizeSnapsTheHeightAndSizesLabelsAndControls) {
    GridFixture f(2);
    FrmDataControl w(f.session, f.Open());
    w.show();
    QApplication::processEvents();
    SetFormSize(&w, 7000, 1280 + 6 * 340 + 300);
    QApplication::processEvents();
    const int height = 1280 + 6 * 340;
    EXPECT_NEAR(FormHeightTwips(&w), height, 15);

    const double d = 7000 - 50;
    const auto geometry = [&](const char* name) { return w.findChild<QWidget*>(QLatin1String(name))->geometry(); };
    EXPECT_NEAR(geometry("lblFieldName(1)").width(), Px(w, d * 0.3 - 100), 1);
    EXPECT_NEAR(geometry("txtFieldData(1)").left() - geometry("lblFieldName(1)").right() - 1, Px(w, 200), 1);
    EXPECT_NEAR(geometry("txtFieldData(1)").width(), Px(w, d * 0.7 - 270), 1) << "Text";
    EXPECT_NEAR(geometry("picFieldData(3)").width(), Px(w, d * 0.7 - 270), 1) << "Long Binary";
    EXPECT_NEAR(geometry("chkFieldData(2)").width(), Px(w, 850), 1) << "Boolean keeps its type's width";
    EXPECT_NEAR(geometry("picButtons").width(), Px(w, 7000 - 20), 1);
    EXPECT_EQ(geometry("lblFieldValue").left(), geometry("txtFieldData(1)").left()) << "the Value header over the controls";
    const QRect data = w.DatDataCtl()->geometry();
    EXPECT_EQ(data.bottom(), w.height() - 1);
    // Here 3320 - 650 = 2670 twips is the lowest allowed top for the data control, which sits on
    // the window's bottom edge.
    EXPECT_LE(data.top(), Px(w, height - 650) + 1) << "at height - 650, or higher where the control needs the room";
}

// 3200 twips is 1920 above 1280, which is not a whole number of rows. The window keeps that height
// until a drag ends.
TEST(FrmDataControlLayout, ADragOnTheFrameIsSnappedOnlyWhenTheButtonComesUp) {
    GridFixture f(2);
    testing::WorkArea area;
    auto* w = new FrmDataControl(f.session, f.Open());
    QMdiSubWindow* frame = area.Show(w);
    EXPECT_NEAR(FormHeightTwips(w), 5 * 340 + 1500, 15) << "the opening height stands, off the grid or not";

    const QPoint edge(frame->width() / 2, frame->height() - 2);
    QTest::mousePress(frame, Qt::LeftButton, {}, edge);
    ASSERT_NE(QGuiApplication::mouseButtons(), Qt::NoButton);
    // 150 twips more than the frame's height, given in pixels, leaves the new height off the
    // 340-twip grid.
    const int dragged = frame->height() + Px(*w, 150);
    frame->resize(frame->width(), dragged);
    QApplication::processEvents();
    EXPECT_EQ(frame->height(), dragged) << "nothing fights the hand while it drags";
    QTest::mouseRelease(frame, Qt::LeftButton, {}, QPoint(edge.x(), frame->height() - 2));
    QApplication::processEvents();
    const int snapped = static_cast<int>(std::lround(FormHeightTwips(w)));
    // After release, the height minus 1280 must lie within 15 twips of a whole number of 340-twip
    // rows.
    EXPECT_LE(std::abs((snapped - 1280) - ((snapped - 1280 + 170) / 340) * 340), 15) << snapped;
    EXPECT_LT(frame->height(), dragged);
}

// Shows the properties dialog of the window's data control, sets the record source (and the
// database and recordset type, when given) and refreshes.
void ChangeSource(FrmDataControl& w, const QString& source, const QString& database = QString(), int type = -1) {
    // A modal dialog blocks inside its own event loop, so the timer is queued first and fills in
    // the dialog once it is active. The lambda captures by value because it runs after
    // ChangeSource has gone on to the release.
    QTimer::singleShot(0, [=] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("txtRecordSource"))->setText(source);
        if (!database.isEmpty()) dialog->findChild<QLineEdit*>(QStringLiteral("txtDatabaseName"))->setText(database);
        // The type selects the radio button with that index, for example optRSType(0) for type 0.
        if (type >= 0) dialog->findChild<QRadioButton*>(QStringLiteral("optRSType(%1)").arg(type))->click();
        dialog->findChild<QPushButton*>(QStringLiteral("cmdRefresh"))->click();
    });
    QTest::mouseRelease(w.DatDataCtl(), Qt::RightButton, {}, QPoint(5, 5));
    // Several passes let the events queued by the refresh and the resize run before the test
    // checks sizes.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Three fields give 3 x 340 + 1500 = 2520 twips and six give 3540. Each case needs its own fixture
// and work area.
TEST(FrmDataControlLayout, ANewSourceGetsTheSizeOfItsFieldsWithEveryRowInView) {
    struct Case {
        const char* source;
        int fields;
    };
    for (const Case& c : {Case{"SELECT ID, Name, Active FROM People", 3}, Case{"SELECT ID, Name, Active, Photo, Notes, ID AS Again FROM People", 6}}) {
        SCOPED_TRACE(c.source);
        GridFixture f(2);
        testing::WorkArea area;
        auto* w = new FrmDataControl(f.session, f.Open());
        area.Show(w);
        ChangeSource(*w, QLatin1String(c.source));
        ASSERT_NE(w->BoundControl(c.fields - 1), nullptr);
        EXPECT_NEAR(FormHeightTwips(w), c.fields * 340 + 1500, 15);
        QWidget* last = w->BoundControl(c.fields - 1);
        const int lastBottom = last->mapTo(w, QPoint(0, last->height())).y();
        EXPECT_LE(lastBottom, w->DatDataCtl()->geometry().top()) << "the last row stays above the data control";
    }
}

// The position caption counts rows only for a table without indexes in the database the data
// control opened, which need not be the main one.
TEST(FrmDataControl, ThePositionCaptionLooksAtTheTableInTheControlsOwnDatabase) {
    struct Case {
        bool mainIndexed;
        const char* caption;
    };
    // With an indexed main table, the copied other.mdb has no index, so the caption counts its two
    // rows. Otherwise it shows a position. The main file holds three rows, so a count of 2 shows
    // that the other file was read.
    for (const Case& c : {Case{true, "2 Rows"}, Case{false, "1/2"}}) {
        GridFixture f(3, c.mainIndexed);
        const QString otherPath = f.dir.File(QStringLiteral("other.mdb"));
        {
            // The second fixture is closed and copied inside its own scope, so the copy is taken
            // from a finished file.
            GridFixture other(2, !c.mainIndexed);
            other.db->close();
            QFile::copy(other.db->name(), otherPath);
        }
        FrmDataControl w(f.session, f.Open(engine::RecordsetType::Table));
        w.show();
        ChangeSource(w, QStringLiteral("People"), otherPath, 0);
        EXPECT_EQ(w.DatDataCtl()->Database()->name(), otherPath);
        EXPECT_EQ(w.DatDataCtl()->Caption(), QLatin1String(c.caption)) << c.mainIndexed;
    }
}

}  // namespace
}  // namespace veranth::views
