/*
 * Implements the modal "Document Transfer" dialog. It builds its controls on a page inside a
 * scroll area, with a two-panel status bar under it, and fills the client group tree from
 * LoadClientGroups. Run is enabled by CheckRunAllowed once an include box is ticked and a
 * destination is set, or at once by ticking the harness box. PerformAction either makes the
 * harness's test documents or passes Options() to RunDocumentTransfer, together with a monitor
 * that writes the status panels and polls stopRequested_. While running_ is set, the Cancel/Stop
 * button, Escape and the window's close only set stopRequested_, and the run reads that flag
 * through the monitor.
 */
#include "wizards/document_transfer_window.h"

#include "db/error_report.h"
#include "db/session.h"
#include "platform/widgets/form_helpers.h"
#include "wizards/document_transfer_files.h"
#include "wizards/document_transfer_harness.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace veranth::wizards {
namespace {

// kKeyRole holds each tree item's node key, which SelectGroup matches against groups_. kTagRole
// stores the node's tag, which nothing in this file reads back.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kTagRole = Qt::UserRole + 1;
// Shared tooltip for the orphan box and both sub-folder boxes.
const QString kOrganiseTip = QStringLiteral("Organise documents by client within target folder");

// Check builds a checkbox parented to `parent`, so Qt deletes it with that widget.
QCheckBox* Check(QWidget* parent, const char* name, const QString& caption, const QString& tip, bool ticked) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setToolTip(tip);
    box->setChecked(ticked);
    return box;
}

// ReferenceBox gives a box that accepts only digits or nothing, which is the only kind of
// reference bound the query accepts.
QLineEdit* ReferenceBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    // Digits as typed characters; editing keys (backspace, delete, arrows) work as in any box.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
    return box;
}

}  // namespace

// A null `files` falls back to MakeTransferFiles on the session's output, and a missing map falls
// back to the site's path map. Both members are set before the body runs, so the harness and the
// run always have them.
FrmPostroomTransfer::FrmPostroomTransfer(db::Session& session, QWidget* parent, std::unique_ptr<TransferFiles> files,
                                         std::optional<platform::PathMap> map)
    : QDialog(parent), session_(session), files_(files ? std::move(files) : MakeTransferFiles(session.Output())),
      map_(map ? std::move(*map) : platform::PathMap::FromSite()) {
    setObjectName(QStringLiteral("frmPostroomTransfer"));
    setWindowTitle(QString::fromLatin1(kDocumentTransferTitle));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setSizeGripEnabled(true);
    BuildControls();

    ShowClientGroups();
    // Browsing is the only way to set a destination, so without the DocumanBatch table no
    // destination can be chosen, and Run can then be enabled only through the harness box.
    cmdBrowse_->setEnabled(DocumanBatchAvailable(session_));
    // Run starts disabled; CheckRunAllowed or ticking the harness box enables it.
    cmdPerformAction_->setEnabled(false);
    // The extended options lie below the first view until the window is enlarged.
    resize(platform::TwipsToPixels(this, 8400), platform::TwipsToPixels(this, 5200));
}

FrmPostroomTransfer::~FrmPostroomTransfer() = default;

void FrmPostroomTransfer::BuildControls() {
    auto* page = new QWidget;
    txtImagePath_ = new QLineEdit(page);
    txtImagePath_->setObjectName(QStringLiteral("txtImagePath"));
    txtImagePath_->setReadOnly(true);
    // Read-only and disabled, so the destination can change only through BrowseForFolder.
    txtImagePath_->setEnabled(false);
    cmdBrowse_ = new QPushButton(QStringLiteral("..."), page);
    cmdBrowse_->setObjectName(QStringLiteral("cmdBrowse(0)"));
    cmdBrowse_->setFixedWidth(platform::TwipsToPixels(this, 400));

    chkIncludeImages_ = Check(page, "chkIncludeImages", QStringLiteral("Include Attachments"),
                              QStringLiteral("Attachments are external files attached to diary entries"), true);
    chkIncludePostRoom_ = Check(page, "chkIncludePostRoom", QStringLiteral("Include Documents"),
                                QStringLiteral("Documents are scans or emails etc. created using Corvane modules"), true);
    chkRenameFiles_ = Check(page, "chkRenameFiles", QStringLiteral("Rename Files"),
                            QStringLiteral("Tick to rename the files moved using a prescribed name pattern"), false);
    // The rename box and the pattern list are disabled, and Options() reads neither of them.
    chkRenameFiles_->setEnabled(false);
    cboRenamePatterns_ = new QComboBox(page);
    cboRenamePatterns_->setObjectName(QStringLiteral("cboRenamePatterns"));
    cboRenamePatterns_->setEditable(true);
    cboRenamePatterns_->addItems({QStringLiteral("Keep original name"), QStringLiteral("CV References"), QStringLiteral("Version 1"),
                                  QStringLiteral("Quendale")});
    cboRenamePatterns_->setCurrentText(QStringLiteral("CV References"));
    cboRenamePatterns_->setEnabled(false);
    // No step of a run depends on it, so it is shown for what it says and cannot be changed.
    chkRetrieveOrphans_ = Check(page, "chkRetrieveOrphans", QStringLiteral("Attempt to retrieve orphan documents"), kOrganiseTip, true);
    chkRetrieveOrphans_->setEnabled(false);
    tvClientGroups_ = new QTreeWidget(page);
    tvClientGroups_->setObjectName(QStringLiteral("tvClientGroups"));
    tvClientGroups_->setHeaderHidden(true);
    chkCreateClientSubfolder_ = Check(page, "chkCreateClientSubfolder", QStringLiteral("Create sub-folder per client"), kOrganiseTip, true);
    chkCreatePlanSubfolder_ = Check(page, "chkCreatePlanSubfolder", QStringLiteral("Create sub-folder per plan"), kOrganiseTip, false);
    chkMaintainLinks_ = Check(page, "chkMaintainLinks", QStringLiteral("Maintain Corvane links"),
                              QStringLiteral("Tick to maintain CV access to the new document location (recommended if originals are "
                                             "being removed)"),
                              false);
    chkRemoveOriginal_ = Check(page, "chkRemoveOriginal", QStringLiteral("Remove originals"),
                               QStringLiteral("Leave unticked to leave a copy of the file in the original location"), false);
    // Starts disabled because Maintain links starts unticked; the toggled connection made later
    // keeps the two boxes in step after that.
    chkRemoveOriginal_->setEnabled(false);
    cmdPerformAction_ = new QPushButton(QStringLiteral("Run"), page);
    cmdPerformAction_->setObjectName(QStringLiteral("cmdPerformAction"));
    cmdExit_ = new QPushButton(QStringLiteral("Cancel"), page);
    cmdExit_->setObjectName(QStringLiteral("cmdExit"));

    // Holds the reference range and the harness box. It is added last in the column, so it sits
    // below the buttons.
    fraExtension_ = new QGroupBox(QStringLiteral("Extended Options"), page);
    fraExtension_->setObjectName(QStringLiteral("fra_Extension"));
    txtRefRange_[0] = ReferenceBox(fraExtension_, "txtRefRange(0)");
    txtRefRange_[1] = ReferenceBox(fraExtension_, "txtRefRange(1)");
    chkHarness_ = Check(fraExtension_, "chkHarness", QStringLiteral("Harness mode"), QString(), false);
    auto* extension = new QGridLayout(fraExtension_);
    extension->addWidget(new QLabel(QStringLiteral("Minimum Reference"), fraExtension_), 0, 0);
    extension->addWidget(txtRefRange_[0], 0, 1);
    extension->addWidget(new QLabel(QStringLiteral("Maximum Reference"), fraExtension_), 1, 0);
    extension->addWidget(txtRefRange_[1], 1, 1);
    extension->addWidget(chkHarness_, 2, 0, 1, 2);

    auto* destination = new QHBoxLayout;
    destination->addWidget(new QLabel(QStringLiteral("Destination folder:"), page));
    destination->addWidget(txtImagePath_, 1);
    destination->addWidget(cmdBrowse_);
    auto* options = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{chkIncludeImages_, chkIncludePostRoom_, chkRenameFiles_, cboRenamePatterns_,
                                                      chkRetrieveOrphans_, chkCreateClientSubfolder_, chkCreatePlanSubfolder_,
                                                      chkMaintainLinks_, chkRemoveOriginal_})
        options->addWidget(w);
    options->addStretch(1);
    auto* groups = new QVBoxLayout;
    groups->addWidget(new QLabel(QStringLiteral("Client Group:"), page));
    groups->addWidget(tvClientGroups_, 1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(options);
    middle->addLayout(groups, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdPerformAction_);
    buttons->addWidget(cmdExit_);
    auto* column = new QVBoxLayout(page);
    column->addLayout(destination);
    column->addLayout(middle, 1);
    column->addLayout(buttons);
    column->addWidget(fraExtension_);
    // The page's minimum height of 6600 twips is more than the 5200-twip height the constructor
    // gives the window, so the scroll area hides the extended frame until the window is enlarged.
    page->setMinimumHeight(platform::TwipsToPixels(this, 6600));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollOptions"));
    // Lets the page stretch to the viewport when the window grows, instead of staying at its size
    // hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    statusBar_->setSizeGripEnabled(false);
    panel1_ = new QLabel(statusBar_);
    panel1_->setObjectName(QStringLiteral("StatusBarPanel1"));
    panel2_ = new QLabel(statusBar_);
    panel2_->setObjectName(QStringLiteral("StatusBarPanel2"));
    statusBar_->addWidget(panel1_, 1);
    statusBar_->addWidget(panel2_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll, 1);
    outer->addWidget(statusBar_);

    connect(cmdBrowse_, &QPushButton::clicked, this, [this] { BrowseForFolder(); });
    // These use clicked, which fires only on user action, so changes made in code do not re-run
    // the check and its error message.
    connect(chkIncludeImages_, &QCheckBox::clicked, this, [this] { CheckRunAllowed(); });
    connect(chkIncludePostRoom_, &QCheckBox::clicked, this, [this] { CheckRunAllowed(); });
    // The harness uses neither the destination nor the include boxes, so ticking it enables Run
    // outright. Unticking hands the decision back to CheckRunAllowed.
    connect(chkHarness_, &QCheckBox::clicked, this, [this](bool ticked) {
        if (ticked) cmdPerformAction_->setEnabled(true);
        else CheckRunAllowed();
    });
    // These are connected after the boxes get their first ticks. The plan box therefore keeps its
    // default enabled state, which fits because the client box starts ticked.
    connect(chkCreateClientSubfolder_, &QCheckBox::toggled, this, [this](bool ticked) {
        if (!ticked) chkCreatePlanSubfolder_->setChecked(false);
        chkCreatePlanSubfolder_->setEnabled(ticked);
    });
    connect(chkMaintainLinks_, &QCheckBox::toggled, this, [this](bool ticked) {
        if (!ticked) chkRemoveOriginal_->setChecked(false);
        chkRemoveOriginal_->setEnabled(ticked);
    });
    // Both clicking a group and collapsing it make that group the selection.
    connect(tvClientGroups_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { SelectGroup(node); });
    connect(tvClientGroups_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) { SelectGroup(node); });
    connect(cmdPerformAction_, &QPushButton::clicked, this, [this] { PerformAction(); });
    connect(cmdExit_, &QPushButton::clicked, this, [this] { ExitClicked(); });
}

// The tree is built from the flat node list through byKey. A node whose parentKey has not been
// seen yet becomes a top-level item, so parents must come before their children in the loaded
// list.
void FrmPostroomTransfer::ShowClientGroups() {
    tvClientGroups_->clear();
    groups_.clear();
    // With no database the tree stays empty and the selection fields are left as they were.
    if (!session_.database) return;
    groups_ = LoadClientGroups(*session_.database);
    QHash<QString, QTreeWidgetItem*> byKey;
    QTreeWidgetItem* root = nullptr;
    for (const ClientGroupNode& node : groups_) {
        QTreeWidgetItem* parent = byKey.value(node.parentKey);
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvClientGroups_);
        item->setText(0, node.text);
        item->setData(0, kKeyRole, node.key);
        item->setData(0, kTagRole, node.tag);
        QFont font = item->font(0);
        font.setBold(node.bold);
        item->setFont(0, font);
        byKey.insert(node.key, item);
        // When there are several top-level items, root ends as the last one.
        if (!parent) root = item;
    }
    if (root) {
        tvClientGroups_->setCurrentItem(root);
        root->setExpanded(true);
        tvClientGroups_->scrollToItem(root);
    }
    // The selection is reset to all clients whichever item is highlighted; it changes only when
    // the user clicks or collapses a group.
    selectedGroup_ = -1;
    selectedCaption_ = QStringLiteral("All Clients");
}

// An item whose key matches no node leaves the previous selection in place. The second panel keeps
// its current text.
void FrmPostroomTransfer::SelectGroup(QTreeWidgetItem* node) {
    if (!node) return;
    const QString key = node->data(0, kKeyRole).toString();
    for (const ClientGroupNode& group : groups_) {
        if (group.key != key) continue;
        selectedGroup_ = group.Group();
        selectedCaption_ = group.Caption();
    }
    SetPanels(QStringLiteral("Client Group Ref: ") + QString::number(selectedGroup_), panel2_->text());
}

void FrmPostroomTransfer::BrowseForFolder() {
    if (const auto folder = session_.Prompter().BrowseFolder(QStringLiteral("Select the destination of your documents:"), txtImagePath_->text())) {
        // The path is cut at the first NUL character, if there is one; for example "C:\Out"
        // followed by NUL and more text becomes "C:\Out". An empty result leaves the old
        // destination in the box.
        const QString path = folder->left(folder->indexOf(QChar(0)) < 0 ? folder->size() : folder->indexOf(QChar(0)));
        if (!path.isEmpty()) txtImagePath_->setText(path);
    }
    // Runs even when the browse was cancelled, so the enabled state of Run reflects the current
    // boxes.
    CheckRunAllowed();
}

// Run is disabled only when both include boxes are clear, which also shows the error. Otherwise it
// is enabled once a destination is set, and left as it is while none is set.
void FrmPostroomTransfer::CheckRunAllowed() {
    if (!chkIncludeImages_->isChecked() && !chkIncludePostRoom_->isChecked()) {
        cmdPerformAction_->setEnabled(false);
        session_.Prompter().Message({QStringLiteral("You must select either Images or PostRoom for transfer."), QStringLiteral("Error"),
                                     platform::MessageButtons::Ok, platform::MessageIcon::None, 1});
    } else if (!txtImagePath_->text().isEmpty()) {
        cmdPerformAction_->setEnabled(true);
    }
}

// Reads the widgets as they are now; the group and caption come from the last tree selection, not
// from the highlighted item.
TransferOptions FrmPostroomTransfer::Options() const {
    TransferOptions o;
    o.destination = txtImagePath_->text();
    o.includeAttachments = chkIncludeImages_->isChecked();
    o.includeDocuments = chkIncludePostRoom_->isChecked();
    o.clientSubfolder = chkCreateClientSubfolder_->isChecked();
    o.planSubfolder = chkCreatePlanSubfolder_->isChecked();
    o.maintainLinks = chkMaintainLinks_->isChecked();
    o.removeOriginals = chkRemoveOriginal_->isChecked();
    o.group = selectedGroup_;
    o.groupCaption = selectedCaption_;
    o.minimumRef = txtRefRange_[0]->text();
    o.maximumRef = txtRefRange_[1]->text();
    return o;
}

void FrmPostroomTransfer::PerformAction() {
    // A second Run while one is going is ignored.
    if (running_) return;
    running_ = true;
    stopRequested_ = false;
    cmdPerformAction_->setEnabled(false);
    db::Guarded(session_, [&] {
        // The harness returns early from the lambda. lastResult_ is then unchanged, so the exit
        // button's caption afterwards still follows the previous transfer's result.
        if (chkHarness_->isChecked()) {
            SetPanels(QStringLiteral("Creating test documents..."), QString());
            const HarnessResult h = MakeDocsForTest(session_, map_, *files_);
            SetPanels(QStringLiteral("Harness: %1 file(s) created, %2 already there%3")
                          .arg(h.created)
                          .arg(h.present)
                          .arg(h.cancelled ? QStringLiteral(" (cancelled)") : QString()),
                      QString());
            return;
        }
        // The exit button reads "Stop" only during a real transfer; clicking it then only sets the
        // stop flag.
        cmdExit_->setText(QStringLiteral("Stop"));
        // The first callback writes both status panels. The second is the stop poll, which returns
        // stopRequested_ as set by ExitClicked, reject or closeEvent.
        TransferMonitor monitor{[this](const QString& p1, const QString& p2) { SetPanels(p1, p2); },
                                [this] { return stopRequested_; }};
        lastResult_ = RunDocumentTransfer(session_, Options(), map_, *files_, monitor);
    });
    running_ = false;
    cmdPerformAction_->setEnabled(true);
    // "Close" once a transfer has started, since there is then something done to leave; "Cancel"
    // otherwise.
    cmdExit_->setText(lastResult_.started ? QStringLiteral("Close") : QStringLiteral("Cancel"));
}

// While running, the button only asks the run to stop and the window stays open; otherwise it
// accepts the dialog.
void FrmPostroomTransfer::ExitClicked() {
    if (running_) {
        stopRequested_ = true;
        return;
    }
    accept();
}

void FrmPostroomTransfer::reject() {
    // Escape or the window's close while a run goes asks it to stop; the window stays until it has.
    if (running_) {
        stopRequested_ = true;
        return;
    }
    QDialog::reject();
}

// The close is ignored while a run goes, so the window and the run's state stay in place until the
// run returns.
void FrmPostroomTransfer::closeEvent(QCloseEvent* event) {
    if (running_) {
        stopRequested_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void FrmPostroomTransfer::SetPanels(const QString& panel1, const QString& panel2) {
    panel1_->setText(panel1);
    panel2_->setText(panel2);
}

}  // namespace veranth::wizards
