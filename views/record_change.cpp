/*
 * Switches the form window between browsing and an Add or Edit through status text, changing state
 * and focus.
 */
#include "views/record_change.h"

namespace veranth::views {

void RecordChange::BeginAdding(int fieldCount) {
    view_.SetStatusText(QStringLiteral("Add record"));
    adding_ = true;
    view_.SetChanging(true);
    boxes_.BlankForAdding(fieldCount);
    view_.FocusFirstBox();
    // Cleared after blanking, so the blank boxes start with no change noted.
    boxes_.ClearChanged();
}

void RecordChange::BeginEditing() {
    view_.SetStatusText(QStringLiteral("Edit record"));
    editing_ = true;
    view_.FocusFirstBox();
    view_.SetChanging(true);
}

void RecordChange::End() {
    view_.SetChanging(false);
    editing_ = false;
    adding_ = false;
}

}  // namespace veranth::views
