#pragma once

#include "engine/field_type.h"
#include "views/field_scroll_area.h"

#include <QObject>

#include <vector>

class QKeyEvent;
class QLabel;
class QLineEdit;

namespace veranth::engine {
class Recordset;
}

namespace veranth::views {

// What the field pairs report to the window's logic.
class FieldPairsHandler {
public:
    virtual ~FieldPairsHandler() = default;
    virtual void BoxEdited(int index) = 0;
    virtual void BoxFocused(int index) = 0;
    virtual void BoxLostFocus(int index) = 0;
    virtual void ZoomRequested(int index) = 0;
    // An Edit or an AddNew is pending: the boxes take typing and Enter moves on.
    virtual bool Changing() const = 0;
    // The window sees a key before the box does (key preview); true when it took it.
    virtual bool PreviewKey(QKeyEvent*) { return false; }
};

// The column of field name labels lblFieldName(i) and value boxes txtFieldData(i) that the
// field-form and table views build at run time, with their keyboard: F4 (or a double-click on the
// label) zooms, PageDown / PageUp scroll by a page, Enter moves on as Tab while changing, and the
// boxes are read-only while browsing.
class FieldPairs : public QObject {
    Q_OBJECT
public:
    FieldPairs(QWidget* form, FieldPairsHandler& handler);

    FieldScrollArea& Scroll() { return scroll_; }
    // One pair per field: caption "name:", MaxLength = Size for Text, tab order = field order.
    void Build(engine::Recordset& recordset);
    int Count() const { return static_cast<int>(boxes_.size()); }
    QString Text(int index) const;
    void SetText(int index, const QString& text);
    void SetEditable(bool editable);
    void FocusFirst();

    // Labels d x 0.3 wide, each box 20 twips right of its label, Text and Memo boxes d x 0.7 - 250
    // wide, the others their type's width. The field area runs from `top` to `bottom` (window
    // twips) in a window `formWidth` twips wide. Returns the left of the value boxes, in twips.
    int LayOut(int formWidth, int top, int bottom);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int Px(double twips) const;

    QWidget* form_;
    FieldPairsHandler& handler_;
    FieldScrollArea scroll_;
    std::vector<QLabel*> labels_;
    std::vector<QLineEdit*> boxes_;
    std::vector<engine::FieldType> types_;
};

}  // namespace veranth::views
