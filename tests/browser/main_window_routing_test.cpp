/*
 * Checks how FrmMDI, the main window, reacts when db::OpenDatabaseByType opens a database: a
 * database tree window and an SQL window appear. Popup items are sent by name through Dispatch and
 * act on the node last right-clicked. Closing the database takes the SQL window with it and stores
 * its text. Each test starts from the fixture's file reopened after the main window has loaded.
 */
#include "app/main_window.h"
#include "app/status_bar_sink.h"
#include "browser/database_window.h"
#include "browser/sql_window.h"
#include "db/connection.h"
#include "tests/browser/browser_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>
#include <QDir>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace veranth::browser {
namespace {

// The main window as the program has it: an open puts up the database and SQL windows, and the
// popup's items act on the tree.
class BrowserMainWindowRouting : public ::testing::Test {
protected:
    testing::BrowserDatabase d;
    db::Session& s = d.s;
    app::StatusBarSink status;
    std::unique_ptr<app::FrmMDI> window;

    // The fixture's database is closed and released before FrmMDI is built and loaded. The reopen
    // below is then the event that makes the main window put up its child windows.
    void SetUp() override {
        // The fixture's file is opened again the way the File menu opens it.
        const QString path = s.connection.databaseName;
        s.database->close();
        s.database.reset();
        s.connection.databaseOpen = false;
        window = std::make_unique<app::FrmMDI>(s, status);
        window->Load();
        s.connection.dataType = QLatin1String(db::kAccessDataType);
        s.connection.databaseName = path;
        db::OpenDatabaseByType(s, true);
        ASSERT_TRUE(s.database) << d.f.Messages().join(QLatin1Char('|')).toStdString();
    }
};

TEST_F(BrowserMainWindowRouting, DesignOpensTheDesignerAndAQueryDesignFillsTheSqlWindow) {
    FrmSQL* sql = window->SqlWindow();
    ASSERT_NE(sql, nullptr);
    EXPECT_TRUE(sql->isVisible());
    EXPECT_TRUE(sql->findChild<QPushButton*>(QStringLiteral("cmdSaveQueryDef"))->isVisible());
    FrmDatabase* tree = window->DatabaseWindow();
    // Right-clicking makes TClients the node that the popup items act on.
    tree->RightClickNode(QStringLiteral("TClients"));
    // The designer is modal: it is looked at and closed from inside its own event loop.
    QString designed;
    // The zero-delay timer fires inside the designer's modal loop. It records the dialog's object
    // name and its table name field, then closes the dialog so Dispatch can return.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (auto* name = modal->findChild<QLineEdit*>(QStringLiteral("txtTableName"))) designed = modal->objectName() + ':' + name->text();
        modal->close();
    });
    window->Dispatch(QStringLiteral("mnuDBPUDesign"));
    // Designing table node TClients opens frmTblStruct with the table name Clients.
    EXPECT_EQ(designed, QStringLiteral("frmTblStruct:Clients"));
    window->Dispatch(QStringLiteral("mnuDBPUCopyStruct"));
    EXPECT_EQ(d.f.Messages(), (QStringList{"Copy Structure is not available in this build."}));

    // Designing a saved query puts its SQL in the SQL window and leaves the query selected in the
    // tree.
    tree->RightClickNode(QStringLiteral("AllClients"));
    window->Dispatch(QStringLiteral("mnuDBPUDesign"));
    EXPECT_EQ(sql->Statement(), QStringLiteral("SELECT * FROM Clients"));
    EXPECT_EQ(tree->TreeWidget()->currentItem()->text(0), QStringLiteral("AllClients"));
}

TEST_F(BrowserMainWindowRouting, SavedQueryAppearsInTheTreeAndClosingKeepsTheTextButNotAMaximisedPlace) {
    FrmSQL* sql = window->SqlWindow();
    sql->SetStatement(QStringLiteral("SELECT Name FROM Clients"));
    // The prompter answers the name request with ClientNames, so Save stores the query under that
    // name.
    d.f.prompter.AddAnswer(QStringLiteral("text:ClientNames"));
    sql->Save();
    QTreeWidget* tree = window->DatabaseWindow()->TreeWidget();
    EXPECT_FALSE(tree->findItems(QStringLiteral("ClientNames"), Qt::MatchExactly).isEmpty()) << "the tree was rebuilt";

    // This stored left must survive the close below, because the SQL window is maximised then and
    // its place is not written.
    d.f.Store(QStringLiteral("SQLWindowLeft"), QStringLiteral("1000"));
    sql->parentWidget()->showMaximized();
    window->Dispatch(QStringLiteral("mnuDBClose"));
    // processEvents lets the deferred teardown of the windows run before the checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.database);
    EXPECT_EQ(window->SqlWindow(), nullptr) << "the SQL window goes with the database";
    EXPECT_EQ(d.f.Stored(QStringLiteral("SQLStatement")), QStringLiteral("SELECT Name FROM Clients"));
    EXPECT_EQ(d.f.Stored(QStringLiteral("SQLWindowLeft")), QStringLiteral("1000"));
}

TEST_F(BrowserMainWindowRouting, OpeningAnotherDatabaseOverAnOpenOneKeepsBothWindows) {
    const QString other = d.f.NewDatabase(QStringLiteral("other.mdb"));
    s.connection.databaseName = other;
    db::OpenDatabaseByType(s, true);
    ASSERT_TRUE(s.database);
    // The windows of the first database are deleted once the event loop runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(window->DatabaseWindow(), nullptr);
    ASSERT_NE(window->SqlWindow(), nullptr);
    EXPECT_TRUE(window->DatabaseWindow()->isVisible());
    EXPECT_TRUE(window->SqlWindow()->isVisible());
    // A single top-level item shows the tree was rebuilt for the new file alone.
    EXPECT_EQ(window->DatabaseWindow()->TreeWidget()->topLevelItemCount(), 1) << "only the new file's Properties";
}

// Opening a folder with the Text data type hides the SQL window's Save button, and reopening the
// native file shows it again.
TEST_F(BrowserMainWindowRouting, ATextFolderOffersNoSaveAndANativeFileDoesAgain) {
    const QString path = s.connection.databaseName;
    window->Dispatch(QStringLiteral("mnuDBClose"));
    QDir().mkpath(d.f.dir.File(QStringLiteral("text")));
    s.connection.dataType = QStringLiteral("Text;");
    s.connection.databaseName = d.f.dir.File(QStringLiteral("text"));
    db::OpenDatabaseByType(s, true);
    ASSERT_TRUE(s.database) << d.f.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(window->SqlWindow()->findChild<QPushButton*>(QStringLiteral("cmdSaveQueryDef"))->isVisible());

    window->Dispatch(QStringLiteral("mnuDBClose"));
    s.connection.dataType = QLatin1String(db::kAccessDataType);
    s.connection.databaseName = path;
    db::OpenDatabaseByType(s, true);
    EXPECT_TRUE(window->SqlWindow()->findChild<QPushButton*>(QStringLiteral("cmdSaveQueryDef"))->isVisible());
}

}  // namespace
}  // namespace veranth::browser
