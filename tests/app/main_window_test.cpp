/*
 * Drives the main window FrmMDI against a SessionFixture and checks what a user sees: captions,
 * visible menu and toolbar items, the support-password gate, the recent list, child windows in the
 * MDI area, and what exit does with an open transaction. Each TEST_F gets a fresh fixture, then a
 * StatusBarSink, then a window built from both. The AppMainWindowEnd tests build their own so they
 * can delete the window or repeat the setup for each case. OpenShop creates and opens a one-table
 * file, OrdersInFile counts its rows over a second connection, and AddOrderInTransaction leaves
 * one uncommitted insert. Several tests save screenshots into the current directory.
 */
#include "app/main_window.h"

#include "app/errors_window.h"
#include "app/status_bar_sink.h"
#include "browser/database_window.h"
#include "engine/field_type.h"
#include "db/menu_tree.h"
#include "db/connection.h"
#include "db/recent_list.h"
#include "db/transactions.h"
#include "engine/errors.h"
#include "platform/support_password.h"
#include "platform/widgets/form_helpers.h"
#include "tests/support/session_fixture.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace veranth::app {
namespace {

// A native file holding the table Orders (OrderRef), opened as the current database.
QString OpenShop(testing::SessionFixture& f) {
    // The creating handle is closed inside the block, before the session opens the same path as
    // its current database.
    const QString path = f.dir.File(QStringLiteral("shop.mdb"));
    {
        auto db = f.engine.createDatabase(path);
        auto t = db->createTableDef(QStringLiteral("Orders"));
        t->fields().append(t->createField(QStringLiteral("OrderRef"), engine::FieldType::Long));
        db->tableDefs().append(t);
        db->close();
    }
    f.session.connection.dataType = QStringLiteral("Microsoft Access");
    f.session.connection.databaseName = path;
    db::OpenDatabaseByType(f.session, true);
    return path;
}

// The rows of Orders as the file holds them, read through a connection of its own.
std::int64_t OrdersInFile(testing::SessionFixture& f, const QString& path) {
    auto db = f.engine.openDatabase(path);
    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM Orders"), engine::RecordsetType::Snapshot);
    // The set is moved to its last row before recordCount is read; an empty set skips the move and
    // gives 0.
    if (!rs->eof()) rs->moveLast();
    return rs->recordCount();
}

// An order added inside the toolbar's transaction, noted as a view notes its writes.
void AddOrderInTransaction(FrmMDI& window, testing::SessionFixture& f) {
    // The toolbar's BeginTrans is the path under test. The assert leaves only this helper if no
    // transaction began.
    window.Action(QStringLiteral("BeginTrans"))->trigger();
    ASSERT_TRUE(f.session.connection.inTransaction);
    f.session.database->execute(QStringLiteral("INSERT INTO Orders (OrderRef) VALUES (1)"));
    // Marks the session as changed, which is what makes exit ask whether to commit.
    db::NoteDataChanged(f.session);
    // Drops what the prompter recorded during setup, so each test's message checks start empty.
    f.prompter.ClearRecords();
}

class AppMainWindow : public ::testing::Test {
protected:
    testing::SessionFixture f;
    StatusBarSink status;
    // Declared after f and status, so both exist when it is built and outlive it.
    FrmMDI window{f.session, status};

    // The captions of the visible items of a menu, separators as "-".
    QStringList VisibleItems(const char* menu) {
        // The menu is found by object name; hidden actions are skipped and separators become "-".
        QStringList captions;
        for (QAction* action : window.findChild<QMenu*>(QLatin1String(menu))->actions())
            if (action->isVisible()) captions.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return captions;
    }
    bool IsVisible(const char* name) { return window.Action(QLatin1String(name))->isVisible(); }
    bool IsEnabled(const char* name) { return window.Action(QLatin1String(name))->isEnabled(); }
};

TEST_F(AppMainWindow, StartsCaptionedWithItsAreaToolbarAndStatusBar) {
    window.Load();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Corvane - Veranth"));
    EXPECT_EQ(window.objectName(), QStringLiteral("frmMDI"));
    EXPECT_TRUE(window.isMaximized()) << "the first run opens maximised";
    EXPECT_NE(window.findChild<QMdiArea*>(QStringLiteral("mdiArea")), nullptr);
    EXPECT_NE(window.findChild<QStatusBar*>(QStringLiteral("stsStatusBar")), nullptr);
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("stsPanel1"))->text(), QStringLiteral("Ready"));
    // First run: field form and dynaset.
    EXPECT_TRUE(window.Action(QStringLiteral("NoDataControl"))->isChecked());
    EXPECT_TRUE(window.Action(QStringLiteral("Dynaset"))->isChecked());
    EXPECT_FALSE(window.Action(QStringLiteral("Table"))->isChecked());
    // With no database open, none of the three transaction buttons can be used.
    for (const char* name : {"BeginTrans", "Commit", "Rollback"}) EXPECT_FALSE(IsEnabled(name)) << name;
    EXPECT_EQ(window.Action(QStringLiteral("Rollback"))->toolTip(), QStringLiteral("Rollback current Transaction"));

    // Kept beside the build so a person can look at what the program shows.
    window.grab().toImage().save(QDir::currentPath() + QStringLiteral("/main_window.png"));
}

TEST_F(AppMainWindow, WithoutDatabaseOrPasswordTheMenusOfferOnlyTheBasics) {
    // The exact visible order, accelerators and separators included. Items behind the gate, such
    // as Open and New, are absent here.
    EXPECT_EQ(VisibleItems("mnuDatabase"), (QStringList{"&Close", "-", "&Import/Export...", "&Workspace...", "&Errors...", "-",
                                                        "Co&mpact MDB", "&Repair MDB", "-", "E&xit"}));
    EXPECT_FALSE(IsEnabled("mnuDBClose"));
    EXPECT_FALSE(IsEnabled("mnuDBImpExp"));
    EXPECT_EQ(VisibleItems("mnuUtil"), (QStringList{"&Display", "-", "Data &Form Designer...", "-", "&Clear Connection"}));
    EXPECT_FALSE(IsEnabled("mnuUDataFormDesigner")) << "the designer needs an open database";
    EXPECT_FALSE(IsVisible("mnuDBOBtrieve"));
    EXPECT_FALSE(IsVisible("mnuDBNBtrieve"));
    // Every item of the tree exists with its given name.
    for (const db::MenuItemDef& def : db::MainMenuTree()) EXPECT_NE(window.Action(QLatin1String(def.name)), nullptr) << def.name;
}

TEST_F(AppMainWindow, TheGateOpensTheFileMenusAndShowsTheRecentList) {
    // Three recent entries are stored and loaded before the gate opens, so their captions can be
    // checked afterwards.
    for (int k = 1; k <= 3; ++k) {
        f.Store(QStringLiteral("MRUDatabase%1").arg(k), QStringLiteral("/srv/db%1.mdb").arg(k));
        f.Store(QStringLiteral("MRUConnect%1").arg(k), QStringLiteral("Microsoft Access"));
    }
    db::LoadRecentList(f.session);
    // Sets a support password in the site folder. The password window is replaced by a callback
    // that counts its calls and returns answer.
    ASSERT_TRUE(platform::SupportPasswordChecker(f.SiteDir()).Set(QStringLiteral("x")));
    int shown = 0;
    bool answer = false;
    window.SetPasswordWindow([&] {
        ++shown;
        return answer;
    });

    // answer is false here, standing for both Cancel and a wrong password. The window is asked
    // once and the gated items stay hidden.
    window.Dispatch(QStringLiteral("mnu_DU_Display"));  // Cancel or a wrong password
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(IsVisible("mnuDBOpen"));
    EXPECT_TRUE(IsVisible("mnu_DU_Display"));
    EXPECT_TRUE(f.prompter.Records().isEmpty()) << "a wrong password gives no message";

    answer = true;
    // The same item with answer true opens the gate and hides the item itself.
    window.Dispatch(QStringLiteral("mnu_DU_Display"));
    EXPECT_TRUE(IsVisible("mnuDBOpen"));
    EXPECT_TRUE(IsVisible("mnuDBNew"));
    EXPECT_FALSE(IsVisible("mnu_DU_Display"));
    EXPECT_FALSE(IsVisible("mnuUBar2"));
    EXPECT_TRUE(IsVisible("mnuBarMRU"));
    // Each caption is an accelerator number plus the stored path. With three entries stored, slot
    // 4 stays hidden.
    EXPECT_EQ(window.Action(QStringLiteral("mnuDBMRU(2)"))->text(), QStringLiteral("&2 /srv/db2.mdb"));
    EXPECT_TRUE(IsVisible("mnuDBMRU(3)"));
    EXPECT_FALSE(IsVisible("mnuDBMRU(4)"));
}

TEST_F(AppMainWindow, ItemsOfLaterBuildsSaySoAndConvertIdNeedsTheExactSiteSetting) {
    // An item of a later build only reports that it is not available.
    window.Dispatch(QStringLiteral("mnu_DU_Marrowby"));
    ASSERT_EQ(f.prompter.Records().size(), 1);
    EXPECT_EQ(f.prompter.Records()[0].text, QStringLiteral("Marrowby Cash Fix is not available in this build."));

    // The conversion's window is modal: note which window came up and close it.
    QStringList shown;
    const auto dispatchConvert = [&] {
        // Queued before Dispatch, so it runs inside the modal window's own event loop, records the
        // window's title and closes it.
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shown.append(modal->windowTitle());
                modal->close();
            }
        });
        window.Dispatch(QStringLiteral("mnu_ChangeDBID(1)"));
        // Runs a timer that found no modal window, so it cannot fire during the next call.
        QCoreApplication::processEvents();
    };
    // The setting is compared case by case: "true" opens nothing, "True" opens the conversion.
    f.WriteSiteProfile("[Customise]\nAllowConvertDBID=true\n");
    dispatchConvert();
    EXPECT_TRUE(shown.isEmpty()) << "lower-case true does nothing";
    f.WriteSiteProfile("[Customise]\nAllowConvertDBID=True\n");
    dispatchConvert();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Convert Database ID and References")});
    // Still the single message from the first dispatch; opening the conversion added none.
    EXPECT_EQ(f.prompter.Records().size(), 1);
}

TEST_F(AppMainWindow, ToolbarChoicesAreExclusiveWithinTheirGroup) {
    // Each trigger switches the choice within its group, and the session's connection fields
    // follow it.
    window.Action(QStringLiteral("DBGrid"))->trigger();
    window.Action(QStringLiteral("Snapshot"))->trigger();
    EXPECT_EQ(f.session.connection.viewMode, db::ViewMode::Grid);
    EXPECT_EQ(f.session.connection.recordsetType, db::RecordsetType::Snapshot);
    EXPECT_TRUE(window.Action(QStringLiteral("DBGrid"))->isChecked());
    EXPECT_FALSE(window.Action(QStringLiteral("NoDataControl"))->isChecked());
    EXPECT_FALSE(window.Action(QStringLiteral("Dynaset"))->isChecked());
}

TEST_F(AppMainWindow, TheDataFormDesignerOpensInTheWorkAreaAndGoesWithTheDatabase) {
    window.Load();
    f.session.connection.dataType = QLatin1String(db::kAccessDataType);
    f.session.connection.databaseName = f.NewDatabase(QStringLiteral("orders.mdb"));
    db::OpenDatabaseByType(f.session, true);
    ASSERT_TRUE(f.session.database) << f.Messages().join(QLatin1Char('|')).toStdString();
    window.Action(QStringLiteral("mnuUDataFormDesigner"))->trigger();
    // Found by object name. The QPointer turns null once the widget is deleted.
    QPointer<QWidget> designer = window.findChild<QWidget*>(QStringLiteral("frmDFD"));
    ASSERT_TRUE(designer);
    // It must be the active subwindow's widget, not a separate top-level window.
    EXPECT_EQ(window.MdiArea()->activeSubWindow()->widget(), designer.data());
    db::CloseDatabase(f.session);
    // Deletion may be deferred, so the check polls for up to 5000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return designer.isNull(); }, 5000)) << "closing the database closes it";
}

TEST_F(AppMainWindow, TheMainDatabaseFromTheMenuShowsTheRepairItems) {
    // The folder ends in a slash because both the profile path and the expected caption append the
    // file name to it directly.
    const QString data = f.dir.Path() + QStringLiteral("/data/");
    QDir().mkpath(data);
    f.WriteSiteProfile("[Database Paths]\nMain=" + data.toUtf8() + "\n");
    f.engine.createDatabase(data + QStringLiteral("Mainqor.mdb"))->close();
    ASSERT_TRUE(platform::SupportPasswordChecker(f.SiteDir()).Set(QStringLiteral("x")));
    window.SetPasswordWindow([] { return true; });
    window.Load();
    // The gate is opened before mnu_OpenMain is triggered.
    window.Dispatch(QStringLiteral("mnu_DU_Display"));
    window.Action(QStringLiteral("mnu_OpenMain"))->trigger();
    ASSERT_TRUE(f.session.database) << f.Messages().join(QLatin1Char('|')).toStdString();
    // The caption shows the folder and the file name without its extension.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Corvane - Veranth (") + data + QStringLiteral("Mainqor)"));
    EXPECT_EQ(VisibleItems("mnuUtil"),
              (QStringList{"C&hange Database ID", "Con&vert Database ID", "Cash Accounts", "&Re-assign Branch Credits", "Re-assign &Objectives",
                           "Reassign Duplicate Users", "Clear Duplicates", "Clear Business Management...", "Reset Time Fee Charges",
                           "Convert Skandia Codes to Sedol...", "Convert Sedol Codes to FTCodes", "Marrowby Cash Fix",
                           "Cofunds Third Party Ref Update", "Update Counters V30", "Clean DB Tables", "Iimia PEP Merge", "Postroom Transfer",
                           "-", "Data &Form Designer...", "-", "&Clear Connection"}));
    EXPECT_TRUE(IsEnabled("mnuUDataFormDesigner"));
    ASSERT_NE(window.DatabaseWindow(), nullptr);
    EXPECT_EQ(window.DatabaseWindow()->TreeWidget()->topLevelItem(0)->text(0), QStringLiteral("Properties"));
    EXPECT_TRUE(IsEnabled("BeginTrans"));
    EXPECT_FALSE(IsVisible("PassThrough")) << "a native file offers no pass-through";
    EXPECT_TRUE(IsVisible("Table"));
    // The opened main file heads the recent list, also without its extension.
    EXPECT_EQ(window.Action(QStringLiteral("mnuDBMRU(1)"))->text(), QStringLiteral("&1 ") + data + QStringLiteral("Mainqor"));

    // Kept beside the build: the window with the main database open, and its Veranth menu.
    QCoreApplication::processEvents();
    window.grab().toImage().save(QDir::currentPath() + QStringLiteral("/main_window_open.png"));
    QMenu* menu = window.findChild<QMenu*>(QStringLiteral("mnuUtil"));
    // The menu is popped up only long enough to capture it, then hidden.
    menu->popup(window.mapToGlobal(QPoint(0, 0)));
    menu->grab().toImage().save(QDir::currentPath() + QStringLiteral("/veranth_menu_open.png"));
    menu->hide();

    window.Action(QStringLiteral("mnuDBClose"))->trigger();
    EXPECT_FALSE(f.session.database);
    // With no database open, the caption falls back to the shorter title.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tabrix"));
}

TEST_F(AppMainWindow, TheDatabaseWindowListsTablesAndClosingItClosesTheDatabase) {
    window.Load();
    OpenShop(f);
    browser::FrmDatabase* tree = window.DatabaseWindow();
    ASSERT_NE(tree, nullptr);
    // Two top-level nodes: Properties, then the one table.
    ASSERT_EQ(tree->TreeWidget()->topLevelItemCount(), 2);
    EXPECT_EQ(tree->TreeWidget()->topLevelItem(1)->text(0), QStringLiteral("Orders"));
    // Expanding the Fields node fills it, so the first field sits two levels under the table node.
    tree->ClickNode(QStringLiteral("Orders>Fields"));
    EXPECT_EQ(tree->TreeWidget()->topLevelItem(1)->child(0)->child(0)->text(0), QStringLiteral("OrderRef"));
    // A right-click on the table node makes the table popup items visible.
    tree->RightClickNode(QStringLiteral("TOrders"));
    EXPECT_TRUE(window.Action(QStringLiteral("mnuDBPUOpen"))->isVisible());
    EXPECT_TRUE(window.Action(QStringLiteral("mnuDBPUCopyStruct"))->isVisible());
    QCoreApplication::processEvents();
    window.grab().toImage().save(QDir::currentPath() + QStringLiteral("/database_window.png"));

    // Closes the subwindow that holds the tree.
    tree->parentWidget()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.session.database) << "closing the database window closes the database";
    // After the close, the width setting must hold something other than the "<absent>" text.
    EXPECT_NE(f.Stored(QStringLiteral("DBWindowWidth")), QStringLiteral("<absent>"));
}

TEST_F(AppMainWindow, EveryToolbarButtonIsReachableAtTheDefaultSize) {
    QToolBar* bar = window.findChild<QToolBar*>(QLatin1String(db::kToolbarName));
    ASSERT_NE(bar, nullptr);
    // The widest the toolbar gets: both recordset-type buttons an open database may hide.
    for (QAction* action : bar->actions()) action->setVisible(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The window starts at 9990 twips, converted with the window's own pixel scale.
    ASSERT_EQ(window.width(), platform::TwipsToPixels(&window, 9990)) << "the design width";
    // The design width, then the width a stored normal placement starts from.
    for (const int widthTwips : {9990, 9135}) {
        SCOPED_TRACE(widthTwips);
        window.resize(platform::TwipsToPixels(&window, widthTwips), window.height());
        QCoreApplication::processEvents();
        for (const db::MenuItemDef& def : db::MainMenuTree()) {
            // Only items whose parent is the toolbar are checked, and separators are skipped.
            if (QLatin1String(def.parent) != QLatin1String(db::kToolbarName) || def.IsSeparator()) continue;
            QAction* action = window.Action(QLatin1String(def.name));
            QWidget* button = bar->widgetForAction(action);
            ASSERT_NE(button, nullptr) << def.name;
            EXPECT_TRUE(button->isVisible()) << def.name << " went into the overflow menu";
            EXPECT_TRUE(bar->rect().contains(button->geometry())) << def.name;
            EXPECT_FALSE(action->icon().isNull()) << def.name;
            EXPECT_EQ(action->toolTip(), QString::fromUtf8(def.caption)) << def.name;
        }
        // Qt's toolbar extension button, when it exists, must stay hidden.
        if (auto* more = bar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"))) {
            EXPECT_FALSE(more->isVisible()) << "nothing is left for the overflow menu";
        }
    }
    window.grab().toImage().save(QDir::currentPath() + QStringLiteral("/main_window_default_size.png"));
}

TEST_F(AppMainWindow, TheErrorsWindowOpensAtItsOwnPlaceAndSize) {
    window.Load();
    // A description longer than the window is wide: a missing file deep in folders.
    try {
        // Opening a file in folders that do not exist fails. This leaves an error with a long
        // description for the window to list.
        f.engine.openDatabase(f.dir.File(QStringLiteral("a/long/way/down/to/a/folder/that/is/not/there/nowhere.mdb")));
    } catch (const engine::EngineError&) {
    }
    window.Dispatch(QStringLiteral("mnuDBErrors"));
    auto* errors = window.findChild<FrmErrors*>(QStringLiteral("frmErrors"));
    ASSERT_NE(errors, nullptr) << f.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_GE(errors->List()->count(), 1);
    const auto twips = [&](int t) { return platform::TwipsToPixels(&window, t); };
    // Placed at 1000, 1000 twips with a size of 6750 by 3105 twips, converted the same way the
    // main window converts.
    EXPECT_EQ(errors->parentWidget()->geometry(), QRect(twips(1000), twips(1000), twips(6750), twips(3105)));
    QCoreApplication::processEvents();
    QListWidget* list = errors->List();
    // A row taller than one and a half lines of the list's font means the text wrapped.
    EXPECT_GT(list->visualItemRect(list->item(0)).height(), list->fontMetrics().height() * 3 / 2) << "the description wraps";
    EXPECT_LE(list->visualItemRect(list->item(0)).right(), list->viewport()->width()) << "nothing runs off the right edge";
    errors->parentWidget()->grab().toImage().save(QDir::currentPath() + QStringLiteral("/errors_window.png"));
}

TEST_F(AppMainWindow, CancelAtTheDatabasePasswordLeavesTheStatusLineReady) {
    window.Load();
    const QString path = f.NewDatabase(QStringLiteral("locked.mdb"));
    // Protects the new file with a password, so opening it brings up the password dialog.
    f.engine.setDatabasePassword(path, QString(), QStringLiteral("secret"));
    QString asked;
    // Queued before the open, so it runs inside the dialog's modal loop, notes the dialog's object
    // name and clicks Cancel.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        asked = modal->objectName();
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    });
    f.session.connection.dataType = QStringLiteral("Microsoft Access");
    f.session.connection.databaseName = path;
    db::OpenDatabaseByType(f.session, true);
    EXPECT_EQ(asked, QStringLiteral("frmDBPWD"));
    // Cancel leaves no database, shows no message and returns the status line to Ready and not
    // busy.
    EXPECT_FALSE(f.session.database);
    EXPECT_TRUE(f.Messages().isEmpty());
    EXPECT_EQ(f.status.PanelText(1), QStringLiteral("Ready"));
    EXPECT_FALSE(f.status.Busy());
}

TEST(AppMainWindowEnd, ClosingSavesTheSettingsAndEnds) {
    testing::SessionFixture f;
    StatusBarSink status;
    // Created on the heap with WA_DeleteOnClose so the Exit action can delete it. The QPointer
    // shows whether that happened.
    auto* window = new FrmMDI(f.session, status);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Load();
    QPointer<FrmMDI> guard(window);
    window->Action(QStringLiteral("mnuDBExit"))->trigger();
    // Runs the pending deferred delete now instead of waiting for an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    // Settings written on close are read back from the fixture's store.
    EXPECT_EQ(f.Stored(QStringLiteral("WindowState")), QStringLiteral("2"));
    EXPECT_EQ(f.Stored(QStringLiteral("ViewMode")), QStringLiteral("1"));
}

}  // namespace
}  // namespace veranth::app

namespace veranth::app {
namespace {

// The loaded main window on the shop file, an order added in the toolbar's transaction.
struct PendingOrder {
    testing::SessionFixture f;
    StatusBarSink status;
    // Declared after f and status, which it is built from.
    FrmMDI window{f.session, status};
    QString path;

    // Each instance brings a fresh window, file and pending insert, so cases cannot see each
    // other's state.
    PendingOrder() {
        window.Load();
        path = OpenShop(f);
        AddOrderInTransaction(window, f);
    }
};

TEST(AppMainWindowEnd, ExitWithPendingChangesAsksOnceAndTheAnswerIsTheOutcome) {
    const struct {
        const char* answer;
        std::int64_t ordersAfter;
    } kCases[] = {{"yes", 1}, {"no", 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.answer);
        PendingOrder p;
        // The structured binding names p's members for the rest of the case.
        auto& [f, status, window, path] = p;
        // The same answer to anything that asks, as a user who means it would give.
        for (int k = 0; k < 4; ++k) f.prompter.AddAnswer(QLatin1String(c.answer));
        window.Action(QStringLiteral("mnuDBExit"))->trigger();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(f.Messages(), QStringList{QStringLiteral("Data has been changed, Commit it?")});
        EXPECT_FALSE(f.session.database);
        // Counted over a separate connection after the session's database has closed.
        EXPECT_EQ(OrdersInFile(f, path), c.ordersAfter);
    }
}

// A commit over the files fails as one and takes nothing of the transaction with it: the user is
// told, and the program stays open instead of ending as if the changes had been kept.
TEST(AppMainWindowEnd, ACommitThatFailsAtExitIsShownAndTheProgramStays) {
    PendingOrder p;
    auto& [f, status, window, path] = p;
    // Another program reading the file keeps the commit from writing it.
    sqlite3* reader = nullptr;
    // A read-only SQLite connection to the same file.
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // BEGIN followed by a read makes SQLite hold a shared lock until COMMIT, which stops another
    // connection from committing a write.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr), SQLITE_OK);

    f.prompter.AddAnswer(QStringLiteral("yes"));
    window.Action(QStringLiteral("mnuDBExit"))->trigger();
    const QStringList messages = f.Messages();
    // Two messages: the question, then the failure report.
    ASSERT_EQ(messages.size(), 2) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(messages[0], QStringLiteral("Data has been changed, Commit it?"));
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("The following Error occurred:"))) << messages[1].toStdString();
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(f.session.database);
    // The failed commit ends the transaction, but the database stays open and the window stays up.
    EXPECT_FALSE(f.session.connection.inTransaction);

    // Releases the reader's lock before the second exit.
    sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    f.prompter.ClearRecords();
    window.Action(QStringLiteral("mnuDBExit"))->trigger();
    EXPECT_FALSE(window.isVisible());
    // No question this time: the failed commit left nothing pending.
    EXPECT_TRUE(f.Messages().isEmpty());
    // The insert from the failed commit never reached the file.
    EXPECT_EQ(OrdersInFile(f, path), 0);
}

}  // namespace
}  // namespace veranth::app
