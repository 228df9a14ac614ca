#pragma once

#include "platform/widgets/centered_dialog.h"
#include "repairs/branches.h"

#include <cstdint>

class QPushButton;

namespace veranth::db {
class Session;
}
namespace veranth::views {
class BoundGrid;
class DataControl;
}  // namespace veranth::views

namespace veranth::repairs {

// frmBranches: the branches (or fund managers) of the current database in a read-only grid. OK or
// a double-click keeps the current row's reference and name; Cancel leaves no choice.
class FrmBranches : public platform::CenteredDialog {
    Q_OBJECT
public:
    FrmBranches(db::Session& session, bool iWantManager, const QString& caption = kSelectBranchCaption, QWidget* parent = nullptr);

    bool IWantManager() const { return iWantManager_; }
    // 0 when nothing was chosen or after Cancel.
    std::int32_t BranchRef() const { return branchRef_; }
    QString BranchName() const { return branchName_; }

    views::DataControl* Data1() const { return data1_; }
    views::BoundGrid* TDBGrid1() const { return grid_; }

    // Cancel, Esc and the window's close: no choice.
    void reject() override;

private:
    void RowColChange();

    db::Session& session_;
    bool iWantManager_;
    std::int32_t branchRef_ = 0;
    QString branchName_;
    views::DataControl* data1_;
    views::BoundGrid* grid_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// The picker the program's windows and menu items hand to the logic: frmBranches, modal on `parent`.
BranchWindow BranchWindowOn(db::Session& session, QWidget* parent);

}  // namespace veranth::repairs
