#pragma once

#include "engine/field_type.h"

namespace veranth::views {

// Geometry of the field-form views (the field-form view, the table view and the data-control
// view share the column of field name labels and value boxes), in twips.
inline constexpr int kFieldRowTwips = 340;
inline constexpr int kFormWidthTwips = 5580;
inline constexpr int kScrollBarWidthTwips = 260;
// More fields than this bring the vertical scroll bar.
inline constexpr int kFieldsWithoutScrollBar = 10;
// The scroll bar's left edge is this far inside the window's right edge.
inline constexpr int kScrollBarInsetTwips = 360;

// `TypeBoxWidth`: the value box's width for a field type.
int TypeBoxWidth(engine::FieldType type);

// The vertical scroll bar's value is the top of picFields; Min shows the first field, Max (a
// smaller number) the last.
struct FieldScroll {
    int min = 0;
    int max = 0;
};

struct FormSize {
    int width = kFormWidthTwips;
    int height = 0;
    bool scrollBar = false;
    FieldScroll scroll;
};
// The window size Load gives a form with this many fields.
FormSize DynaSnapFormSize(int fieldCount);

// picFields' top for a scroll value: whole rows from `origin`, truncating toward the origin.
int SnapToFieldRows(int value, int origin);
// Scrolling down to Max must bring the last field whole into the window however small it was
// made: Max as loaded, or lower (by whole rows from `origin`) when the field area, which shows
// picFields from `origin` down to `fieldsBottom`, would otherwise cut the last rows off.
int ReachableScrollMax(int loadedMax, int origin, int fieldsBottom, int fieldCount);

// A window's height kept on base + k x 340 (k = (height - base) \ 340).
int SnapFormHeight(int height, int base);

// The usable width d of the field column: up to the scroll bar when there is one (11 fields or
// more), else the window less its border.
double UsableFieldWidth(int windowWidth, int fieldCount);
// picFields: 260 twips narrower than the window beside the scroll bar, else 20.
int FieldPanelWidth(int windowWidth, int fieldCount);
// Field-form label and value box widths for the usable width d: Text and Memo boxes stretch.
int FieldLabelWidth(double usable);
int FieldBoxWidth(double usable, engine::FieldType type);

}  // namespace veranth::views
