/*
 * Tests the dialog that changes or converts the database ID. In Change mode it shows the stored ID
 * in txt_DBID and, after the queued confirmation, OK writes the new value. In Convert mode it
 * shows two more labels and runs the conversion while the window stays open. The tests reach into
 * a running conversion through the fixture's onYield callback, which fires at the run's yields.
 * From there they press Cancel, Esc or close. The window and the run share one AbortRequest.
 */
#include "repairs/database_id_window.h"

#include "tests/repairs/repair_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace veranth::repairs {
namespace {

using testing::RepairFixture;

// Finds a child widget by object name. A missing one is reported as a non-fatal failure naming the
// widget, and null is returned. gtest's ASSERT macros cannot be used here because the function
// returns a value.
template <class W>
W* Control(QWidget& window, const char* name) {
    W* w = window.findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

TEST(MdlDBID, LoadsTheCurrentIdAndChangesItOnOk) {
    RepairFixture f(true);
    AbortRequest abort;
    MdlDBID window(f.session, DatabaseIdMode::Change, abort);
    window.show();
    EXPECT_EQ(window.objectName(), QStringLiteral("mdl_DBID"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Change Database ID"));
    EXPECT_TRUE(Control<QLabel>(window, "Label1")->isVisible());
    EXPECT_FALSE(Control<QLabel>(window, "Label3")->isVisible());
    EXPECT_FALSE(Control<QLabel>(window, "Label4")->isVisible());
    EXPECT_EQ(Control<QLabel>(window, "Label2")->text(), QStringLiteral("Database ID"));
    auto* box = Control<QLineEdit>(window, "txt_DBID");
    // The box is filled with the stored BranchID as soon as the window opens, before the user
    // types anything.
    EXPECT_EQ(box->text(), QStringLiteral("12"));
    EXPECT_TRUE(Control<QPushButton>(window, "Command1")->isDefault());

    box->setText(QStringLiteral("345"));
    // Queues the answer to the confirmation that OK asks before changing anything; without it the
    // prompt would have nothing to return.
    f.Answer("yes");
    QTest::mouseClick(Control<QPushButton>(window, "Command1"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.Result().status, UtilityResult::Status::Done);
    EXPECT_EQ(f.Scalar(QStringLiteral("SELECT BranchID FROM SystemOptions")), QStringLiteral("345"));
}

TEST(MdlDBID, CancelDuringAConversionStopsItAndClosesAfterwards) {
    RepairFixture f(true);
    const testing::DatabaseContents before = testing::ContentsOf(f.Main());
    AbortRequest abort;
    MdlDBID window(f.session, DatabaseIdMode::Convert, abort);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Convert Database ID and References"));
    EXPECT_TRUE(Control<QLabel>(window, "Label3")->isVisible());
    EXPECT_TRUE(Control<QLabel>(window, "Label4")->isVisible());
    auto* ok = Control<QPushButton>(window, "Command1");
    auto* cancel = Control<QPushButton>(window, "Command2");
    bool visibleWhileRunning = false;
    bool okEnabledWhileRunning = true;
    // Runs inside the conversion, at each yield. The abort.requested guard makes Cancel be clicked
    // only once, at the first yield. It also means the window's state is sampled at that moment,
    // while the run is still under way.
    f.onYield = [&] {
        if (abort.requested) return;
        cancel->click();
        visibleWhileRunning = window.isVisible();
        okEnabledWhileRunning = ok->isEnabled();
    };
    Control<QLineEdit>(window, "txt_DBID")->setText(QStringLiteral("345"));
    f.Answer("yes");
    ok->click();
    EXPECT_TRUE(visibleWhileRunning);
    EXPECT_FALSE(okEnabledWhileRunning);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.Result().failed());
    // The shared flag is reset once the run has ended and the window has closed, so the same
    // AbortRequest does not stop a later run.
    EXPECT_FALSE(abort.requested) << "cleared when the window closes after the run";
    EXPECT_TRUE(f.Messages().contains(QStringLiteral("[Database Change] The change to the database was NOT successful.")));
    EXPECT_EQ(testing::ContentsOf(f.Main()), before);
}

TEST(MdlDBID, EscOrClosingTheWindowDuringAConversionIsCancelAndTheWindowStaysModalUntilTheRunEnds) {
    const struct {
        const char* how;
        std::function<void(QWidget&)> cancel;
    } kWays[] = {
        {"Esc", [](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"the window's close", [](QWidget& w) { w.close(); }},
    };
    for (const auto& way : kWays) {
        SCOPED_TRACE(way.how);
        RepairFixture f(true);
        const testing::DatabaseContents before = testing::ContentsOf(f.Main());
        AbortRequest abort;
        MdlDBID window(f.session, DatabaseIdMode::Convert, abort);
        window.show();
        bool visibleWhileRunning = false;
        bool modalWhileRunning = false;
        // Each way of cancelling is tried at the first yield. The active modal widget must still
        // be this window, so nothing else can be used until the run returns.
        f.onYield = [&] {
            if (abort.requested) return;
            way.cancel(window);
            visibleWhileRunning = window.isVisible();
            modalWhileRunning = QApplication::activeModalWidget() == &window;
        };
        Control<QLineEdit>(window, "txt_DBID")->setText(QStringLiteral("345"));
        f.Answer("yes");
        Control<QPushButton>(window, "Command1")->click();
        EXPECT_TRUE(visibleWhileRunning);
        EXPECT_TRUE(modalWhileRunning) << "the main window stays blocked while the run goes on";
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(window.Result().failed());
        EXPECT_EQ(testing::ContentsOf(f.Main()), before);
    }
}

// With no run under way, Cancel only closes the window. No prompt is recorded, so nothing was
// asked.
TEST(MdlDBID, CancelWithoutARunJustCloses) {
    RepairFixture f;
    AbortRequest abort;
    MdlDBID window(f.session, DatabaseIdMode::Convert, abort);
    window.show();
    Control<QPushButton>(window, "Command2")->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(f.prompter.Records().isEmpty());
}

}  // namespace
}  // namespace veranth::repairs
