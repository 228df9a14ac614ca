#pragma once

#include "platform/path_map.h"
#include "wizards/document_transfer.h"
#include "wizards/document_transfer_files.h"
#include "wizards/document_transfer_groups.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace veranth::db {
class Session;
}

namespace veranth::wizards {

// frmPostroomTransfer, "Document Transfer": the destination, what to transfer and how, the
// client group and, below the first view, the reference range and the harness. Run starts the
// transfer (or the harness); while it runs Cancel reads "Stop" and stops it after the current
// record.
class FrmPostroomTransfer : public QDialog {
    Q_OBJECT
public:
    // The site's path map and the real file system unless a test hands others in.
    FrmPostroomTransfer(db::Session& session, QWidget* parent = nullptr, std::unique_ptr<TransferFiles> files = nullptr,
                        std::optional<platform::PathMap> map = std::nullopt);
    ~FrmPostroomTransfer() override;

    // -1 for all clients.
    std::int32_t SelectedGroup() const { return selectedGroup_; }
    TransferOptions Options() const;
    const TransferResult& LastResult() const { return lastResult_; }
    bool Running() const { return running_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void BuildControls();
    void ShowClientGroups();
    void SelectGroup(QTreeWidgetItem* node);
    void BrowseForFolder();
    void CheckRunAllowed();
    void PerformAction();
    void ExitClicked();
    void SetPanels(const QString& panel1, const QString& panel2);

    db::Session& session_;
    std::unique_ptr<TransferFiles> files_;
    platform::PathMap map_;
    std::vector<ClientGroupNode> groups_;
    std::int32_t selectedGroup_ = -1;
    QString selectedCaption_;
    bool running_ = false;
    bool stopRequested_ = false;
    TransferResult lastResult_;

    QLineEdit* txtImagePath_;
    QPushButton* cmdBrowse_;
    QCheckBox* chkIncludeImages_;
    QCheckBox* chkIncludePostRoom_;
    QCheckBox* chkRenameFiles_;
    QComboBox* cboRenamePatterns_;
    QCheckBox* chkRetrieveOrphans_;
    QTreeWidget* tvClientGroups_;
    QCheckBox* chkCreateClientSubfolder_;
    QCheckBox* chkCreatePlanSubfolder_;
    QCheckBox* chkMaintainLinks_;
    QCheckBox* chkRemoveOriginal_;
    QPushButton* cmdPerformAction_;
    QPushButton* cmdExit_;
    QGroupBox* fraExtension_;
    QLineEdit* txtRefRange_[2];
    QCheckBox* chkHarness_;
    QStatusBar* statusBar_;
    QLabel* panel1_;
    QLabel* panel2_;
};

}  // namespace veranth::wizards
