#pragma once

#include "views/display_record.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace veranth::db {
class Session;
}
namespace veranth::engine {
class Recordset;
}

namespace veranth::views {

// What frmZoom is asked to show.
struct ZoomRequest {
    QString caption;
    QString text;
    bool memo = false;      // the multi-line box, height 2205; else the single line, height 1125
    bool editable = false;  // "&Save Changes" and "&Close w/o Changes"; else only "&Close"
};

// What the value boxes txtFieldData(i) need of the window that shows them.
class FieldBoxesView {
public:
    virtual ~FieldBoxesView() = default;
    virtual QString FieldText(int index) const = 0;
    virtual void SetFieldText(int index, const QString& text) = 0;
    // frmZoom shown modally; the text typed, or kZoomCancelled.
    virtual QString ShowZoom(const ZoomRequest& request) = 0;
};

// What the field-form and table views ask of their window beyond the boxes.
class FieldFormView : public FieldBoxesView {
public:
    virtual void SetStatusText(const QString& text) = 0;  // lblStatus
    // Update/Cancel instead of the view buttons, moving between rows disabled, boxes editable.
    virtual void SetChanging(bool changing) = 0;
    virtual void FocusFirstBox() = 0;
};

// The value boxes of the field-form and table views: what was typed and not yet written (the
// changed flag), writing a box into its field when it loses the focus, and the zoom. A long
// Memo's box holds only the start of its value; writing it back keeps the rest as stored.
class FieldBoxes {
public:
    FieldBoxes(db::Session& session, FieldBoxesView& view);

    // The record `DisplayRecord` read; nothing changes in the boxes while a new row is added.
    void Show(const RecordDisplay& display);
    // A new row: every box empty, standing for the whole new value.
    void BlankForAdding(int fieldCount);

    // Events of box i. Typing happens in the focused box, so the box typed into is the one an
    // Update writes even when the window never saw it take the focus.
    void Edited(int index) {
        changed_ = true;
        focused_ = index;
    }
    void Focused(int index) { focused_ = index; }
    void LostFocus(engine::Recordset& recordset, int index);
    // What was typed into the focused box and not yet written belongs to an Update.
    void FlushFocused(engine::Recordset& recordset);
    // Text and Memo fields only: the value in frmZoom, editable while `changing`; a saved zoom is
    // cut to a Text field's size (with a warning) and written into the field.
    void Zoom(engine::Recordset& recordset, int index, bool changing);

    bool Changed() const { return changed_; }
    void ClearChanged() { changed_ = false; }

private:
    void Write(engine::Recordset& recordset, int index, const QString& text);

    db::Session& session_;
    FieldBoxesView& view_;
    bool changed_ = false;
    int focused_ = -1;
    std::vector<std::int64_t> shownLengths_;
};

}  // namespace veranth::views
