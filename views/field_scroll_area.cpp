/*
 * Lays out a scrolled panel of field rows: the panel sits inside an area widget that shows part of
 * it, and a vertical bar moves it. The bar's value counts up from zero as the panel's top moves
 * down from Min, so Value is Min minus the bar value. Every change of the bar reaches Follow,
 * which places the panel on the whole row PanelTop snaps to. Configure sets the range and Place
 * then fits it to the rows actually laid out.
 */
#include "views/field_scroll_area.h"

#include "platform/widgets/form_helpers.h"

#include <QScrollBar>
#include <QWidget>

namespace veranth::views {
namespace {
constexpr int kSmallChangeTwips = 300;
constexpr int kLargeChangeTwips = 3000;
}  // namespace

FieldScrollArea::FieldScrollArea(QWidget* form) : QObject(form), form_(form) {
    area_ = new QWidget(form);
    picFields_ = new QWidget(area_);
    picFields_->setObjectName(QStringLiteral("picFields"));
    vsbScrollBar_ = new QScrollBar(Qt::Vertical, form);
    vsbScrollBar_->setObjectName(QStringLiteral("vsbScrollBar"));
    // The bar runs over how far picFields has moved up from Min: Qt's scroll bars count upward.
    vsbScrollBar_->setSingleStep(kSmallChangeTwips);
    vsbScrollBar_->setPageStep(kLargeChangeTwips);
    vsbScrollBar_->setRange(0, 0);
    vsbScrollBar_->hide();
    connect(vsbScrollBar_, &QScrollBar::valueChanged, this, &FieldScrollArea::Follow);
}

int FieldScrollArea::Px(double twips) const { return platform::TwipsToPixels(form_, twips); }

void FieldScrollArea::Configure(bool shown, FieldScroll loaded, int origin) {
    // Without the bar the rows simply start at the origin.
    loaded_ = shown ? loaded : FieldScroll{origin, origin};
    origin_ = origin;
    vsbScrollBar_->setVisible(shown);
    // The range spans Min down to Max: Min 2000 and Max -4000 give a bar range of 0 to 6000, and a
    // Max above Min gives an empty range.
    vsbScrollBar_->setRange(0, shown ? std::max(0, loaded.min - loaded.max) : 0);
    // Value zero puts the panel at Min, the first row at the top.
    vsbScrollBar_->setValue(0);
    Follow();
}

void FieldScrollArea::Place(int top, int bottom, int panelWidth, int scrollLeft, int rows) {
    areaTop_ = top;
    const int height = std::max(0, bottom - top);
    area_->setGeometry(0, Px(top), Px(std::max(0, panelWidth)), Px(height));
    // At least one row high, so an empty panel still has a size.
    picFields_->resize(area_->width(), Px(std::max(1, rows) * kFieldRowTwips));
    if (vsbScrollBar_->isVisibleTo(form_)) {
        vsbScrollBar_->setGeometry(Px(scrollLeft), Px(top), Px(kScrollBarWidthTwips), Px(height));
        // Example: Min 400 and a reachable max of -2600 give a bar maximum of 3000; a lower
        // maximum may clamp the bar's value, which moves the panel through Follow.
        const int max = ReachableScrollMax(loaded_.max, origin_, bottom, rows);
        vsbScrollBar_->setMaximum(std::max(0, loaded_.min - max));
    }
    // Follow runs even when the value stayed put, since areaTop_ may have changed.
    Follow();
}

int FieldScrollArea::Value() const { return loaded_.min - vsbScrollBar_->value(); }

void FieldScrollArea::SetValue(int value) { vsbScrollBar_->setValue(loaded_.min - value); }

int FieldScrollArea::Max() const { return loaded_.min - vsbScrollBar_->maximum(); }

bool FieldScrollArea::Page(bool down) {
    if (!vsbScrollBar_->isVisibleTo(form_)) return false;
    // Paging down lowers the value, which raises the bar's value; the bar clamps it to its range.
    SetValue(Value() + (down ? -kLargeChangeTwips : kLargeChangeTwips));
    return true;
}

// picFields is a child of the area, so its offset is its top in the window less the area's top.
void FieldScrollArea::Follow() { picFields_->move(0, Px(PanelTop() - areaTop_)); }

}  // namespace veranth::views
