/*
 * Builds and drives the re-allocation window: two read-only boxes filled through the shared branch
 * picker, and an OK that hands the two chosen references to ReAllocateBranchCredits. Each pick
 * stores the name in its box and the reference in branches_, so OK always runs with whatever was
 * last picked, or 0 for a slot never filled. During the run the progress callback feeds the status
 * frame, which OK makes visible. The result is kept for Result(), and the button is enabled again
 * afterwards.
 */
#include "repairs/branch_credits_window.h"

#include "db/session.h"
#include "platform/widgets/form_helpers.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace veranth::repairs {

FrmReAllocateBranch::FrmReAllocateBranch(db::Session& session, BranchWindow picker, QWidget* parent)
    : CenteredDialog(parent), session_(session), picker_(std::move(picker)), fraStatus_(new QGroupBox(this)),
      lblStatus_(new QLabel(fraStatus_)), pbStatus_(new QProgressBar(fraStatus_)), ok_(new QPushButton(QStringLiteral("&OK"), this)) {
    setObjectName(QStringLiteral("frmReAllocateBranch"));
    setWindowTitle(QStringLiteral("Re-Allocation of Branch Credits"));
    setModal(true);

    auto* label3 = platform::NamedLabel(this, "Label3",
                         QStringLiteral("This utility is designed to re-allocate all Branch Credits to a new branch, based on the "
                                        "consultants who are allocated to the new branch.  The Consultants would previously have been "
                                        "assigned to the existing branch."));
    auto* grid = new QGridLayout(this);
    grid->addWidget(label3, 0, 0, 1, 3);
    const char* labels[] = {"Existing Branch", "New Branch"};
    const char* labelNames[] = {"Label1", "Label2"};
    // Row i+1 holds slot i: 0 is the existing branch and 1 the new one. The lambda captures i by
    // value, so each button fills its own slot.
    for (int i = 0; i < 2; ++i) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("txtBranch(%1)").arg(i));
        box->setReadOnly(true);
        auto* button = new QPushButton(QStringLiteral("..."), this);
        button->setObjectName(QStringLiteral("cmdBranch(%1)").arg(i));
        button->setFixedWidth(platform::TwipsToPixels(this, 400));
        txtBranch_[static_cast<size_t>(i)] = box;
        grid->addWidget(platform::NamedLabel(this, labelNames[i], QLatin1String(labels[i])), 1 + i, 0);
        grid->addWidget(box, 1 + i, 1);
        grid->addWidget(button, 1 + i, 2);
        connect(button, &QPushButton::clicked, this, [this, i] { ChooseBranch(i); });
    }

    fraStatus_->setObjectName(QStringLiteral("fraStatus"));
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    pbStatus_->setObjectName(QStringLiteral("pbStatus"));
    pbStatus_->setTextVisible(false);
    auto* status = new QVBoxLayout(fraStatus_);
    status->addWidget(lblStatus_);
    status->addWidget(pbStatus_);
    // Hidden until the first OK; once shown it stays visible for later runs.
    fraStatus_->hide();
    grid->addWidget(fraStatus_, 3, 0, 1, 3);

    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    ok_->setObjectName(QStringLiteral("Command3D3"));
    cancel->setObjectName(QStringLiteral("Command3D4"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 4, 0, 1, 3);
    setFixedWidth(platform::TwipsToPixels(this, 6000));

    connect(ok_, &QPushButton::clicked, this, &FrmReAllocateBranch::Ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FrmReAllocateBranch::ChooseBranch(int index) {
    const std::optional<BranchChoice> chosen = repairs::ChooseBranch(session_, BranchList::Branches, kSelectBranchCaption, picker_);
    // A cancelled pick leaves both the box text and the stored reference as they were.
    if (!chosen) return;
    txtBranch_[static_cast<size_t>(index)]->setText(chosen->name);
    branches_[static_cast<size_t>(index)] = chosen->ref;
}

void FrmReAllocateBranch::Ok() {
    // Disabled while ReAllocateBranchCredits runs, so it cannot be pressed again until the run
    // returns.
    ok_->setEnabled(false);
    fraStatus_->show();
    result_ = ReAllocateBranchCredits(session_, branches_[0], branches_[1], [this](const QString& text, std::int64_t i, std::int64_t n) {
        lblStatus_->setText(text);
        // The closing 0-of-0 call only updates the label, and the bar keeps its last position.
        // QProgressBar takes int, so larger counts are clamped: n = 3000000000 shows as a maximum
        // of 2147483647.
        if (n > 0) {
            pbStatus_->setMaximum(static_cast<int>(std::min<std::int64_t>(n, std::numeric_limits<int>::max())));
            pbStatus_->setValue(static_cast<int>(std::min<std::int64_t>(i, std::numeric_limits<int>::max())));
        }
    });
    ok_->setEnabled(true);
}

}  // namespace veranth::repairs
