/*
 * Pure integer arithmetic, in twips, for the field column shared by the field-form views: the
 * value box width per field type, the window size and scroll range that Load gives for a field
 * count, and the whole-row snapping used while scrolling and resizing.
 */
#include "views/dyna_snap_layout.h"

#include <algorithm>

namespace veranth::views {

int TypeBoxWidth(engine::FieldType type) {
    switch (type) {
    case engine::FieldType::Boolean: return 850;
    case engine::FieldType::Byte: return 650;
    case engine::FieldType::Integer: return 900;
    case engine::FieldType::Long: return 1100;
    case engine::FieldType::Currency:
    case engine::FieldType::Single: return 1800;
    case engine::FieldType::Double: return 2200;
    case engine::FieldType::Date: return 2000;
    default: return 3250;
    }
}

// Beyond 10 fields the height is fixed and the scroll range covers the extra rows. With 12 fields:
// 5840 x 4368, scroll Min 1080, Max 3320 - 4080 = -760. With 5 fields: 5580 x 3640, no scroll bar.
FormSize DynaSnapFormSize(int fieldCount) {
    if (fieldCount > kFieldsWithoutScrollBar)
        return {kFormWidthTwips + kScrollBarWidthTwips, 4368, true, {1080, 3320 - fieldCount * kFieldRowTwips}};
    return {kFormWidthTwips, (fieldCount + 1) * kFieldRowTwips + 1600, false, {}};
}

int SnapToFieldRows(int value, int origin) {
    const int offset = value - origin;
    if (offset % kFieldRowTwips == 0) return value;
    // C++ division truncates toward zero, so negative offsets also round toward the origin. For
    // value 380 and origin 1080: offset -700, -700 / 340 = -2, result 400.
    return (offset / kFieldRowTwips) * kFieldRowTwips + origin;
}

int ReachableScrollMax(int loadedMax, int origin, int fieldsBottom, int fieldCount) {
    const int hidden = fieldCount * kFieldRowTwips - (fieldsBottom - origin);
    if (hidden <= 0) return loadedMax;
    // Rounds up so a partly hidden row counts whole. For 12 fields, origin 1080 and bottom 3000:
    // hidden 2160, 7 rows, Max -1300.
    const int wholeRows = (hidden + kFieldRowTwips - 1) / kFieldRowTwips;
    return std::min(loadedMax, origin - wholeRows * kFieldRowTwips);
}

int SnapFormHeight(int height, int base) {
    if ((height - base) % kFieldRowTwips == 0) return height;
    // For height 3000 on base 1420: 1580 is not a multiple of 340, so 1420 + 4 x 340 = 2780.
    return base + ((height - base) / kFieldRowTwips) * kFieldRowTwips;
}

double UsableFieldWidth(int windowWidth, int fieldCount) {
    const int scrollBarLeft = windowWidth - kScrollBarInsetTwips;
    return fieldCount > kFieldsWithoutScrollBar ? scrollBarLeft - 20 : windowWidth - 50;
}

int FieldPanelWidth(int windowWidth, int fieldCount) {
    return windowWidth - (fieldCount > kFieldsWithoutScrollBar ? kScrollBarWidthTwips : 20);
}

int FieldLabelWidth(double usable) { return static_cast<int>(usable * 0.3); }

int FieldBoxWidth(double usable, engine::FieldType type) {
    // With a 5460-twip usable width, a Text box is 3572 twips wide and its label 1638.
    return engine::isTextual(type) ? static_cast<int>(usable * 0.7 - 250) : TypeBoxWidth(type);
}

}  // namespace veranth::views
