#pragma once

#include "platform/widgets/centered_dialog.h"
#include "repairs/objectives.h"

class QDateEdit;
class QPushButton;

namespace veranth::db {
class Session;
}

namespace veranth::repairs {

// mdl_ObjectivesFix: the cut-off date and the warnings. Fix runs the rotation once and closes the
// window, whatever the outcome; Cancel closes it.
class MdlObjectivesFix : public platform::CenteredDialog {
    Q_OBJECT
public:
    MdlObjectivesFix(db::Session& session, double cutOff, QWidget* parent = nullptr);

    // True until the fix has been committed.
    bool CancelPressed() const { return cancelPressed_; }
    QDateEdit* EdDate() const { return edDate_; }

private:
    void Fix();

    db::Session& session_;
    QDateEdit* edDate_;
    QPushButton* fix_;
    bool cancelPressed_ = true;
};

// The menu item: the window with the site's default cut-off; true when the fix was committed.
bool ShowObjectivesFix(db::Session& session, QWidget* parent);

}  // namespace veranth::repairs
