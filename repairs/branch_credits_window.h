#pragma once

#include "platform/widgets/centered_dialog.h"
#include "repairs/branch_credits.h"

#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace veranth::db {
class Session;
}

namespace veranth::repairs {

// frmReAllocateBranch: the existing and the new branch, each chosen with its "..." button, and OK,
// which moves the branch credits and may be pressed again; the window stays open until Cancel.
class FrmReAllocateBranch : public platform::CenteredDialog {
    Q_OBJECT
public:
    // `picker` shows the branch list; the program passes frmBranches, tests a script.
    FrmReAllocateBranch(db::Session& session, BranchWindow picker, QWidget* parent = nullptr);

    // Index 0 the existing branch, 1 the new one; 0 until chosen.
    std::int32_t Branch(int index) const { return branches_[static_cast<size_t>(index)]; }
    const UtilityResult& Result() const { return result_; }

private:
    void ChooseBranch(int index);
    void Ok();

    db::Session& session_;
    BranchWindow picker_;
    std::array<std::int32_t, 2> branches_{0, 0};
    std::array<QLineEdit*, 2> txtBranch_{};
    QGroupBox* fraStatus_;
    QLabel* lblStatus_;
    QProgressBar* pbStatus_;
    QPushButton* ok_;
    UtilityResult result_ = UtilityResult::DeclinedRun();
};

}  // namespace veranth::repairs
