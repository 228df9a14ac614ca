#pragma once

#include "views/field_boxes.h"

namespace veranth::views {

// The change a field-form or table view is making to its current record. Both views start and end
// an Add or an Edit in the window the same way; what each does to its recordset around these steps
// (the rows it remembers, where an Update leaves it) stays with the view.
class RecordChange {
public:
    RecordChange(FieldFormView& view, FieldBoxes& boxes) : view_(view), boxes_(boxes) {}

    // After the recordset's AddNew: the new row's boxes empty and editable, the first one focused.
    void BeginAdding(int fieldCount);
    // After the recordset's Edit.
    void BeginEditing();
    // Back to browsing, after an Update or a Cancel.
    void End();

    bool Editing() const { return editing_; }
    bool Adding() const { return adding_; }
    bool Changing() const { return editing_ || adding_; }

private:
    FieldFormView& view_;
    FieldBoxes& boxes_;
    bool editing_ = false;
    bool adding_ = false;
};

}  // namespace veranth::views
