/*
 * Checks the layout functions shared by the field form, the table view and the data-control view.
 * All sizes are in twips, and a field row is 340 twips. The tests cover scroll positions and
 * heights snapped to whole rows, scroll ranges that still reach the last row, label and box widths
 * computed from the usable width, and each form's load size and the table view's bottom strip.
 */
#include "views/data_control_view.h"
#include "views/dyna_snap_layout.h"
#include "views/table_obj_view.h"

#include <gtest/gtest.h>

namespace veranth::views {
namespace {

using engine::FieldType;

// A value moves toward its origin by whole rows. For example, 739 is 341 below 1080, which is one
// row, so it gives 740. -760 is 1840 below, which is five rows, so it gives -620. 359 from 700
// gives 360.
TEST(FieldLayout, ScrollValuesSnapToWholeRowsFromEachFormsOrigin) {
    struct Case {
        int value, origin, top;
    };
    // Field form from 1080, table view from 960 (its Min of 900 shows the first row at 960),
    // data-control view from where its buttons end.
    for (const Case& c : {Case{1080, 1080, 1080}, Case{1079, 1080, 1080}, Case{740, 1080, 740}, Case{739, 1080, 740},
                          Case{400, 1080, 400}, Case{-760, 1080, -620}, Case{900, 960, 960}, Case{620, 960, 620},
                          Case{500, 960, 620}, Case{-680, 960, -400}, Case{700, 700, 700}, Case{359, 700, 360}})
        EXPECT_EQ(SnapToFieldRows(c.value, c.origin), c.top) << c.value << " from " << c.origin;
}

// A height snaps down to base plus whole rows. 4719 is 3059 above 1660, which is 8 rows, so it
// gives 4380. 4720 is exactly 9 rows. A height below the base, such as 1300 on 1420, gives the
// base.
TEST(FieldLayout, ResizedHeightsSnapToEachFormsGrid) {
    struct Case {
        int height, base, snapped;
    };
    for (const Case& c : {Case{4668, 1660, 4380}, Case{4380, 1660, 4380}, Case{4719, 1660, 4380}, Case{4720, 1660, 4720},
                          Case{5340, 1420, 5160}, Case{3000, 1280, 2980}, Case{2980, 1280, 2980}, Case{1300, 1420, 1420}})
        EXPECT_EQ(SnapFormHeight(c.height, c.base), c.snapped) << c.height << " on " << c.base;
}

TEST(FieldLayout, ScrollMaxStillReachesTheLastRowOfASmallWindow) {
    // Twelve rows from 960: the loaded Max (3400 - 12 x 340 = -680) brings the last row up to
    // 3400; a field area ending at 2000 shows three rows, so the panel must go nine rows higher.
    EXPECT_EQ(ReachableScrollMax(-680, 960, 4000, 12), -680);
    EXPECT_EQ(ReachableScrollMax(-680, 960, 2000, 12), 960 - 9 * 340);
    // Three rows fit below 960 in 5000, so none is hidden.
    EXPECT_EQ(ReachableScrollMax(-680, 960, 5000, 3), -680) << "nothing hidden: Max as loaded";
}

TEST(FieldLayout, LabelAndBoxWidthsFollowTheUsableWidth) {
    // Ten fields: d = width - 50; eleven: d = the scroll bar's left (width - 360) - 20.
    EXPECT_DOUBLE_EQ(UsableFieldWidth(5508, 10), 5458);
    EXPECT_DOUBLE_EQ(UsableFieldWidth(5508, 11), 5128);
    EXPECT_EQ(FieldPanelWidth(5508, 10), 5488);
    EXPECT_EQ(FieldPanelWidth(5508, 11), 5248);

    // With d = 5458, 0.3d is 1637.4 and 0.7d is 3820.6. The field form gives 1637 and 3570, the
    // data control 100 and 20 less. Both drop the fraction.
    EXPECT_EQ(FieldLabelWidth(5458), 1637);
    EXPECT_EQ(FieldBoxWidth(5458, FieldType::Text), 3570);
    EXPECT_EQ(FieldBoxWidth(5458, FieldType::Memo), 3570);
    EXPECT_EQ(FieldBoxWidth(5458, FieldType::LongBinary), 3250) << "the field form stretches Text and Memo only";
    EXPECT_EQ(FieldBoxWidth(5458, FieldType::Long), 1100);

    EXPECT_EQ(DataControlLabelWidth(5458), 1537);
    EXPECT_EQ(DataControlBoxWidth(5458, FieldType::Text), 3550);
    EXPECT_EQ(DataControlBoxWidth(5458, FieldType::LongBinary), 3550) << "the data control stretches from Text on";
    EXPECT_EQ(DataControlBoxWidth(5458, FieldType::Boolean), 850);
}

// The field form's twelve-row Max is 3320 - 4080 = -760. Table view: twelve fields need a scroll
// bar at 4668 twips, while ten fit at 5340. The data control's Max is 700 - 4080 + 3000 = -380.
TEST(FieldLayout, LoadSizesAndScrollRangesOfTheThreeForms) {
    const FormSize dyna = DynaSnapFormSize(12);
    EXPECT_EQ(dyna.scroll.min, 1080);
    EXPECT_EQ(dyna.scroll.max, 3320 - 12 * 340);

    const TableFormSize twelve = TableObjFormSize(12);
    EXPECT_EQ(twelve.height, 4668);
    EXPECT_EQ(twelve.width, 5508);
    EXPECT_TRUE(twelve.scrollBar);
    EXPECT_EQ(twelve.scrollMin, 900);
    EXPECT_EQ(twelve.scrollMax, 3400 - 12 * 340);
    const TableFormSize ten = TableObjFormSize(10);
    EXPECT_EQ(ten.height, 5340);
    EXPECT_FALSE(ten.scrollBar);

    const FieldScroll data = DataControlScroll(700, 12);
    EXPECT_EQ(data.min, 700);
    EXPECT_EQ(data.max, 700 - 12 * 340 + 3000);
}

TEST(FieldLayout, TableViewBottomStrip) {
    // Uses the twelve-field table view's load size of 5508 by 4668.
    const TableStripLayout strip = TableObjStripLayout(5508, 4668);
    EXPECT_EQ(strip.stripTop, 4018);
    EXPECT_EQ(strip.statusWidth, 3908);
    EXPECT_EQ(strip.nextLeft, 4653);
    EXPECT_EQ(strip.lastLeft, 5023);
}

}  // namespace
}  // namespace veranth::views
