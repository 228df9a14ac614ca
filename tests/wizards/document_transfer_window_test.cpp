/*
 * These tests drive the document transfer window through its named child widgets with simulated
 * clicks and keys. They check the enable rules between options, folder selection, the client group
 * tree and a run stopped part-way. WindowFixture builds on TransferFixture, and each test must
 * call Open before any control helper, because the helpers search the window that Open creates.
 * Answer sets the folder browser's reply before the browse click, and Messages collects any
 * message boxes shown. The last test uses onYield to press a button while a transfer is running.
 */
#include "wizards/document_transfer_window.h"

#include "tests/wizards/transfer_fixture.h"
#include "wizards/document_transfer_files.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace veranth::wizards {
namespace {

using testing::TransferFixture;

// Looks a child widget up by object name. A missing control records a non-fatal failure that
// carries the name, then returns null.
template <class W>
W* Control(QWidget& window, const char* name) {
    W* w = window.findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

struct WindowFixture : TransferFixture {
    // Stays empty until Open, so every helper below needs Open to have run first.
    std::unique_ptr<FrmPostroomTransfer> window;

    void Open() {
        // Built from the fixture's session, disk files and map with no parent. It is shown so that
        // isVisible and real mouse events work.
        window = std::make_unique<FrmPostroomTransfer>(session, nullptr, MakeDiskFiles(), map);
        window->show();
    }
    QCheckBox* Box(const char* name) { return Control<QCheckBox>(*window, name); }
    QPushButton* Button(const char* name) { return Control<QPushButton>(*window, name); }
    // Presses 4 pixels in from the left edge at mid-height, where a check box's indicator sits, so
    // the click toggles it through real mouse events rather than through click().
    void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2)); }
    // Reads the status bar's first panel, which shows the selected group ref and the end-of-run
    // text.
    QString Panel1() { return Control<QLabel>(*window, "StatusBarPanel1")->text(); }
};

TEST(FrmPostroomTransfer, OptionsFollowTheirEnableRules) {
    WindowFixture f;
    f.Open();
    FrmPostroomTransfer& w = *f.window;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Document Transfer"));
    EXPECT_TRUE(f.Button("cmdBrowse(0)")->isEnabled());
    EXPECT_FALSE(f.Button("cmdPerformAction")->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(w, "txtImagePath")->isEnabled());
    EXPECT_FALSE(f.Box("chkRenameFiles")->isEnabled());
    EXPECT_FALSE(f.Box("chkRetrieveOrphans")->isEnabled());
    EXPECT_FALSE(f.Box("chkRemoveOriginal")->isEnabled());

    // Ticked beforehand so that the client-subfolder click can be seen clearing it as well as
    // disabling it.
    f.Box("chkCreatePlanSubfolder")->setChecked(true);
    f.Click(f.Box("chkCreateClientSubfolder"));
    EXPECT_FALSE(f.Box("chkCreatePlanSubfolder")->isChecked());
    EXPECT_FALSE(f.Box("chkCreatePlanSubfolder")->isEnabled());
    f.Click(f.Box("chkCreateClientSubfolder"));
    EXPECT_TRUE(f.Box("chkCreatePlanSubfolder")->isEnabled());

    // Remove original is enabled only while maintain links is ticked, and unticking maintain links
    // also clears it.
    f.Click(f.Box("chkMaintainLinks"));
    EXPECT_TRUE(f.Box("chkRemoveOriginal")->isEnabled());
    f.Click(f.Box("chkRemoveOriginal"));
    f.Click(f.Box("chkMaintainLinks"));
    EXPECT_FALSE(f.Box("chkRemoveOriginal")->isChecked());
    EXPECT_FALSE(f.Box("chkRemoveOriginal")->isEnabled());

    // A destination enables Run; no kind of file to transfer disables it, with a box.
    const QString destination = f.Local(QStringLiteral("new"));
    // A reply of "file:" followed by a path makes the folder browser return that path.
    f.Answer(("file:" + destination).toUtf8().constData());
    f.Click(f.Button("cmdBrowse(0)"));
    EXPECT_EQ(Control<QLineEdit>(w, "txtImagePath")->text(), destination);
    EXPECT_TRUE(f.Button("cmdPerformAction")->isEnabled());
    // Unticking only Images still leaves PostRoom, so no message is shown and Run stays enabled.
    f.Click(f.Box("chkIncludeImages"));
    EXPECT_TRUE(f.Messages().isEmpty());
    f.Click(f.Box("chkIncludePostRoom"));
    EXPECT_FALSE(f.Button("cmdPerformAction")->isEnabled());
    EXPECT_EQ(f.Messages().value(0), QStringLiteral("[Error] You must select either Images or PostRoom for transfer."));
    f.Click(f.Box("chkIncludePostRoom"));
    EXPECT_TRUE(f.Button("cmdPerformAction")->isEnabled());
    // Cancelling the folder browser keeps the destination.
    f.Answer("cancel");
    f.Click(f.Button("cmdBrowse(0)"));
    EXPECT_EQ(Control<QLineEdit>(w, "txtImagePath")->text(), destination);

    // The reference boxes take digits and the editing keys, nothing else.
    auto* minimum = Control<QLineEdit>(w, "txtRefRange(0)");
    // keyClicks sends each character in turn, so "12a3-" is filtered to "123".
    QTest::keyClicks(minimum, QStringLiteral("12a3-"));
    EXPECT_EQ(minimum->text(), QStringLiteral("123"));
    QTest::keyClick(minimum, Qt::Key_Backspace);
    EXPECT_EQ(minimum->text(), QStringLiteral("12"));
    // Options reads the edited text back, so the edit is seen without a run.
    EXPECT_EQ(w.Options().minimumRef, QStringLiteral("12"));
}

// Dropping DocumanBatch removes the store. Browse is then disabled quietly, while harness mode can
// still enable Run.
TEST(FrmPostroomTransfer, HarnessModeEnablesRunAndAStoreMissingDisablesBrowse) {
    WindowFixture f;
    f.Main().execute(QStringLiteral("DROP TABLE DocumanBatch"));
    f.Open();
    EXPECT_FALSE(f.Button("cmdBrowse(0)")->isEnabled());
    EXPECT_TRUE(f.Messages().isEmpty()) << "a missing store is no error";
    f.Box("chkHarness")->click();
    EXPECT_TRUE(f.Button("cmdPerformAction")->isEnabled());
    // Unticked again, Run keeps its state; without a destination a run says so and does nothing.
    f.Box("chkHarness")->click();
    ASSERT_TRUE(f.Button("cmdPerformAction")->isEnabled());
    f.Button("cmdPerformAction")->click();
    // The button still reads Cancel, which shows that no run started.
    EXPECT_EQ(f.Messages().value(0), QStringLiteral("[Document Transfer] Choose the destination folder first."));
    EXPECT_EQ(f.Button("cmdExit")->text(), QStringLiteral("Cancel"));
}

// Group 900 sits under the root and 902 under 900. Groups that have children are bold, leaves are
// not, and the root stands for all clients as -1.
TEST(FrmPostroomTransfer, TheTreeSelectsAGroupByClickOrCollapse) {
    WindowFixture f;
    f.Sql(QStringLiteral("INSERT INTO ClientGroups (ClGroupRef, ClGroupName, ParentGroupRef) VALUES (900, 'North', 0)"));
    f.Sql(QStringLiteral("INSERT INTO ClientGroups (ClGroupRef, ClGroupName, ParentGroupRef) VALUES (902, 'Leeds', 900)"));
    f.Open();
    auto* tree = Control<QTreeWidget>(*f.window, "tvClientGroups");
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("All Clients"));
    EXPECT_TRUE(root->font(0).bold());
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(tree->currentItem(), root);
    QTreeWidgetItem* north = root->child(0);
    ASSERT_NE(north, nullptr);
    EXPECT_TRUE(north->font(0).bold());
    EXPECT_FALSE(north->child(0)->font(0).bold());
    EXPECT_EQ(f.window->SelectedGroup(), -1);

    // Expanded first so the child has a visible rect to click.
    north->setExpanded(true);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(north->child(0)).center());
    EXPECT_EQ(f.window->SelectedGroup(), 902);
    EXPECT_EQ(f.Panel1(), QStringLiteral("Client Group Ref: 902"));
    EXPECT_EQ(f.window->Options().groupCaption, QStringLiteral("Leeds [902]"));
    // Collapsing North hides the selected child, so the selection moves up to 900.
    north->setExpanded(false);
    EXPECT_EQ(f.window->SelectedGroup(), 900);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(root).center());
    EXPECT_EQ(f.window->SelectedGroup(), -1);
    EXPECT_EQ(f.Panel1(), QStringLiteral("Client Group Ref: -1"));
}

// Three attachments for client 1, each with a file on disk, so a run that is stopped after the
// first record leaves the other two untransferred.
TEST(FrmPostroomTransfer, RunTransfersAndStopEndsItAfterTheCurrentRecord) {
    WindowFixture f;
    f.Client(1, QStringLiteral("Smith"));
    for (int i = 1; i <= 3; ++i) {
        f.Attachment(1000 + i, 1, 0, TransferFixture::Win(QStringLiteral("old/")), QStringLiteral("%1.doc").arg(i));
        f.PutFile(QStringLiteral("old/%1.doc").arg(i), "x");
    }
    // The destination folder exists before the run.
    QDir().mkpath(f.Local(QStringLiteral("new")));
    f.Open();
    f.Answer(("file:" + f.Local(QStringLiteral("new"))).toUtf8().constData());
    f.Click(f.Button("cmdBrowse(0)"));
    QString exitWhileRunning;
    // The guard makes the hook act on the first yield only. It records the exit button's caption
    // during the run, then presses it to ask for a stop.
    f.onYield = [&] {
        if (!exitWhileRunning.isEmpty()) return;
        exitWhileRunning = f.Button("cmdExit")->text();
        f.Button("cmdExit")->click();
    };
    f.Click(f.Button("cmdPerformAction"));
    EXPECT_EQ(exitWhileRunning, QStringLiteral("Stop"));
    EXPECT_TRUE(f.window->isVisible()) << "Stop does not close the window";
    EXPECT_TRUE(f.window->LastResult().stopped);
    // Only 1.doc was transferred, because the stop takes effect after the record in hand.
    EXPECT_EQ(f.window->LastResult().processed, 1);
    EXPECT_EQ(f.Button("cmdExit")->text(), QStringLiteral("Close"));
    EXPECT_EQ(f.Panel1(), QStringLiteral("Transfer completed"));
    EXPECT_TRUE(f.Exists(QStringLiteral("new/Smith J [1]/1.doc")));
    EXPECT_FALSE(f.Exists(QStringLiteral("new/Smith J [1]/2.doc")));
    EXPECT_TRUE(f.Button("cmdPerformAction")->isEnabled()) << "a second run may follow";
    // Once the run has ended, the same button reads Close and closes the window.
    f.Click(f.Button("cmdExit"));
    EXPECT_FALSE(f.window->isVisible());
}

}  // namespace
}  // namespace veranth::wizards
