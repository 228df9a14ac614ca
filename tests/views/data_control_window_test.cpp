#include "tests/views/grid_fixture.h"

#include "platform/widgets/form_helpers.h"
#include "views/data_control.h"
#include "views/data_control_view.h"
#include "views/data_control_window.h"
#include "views/field_scroll_area.h"
#include "views/form_frame.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace veranth::views {
namespace {

using testing::GridFixture;

int Px(const QWidget& w, double twips) { return platform::TwipsToPixels(&w, twips); }

// People and a table of twelve Long fields, Wide.
struct WideFixture : GridFixture {
    WideFixture() : GridFixture(2) {
        auto t = db->createTableDef(QStringLiteral("Wide"));
        for (int i = 0; i < 12; ++i) t->fields().append(t->createField(QStringLiteral("F%1").arg(i), engine::FieldType::Long));
        db->tableDefs().append(t);
    }
};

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
    scroll.SetValue(top - 500);
    EXPECT_EQ(scroll.PanelTop(), top - 340) << "whole rows from the top";
    scroll.SetValue(top - 680);
    EXPECT_EQ(scroll.PanelTop(), top - 680);
}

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
    EXPECT_LE(data.top(), Px(w, height - 650) + 1) << "at height - 650, or higher where the control needs the room";
}

TEST(FrmDataControlLayout, ADragOnTheFrameIsSnappedOnlyWhenTheButtonComesUp) {
    GridFixture f(2);
    QMdiArea area;
    area.resize(1400, 1000);
    area.show();
    auto* w = new FrmDataControl(f.session, f.Open());
    QMdiSubWindow* frame = area.addSubWindow(w);
    w->show();
    QApplication::processEvents();
    EXPECT_NEAR(FormHeightTwips(w), 5 * 340 + 1500, 15) << "the opening height stands, off the grid or not";

    const QPoint edge(frame->width() / 2, frame->height() - 2);
    QTest::mousePress(frame, Qt::LeftButton, {}, edge);
    ASSERT_NE(QGuiApplication::mouseButtons(), Qt::NoButton);
    const int dragged = frame->height() + Px(*w, 150);
    frame->resize(frame->width(), dragged);
    QApplication::processEvents();
    EXPECT_EQ(frame->height(), dragged) << "nothing fights the hand while it drags";
    QTest::mouseRelease(frame, Qt::LeftButton, {}, QPoint(edge.x(), frame->height() - 2));
    QApplication::processEvents();
    const int snapped = static_cast<int>(std::lround(FormHeightTwips(w)));
    EXPECT_LE(std::abs((snapped - 1280) - ((snapped - 1280 + 170) / 340) * 340), 15) << snapped;
    EXPECT_LT(frame->height(), dragged);
}

}  // namespace
}  // namespace veranth::views
