/*
 * Drives three repair windows with Qt Test on the fixture's sample data. FrmBranches lists
 * branches or managers in a bound grid and keeps the chosen row. FrmReAllocateBranch fills its two
 * branch fields from a picker callback and runs the credit move when OK is pressed.
 * MdlObjectivesFix shows the cut-off date from the profile and runs the fix once. Controls are
 * found by object name, and grid rows are waited for because they load on the event loop.
 */
#include "repairs/branch_credits_window.h"
#include "repairs/branches_window.h"
#include "repairs/objectives_window.h"

#include "engine/conversions.h"
#include "tests/repairs/repair_fixture.h"
#include "views/bound_grid.h"
#include "views/data_control.h"
#include "views/lazy_grid_model.h"

#include <QApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace veranth::repairs {
namespace {

using testing::RepairFixture;

template <class W>
W* Control(QWidget& window, const char* name) {
    // A missing control fails the current test, and the null is still returned to the caller.
    W* w = window.findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The grid reads its rows on the event loop.
void WaitForRows(views::BoundGrid* grid, int rows) {
    // Checks up to 200 times, 5 ms apart, about one second in all, with events processed between
    // checks.
    for (int i = 0; i < 200 && grid->model()->rowCount() < rows; ++i) QTest::qWait(5);
    ASSERT_EQ(grid->model()->rowCount(), rows);
}

// Column 1 holds the name.
void PickRow(views::BoundGrid* grid, int row) { grid->setCurrentIndex(grid->model()->index(row, 1)); }

QString Ref(int serial) { return QString::number(fixtures::reference(12, serial)); }

TEST(FrmBranches, ListsTheBranchesAndKeepsTheRowChosenByOkOrDoubleClick) {
    RepairFixture f(true);
    // A fresh window on the same fixture for each way of choosing.
    for (const bool doubleClick : {false, true}) {
        FrmBranches window(f.session, false);
        window.show();
        EXPECT_EQ(window.objectName(), QStringLiteral("frmBranches"));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Select Branch..."));
        EXPECT_TRUE(window.Data1()->ReadOnly());
        auto* grid = Control<views::BoundGrid>(window, "TDBGrid1");
        WaitForRows(grid, 3);
        PickRow(grid, 1);
        // Picking a row updates BranchRef and BranchName at once, before any button is pressed.
        EXPECT_EQ(window.BranchRef(), fixtures::reference(12, 202));
        EXPECT_EQ(window.BranchName(), QStringLiteral("Consultant 2"));
        if (doubleClick) {
            const QRect cell = grid->visualRect(grid->model()->index(1, 1));
            // The view takes a double-click on the row that the first press picked.
            QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            // Command3D3 is the window's OK.
            QTest::mouseClick(Control<QPushButton>(window, "Command3D3"), Qt::LeftButton);
        }
        // Either way, the dialog closes as accepted and the picked branch stays.
        EXPECT_FALSE(window.isVisible()) << doubleClick;
        EXPECT_EQ(window.result(), QDialog::Accepted) << doubleClick;
        EXPECT_EQ(window.BranchRef(), fixtures::reference(12, 202));
    }
}

TEST(FrmBranches, ManagersComeByNameAndCancelLeavesNoChoice) {
    RepairFixture f(true);
    // Renaming one manager so that it sorts first by name shows that managers come ordered by
    // name.
    f.Sql(QStringLiteral("UPDATE Managers SET FullName = 'Aardvark Life' WHERE ManagerRef = ") + Ref(305));
    FrmBranches window(f.session, true, QStringLiteral("Select Manager"));
    window.show();
    auto* grid = window.TDBGrid1();
    WaitForRows(grid, 8);
    // With no row picked, the first row is current, so BranchRef already gives that manager.
    EXPECT_EQ(grid->ColumnText(1), QStringLiteral("Aardvark Life"));
    EXPECT_EQ(window.BranchRef(), fixtures::reference(12, 305));
    // Command3D4 cancels, which also clears the choice.
    QTest::mouseClick(Control<QPushButton>(window, "Command3D4"), Qt::LeftButton);
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_EQ(window.BranchRef(), 0);
    EXPECT_TRUE(window.BranchName().isEmpty());
}

TEST(FrmReAllocateBranch, ChosenBranchesShowAndOkMovesTheCreditsWithTheWindowStillOpen) {
    RepairFixture f(true);
    const QString moved = QStringLiteral("SELECT COUNT(*) FROM CommissionCredits WHERE Type = 3 AND ConsultantRef = ") + Ref(202);
    const QString before = f.Scalar(moved);
    // The picker callback hands out these two in turn; at() throws if the window asks a third
    // time.
    std::vector<BranchChoice> answers{{static_cast<std::int32_t>(fixtures::reference(12, 201)), QStringLiteral("Consultant 1")},
                                      {static_cast<std::int32_t>(fixtures::reference(12, 202)), QStringLiteral("Consultant 2")}};
    size_t next = 0;
    FrmReAllocateBranch window(f.session, [&](BranchList, const QString&) -> std::optional<BranchChoice> { return answers.at(next++); });
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Re-Allocation of Branch Credits"));
    // The status frame stays hidden until a move runs.
    EXPECT_FALSE(Control<QGroupBox>(window, "fraStatus")->isVisible());
    // cmdBranch(0) sets the existing branch, and cmdBranch(1) the new one.
    QTest::mouseClick(Control<QPushButton>(window, "cmdBranch(0)"), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>(window, "cmdBranch(1)"), Qt::LeftButton);
    EXPECT_EQ(Control<QLineEdit>(window, "txtBranch(0)")->text(), QStringLiteral("Consultant 1"));
    EXPECT_EQ(Control<QLineEdit>(window, "txtBranch(1)")->text(), QStringLiteral("Consultant 2"));

    QTest::mouseClick(Control<QPushButton>(window, "Command3D3"), Qt::LeftButton);
    EXPECT_EQ(window.Result().status, UtilityResult::Status::Done);
    // The window stays open after the move and shows its outcome in the status frame.
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(Control<QGroupBox>(window, "fraStatus")->isVisible());
    EXPECT_EQ(Control<QLabel>(window, "lblStatus")->text(), QStringLiteral("All Commission Credit Records updated."));
    // OK is enabled again once the move is done.
    EXPECT_TRUE(Control<QPushButton>(window, "Command3D3")->isEnabled());
    // The sample's four credits of branch 201 earned by branch 202's consultants.
    EXPECT_EQ(f.Scalar(moved).toInt(), before.toInt() + 4);
}

TEST(MdlObjectivesFix, ShowsTheDefaultDayFirstAndFixesOnceThenCloses) {
    RepairFixture f(true);
    f.WriteProfile(QString(), QStringLiteral("ObjectivesFixDate=05-01-2004"));
    MdlObjectivesFix window(f.session, DefaultObjectivesCutOff());
    window.show();
    EXPECT_EQ(window.objectName(), QStringLiteral("mdl_ObjectivesFix"));
    // The date edit shows the profile's date, day first.
    EXPECT_EQ(Control<QDateEdit>(window, "edDate")->text(), QStringLiteral("05-01-2004"));
    EXPECT_TRUE(Control<QPushButton>(window, "Command3D1")->isDefault());
    // CancelPressed is true before any button is pressed.
    EXPECT_TRUE(window.CancelPressed());
    // Objectives2 as it was before the fix; afterwards Objectives1 must hold this value.
    const QString rotated = f.Scalar(QStringLiteral("SELECT Objectives2 FROM ClientExtraDetails WHERE ClientRef = ") + Ref(10001));
    QTest::mouseClick(Control<QPushButton>(window, "Command3D1"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.CancelPressed());
    EXPECT_EQ(f.Scalar(QStringLiteral("SELECT Objectives1 FROM ClientExtraDetails WHERE ClientRef = ") + Ref(10001)), rotated);
    // A single message reports the fix, so it ran once.
    EXPECT_EQ(f.Messages(), QStringList{QStringLiteral("[Objectives Fix] Updated all objectives successfully.")});
}

}  // namespace
}  // namespace veranth::repairs
