/*
 * Provides the frmBranches grid picker and the factory that wraps it as a BranchWindow. The dialog
 * binds a hidden data control to the current database through BranchListSource. It keeps
 * branchRef_ and branchName_ in step with the grid's current row and clears them on reject.
 * BranchWindowOn runs the dialog modally and turns a positive reference into a BranchChoice.
 */
#include "repairs/branches_window.h"

#include "db/error_report.h"
#include "db/session.h"
#include "engine/conversions.h"
#include "engine/errors.h"
#include "platform/widgets/form_helpers.h"
#include "views/bound_grid.h"
#include "views/data_control.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>

#include <cmath>
#include <limits>

namespace veranth::repairs {

namespace {

constexpr int kSnapshot = 2;

// A reference from the grid's text; 0 for anything that is not a whole 32-bit number.
std::int32_t ReferenceOf(const QString& text) {
    // For example, "42" gives 42, while "12.5", "-3" or a value past 2147483647 give 0, which the
    // callers treat as no choice.
    const double v = engine::val(text);
    if (v != std::trunc(v) || v < 0 || v > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<std::int32_t>(v);
}

}  // namespace

FrmBranches::FrmBranches(db::Session& session, bool iWantManager, const QString& caption, QWidget* parent)
    : CenteredDialog(parent), session_(session), iWantManager_(iWantManager), data1_(new views::DataControl(session, this)),
      grid_(new views::BoundGrid(this)), ok_(new QPushButton(QStringLiteral("&OK"), this)),
      cancel_(new QPushButton(QStringLiteral("&Cancel"), this)) {
    setObjectName(QStringLiteral("frmBranches"));
    setWindowTitle(caption);
    setModal(true);
    data1_->setObjectName(QStringLiteral("Data1"));
    data1_->hide();
    grid_->setObjectName(QStringLiteral("TDBGrid1"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ok_->setObjectName(QStringLiteral("Command3D3"));
    ok_->setDefault(true);
    cancel_->setObjectName(QStringLiteral("Command3D4"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(grid_, 0, 0, 1, 3);
    layout->addWidget(data1_, 1, 0, 1, 3);
    layout->addWidget(ok_, 2, 1);
    layout->addWidget(cancel_, 2, 2);
    resize(platform::TwipsToPixels(this, 5200), platform::TwipsToPixels(this, 4000));

    connect(grid_, &views::BoundGrid::RowColChange, this, [this](int) { RowColChange(); });
    connect(grid_, &views::BoundGrid::DblClick, this, &QDialog::accept);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &FrmBranches::reject);

    // Without a database the grid stays empty and the choice stays 0, so OK yields nothing.
    if (!session_.database) return;
    data1_->SetDatabaseName(session_.database->name());
    data1_->SetConnect(session_.database->connect());
    data1_->SetReadOnly(true);
    data1_->SetRecordsetType(kSnapshot);
    data1_->SetRecordSource(BranchListSource(iWantManager ? BranchList::Managers : BranchList::Branches));
    grid_->SetDataSource(data1_);
    try {
        data1_->Refresh();
    } catch (const engine::EngineError& e) {
        db::ShowError(session_, e);
        // After a load error no row is selected, so the choice stays 0.
        return;
    }
    grid_->setColumnWidth(0, platform::TwipsToPixels(this, 1300));
    grid_->horizontalHeader()->setStretchLastSection(true);
    // The first row is selected and read at once, so pressing OK without any click picks that row.
    if (grid_->model()->rowCount() > 0) grid_->setCurrentIndex(grid_->model()->index(0, 0));
    RowColChange();
}

void FrmBranches::RowColChange() {
    if (grid_->CurrentRow() < 0) return;
    branchRef_ = ReferenceOf(grid_->ColumnText(0));
    branchName_ = grid_->ColumnText(1);
}

void FrmBranches::reject() {
    // Cleared before closing, so BranchRef reads 0 after Cancel, Esc or closing the window, even
    // if a row had been current.
    branchRef_ = 0;
    branchName_.clear();
    QDialog::reject();
}

BranchWindow BranchWindowOn(db::Session& session, QWidget* parent) {
    // The session is captured by reference, so it must outlive the returned function. A new dialog
    // is built for each call.
    return [&session, parent](BranchList list, const QString& caption) -> std::optional<BranchChoice> {
        FrmBranches window(session, list == BranchList::Managers, caption, parent);
        if (window.exec() != QDialog::Accepted || window.BranchRef() <= 0) return std::nullopt;
        return BranchChoice{window.BranchRef(), window.BranchName()};
    };
}

}  // namespace veranth::repairs
