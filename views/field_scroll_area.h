#pragma once

#include "views/dyna_snap_layout.h"

#include <QObject>

class QScrollBar;
class QWidget;

namespace veranth::views {

// picFields in its window: the panel of field rows, the area that shows part of it, and the
// vertical scroll bar vsbScrollBar. The scroll value is picFields' top in the window's twips,
// running from Min (the first row at the top) down to Max; the panel only ever stops on whole
// rows counted from the origin.
class FieldScrollArea : public QObject {
    Q_OBJECT
public:
    explicit FieldScrollArea(QWidget* form);

    QWidget* Panel() const { return picFields_; }
    QScrollBar* ScrollBar() const { return vsbScrollBar_; }

    // The scroll bar as Load sets it, shown or hidden; `origin` is where rows are counted from.
    void Configure(bool shown, FieldScroll loaded, int origin);
    // The field area from `top` to `bottom`, `panelWidth` wide, and the scroll bar at `scrollLeft`
    // over the same height (all twips in the window). Max is lowered where needed so that the
    // last of `rows` rows can still be scrolled into view.
    void Place(int top, int bottom, int panelWidth, int scrollLeft, int rows);

    int Value() const;
    void SetValue(int value);
    int Min() const { return loaded_.min; }
    int Max() const;
    // PageDown lowers the value by a page, PageUp raises it; only while the bar is shown.
    bool Page(bool down);
    // picFields' top, in the window's twips.
    int PanelTop() const { return SnapToFieldRows(Value(), origin_); }

private:
    void Follow();
    int Px(double twips) const;

    QWidget* form_;
    QWidget* area_;
    QWidget* picFields_;
    QScrollBar* vsbScrollBar_;
    FieldScroll loaded_;
    int origin_ = 0;
    int areaTop_ = 0;
};

}  // namespace veranth::views
