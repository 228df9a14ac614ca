/*
 * Drives the FrmODBCLogon dialog through its widgets, found by object name. The tests check that
 * it fills its fields from the session's connection state, greys the driver and server boxes while
 * a data source is named, and opens or keeps the database on OK or Cancel. They also check that it
 * registers a data source after prompting for what the driver asks. Each test builds OdbcTestEnv
 * before anything else so the private driver-manager files are in place before any ODBC call. It
 * then builds a logged-in SessionFixture, whose status panels, prompter and messages are read
 * back. The last test reaches the dialog through the main window's menu, clicking OK from a
 * zero-delay timer while the modal dialog runs.
 */
#include "app/main_window.h"
#include "app/odbc_logon_window.h"
#include "app/status_bar_sink.h"
#include "db/session.h"
#include "db/status.h"
#include "tests/odbc/odbc_test_env.h"
#include "tests/support/session_fixture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace veranth::app {
namespace {

using testing::OdbcTestEnv;

// Finds a descendant widget by object name and type.
template <typename T>
T* Child(QWidget& parent, const char* name) {
    T* child = parent.findChild<T*>(QLatin1String(name));
    // A missing widget records a non-fatal failure that names it, and the null pointer is still
    // returned.
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// QTest delivers a real press and release, so the button's clicked signal fires as it would for a
// user.
void Click(QWidget& window, const char* button) { QTest::mouseClick(Child<QPushButton>(window, button), Qt::LeftButton); }

TEST(FrmODBCLogonWindow, LoadsTheListsAndTheLastConnection) {
    OdbcTestEnv odbc;
    testing::SessionFixture f;
    f.LogIn();
    db::ConnectionState& c = f.session.connection;
    c.odbcDatabase = QStringLiteral("Mainqor_ABC");
    c.odbcUserName = QStringLiteral("sa");
    c.odbcPassword = QStringLiteral("secret");
    c.odbcDriver = QStringLiteral("SQL Server");
    c.odbcServer = QStringLiteral("S1");
    // The connection fields are set before the window is built, and the checks below run without
    // show(), so the lists and fields are filled at construction.
    FrmODBCLogon logon(f.session);

    EXPECT_EQ(logon.objectName(), QStringLiteral("frmODBCLogon"));
    EXPECT_EQ(logon.windowTitle(), QStringLiteral("ODBC Logon"));
    EXPECT_EQ(Child<QGroupBox>(logon, "fraConnection")->title(), QStringLiteral("Connect Values:"));
    auto* dsn = Child<QComboBox>(logon, "cboDSNList");
    auto* drivers = Child<QComboBox>(logon, "cboDrivers");
    // Index 0 of the data source list is the "(None)" entry, which counts as no data source.
    EXPECT_EQ(dsn->itemText(0), QStringLiteral("(None)"));
    EXPECT_EQ(drivers->currentText(), QStringLiteral("SQL Server"));
    EXPECT_EQ(Child<QLineEdit>(logon, "txtDatabase")->text(), QStringLiteral("Mainqor_ABC"));
    EXPECT_EQ(Child<QLineEdit>(logon, "txtUID")->text(), QStringLiteral("sa"));
    EXPECT_EQ(Child<QLineEdit>(logon, "txtPWD")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Child<QLineEdit>(logon, "txtServer")->text(), QStringLiteral("S1"));
    // Panel 1 of the status sink holds the prompt while the dialog waits, in the form StatusText
    // builds with its false flag.
    EXPECT_EQ(f.status.PanelText(1), db::StatusText(QStringLiteral("Enter ODBC Connection Parameters"), false));

    // A data source brings its own driver and server: their boxes go grey while one is named.
    auto* server = Child<QLineEdit>(logon, "txtServer");
    EXPECT_TRUE(drivers->isEnabled() && server->isEnabled());
    // Typing into the editable combo is enough to grey the boxes; no selection or focus change is
    // needed.
    dsn->setEditText(QStringLiteral("Sales"));
    EXPECT_FALSE(drivers->isEnabled() || server->isEnabled() || Child<QLabel>(logon, "lblDriver")->isEnabled());
    // Typing "(None)" back counts as naming no data source, so the boxes come back.
    dsn->setEditText(QStringLiteral("(None)"));
    EXPECT_TRUE(drivers->isEnabled() && server->isEnabled());
}

TEST(FrmODBCLogonWindow, OkOpensAndCancelLeavesTheCurrentDatabase) {
    OdbcTestEnv odbc;
    // Expands to an if/else whose else branch calls GTEST_SKIP, so the test ends here when no
    // SQLite ODBC driver was found.
    VERANTH_REQUIRE_SQLITE_ODBC(odbc);
    testing::SessionFixture f;
    f.LogIn();
    f.session.connection.odbcDriver = QStringLiteral("SQLite3");
    f.session.connection.odbcDatabase = odbc.sqliteFile();
    {
        FrmODBCLogon logon(f.session);
        logon.show();
        Click(logon, "cmdOK");
        // On failure, every message the session raised is joined with '|' into the output.
        EXPECT_TRUE(logon.DBOpened()) << f.Messages().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(logon.isVisible());
    }
    ASSERT_TRUE(f.session.database);
    EXPECT_TRUE(f.session.connection.databaseOpen);
    // A successful open clears panel 1 to an empty StatusText.
    EXPECT_EQ(f.status.PanelText(1), db::StatusText(QString(), false));

    // A second dialog is built on the same session while a database is already open.
    FrmODBCLogon again(f.session);
    again.show();
    Click(again, "cmdCancel");
    EXPECT_FALSE(again.DBOpened());
    EXPECT_FALSE(again.isVisible());
    EXPECT_TRUE(f.session.database);
    EXPECT_TRUE(f.session.connection.databaseOpen) << "the database still open stays the current one";
}

TEST(FrmODBCLogonWindow, RegisterAsksForWhatIsMissing) {
    OdbcTestEnv odbc;
    testing::SessionFixture f;
    f.LogIn();
    FrmODBCLogon logon(f.session);
    // The prompter answers queued prompts in order; "ok" dismisses the one message box expected
    // here.
    f.prompter.AddAnswer(QStringLiteral("ok"));
    Click(logon, "cmdRegister");
    // Register with an empty data source name asks exactly once and goes no further.
    ASSERT_EQ(f.prompter.Records().size(), 1);
    EXPECT_EQ(f.prompter.Records().front().text, QStringLiteral("Please enter a DSN!"));
    EXPECT_EQ(f.prompter.Records().front().title, QStringLiteral("ODBC Logon"));
}

TEST(FrmODBCLogonWindow, RegisterWritesTheSourceWithTheKeysAsked) {
    OdbcTestEnv odbc;
    VERANTH_REQUIRE_SQLITE_ODBC(odbc);
    testing::SessionFixture f;
    f.LogIn();
    FrmODBCLogon logon(f.session);
    // The name gets a per-process, per-call suffix because odbc.ini is shared by every test in the
    // process.
    const QString name = QStringLiteral("Reg") + OdbcTestEnv::uniqueSuffix();
    Child<QComboBox>(logon, "cboDSNList")->setEditText(name);
    Child<QComboBox>(logon, "cboDrivers")->setCurrentText(QStringLiteral("SQLite3"));
    // The first queued answer is a text reply giving the database file; the second dismisses the
    // success message checked below.
    f.prompter.AddAnswer(QStringLiteral("text:") + odbc.sqliteFile());
    f.prompter.AddAnswer(QStringLiteral("ok"));
    Click(logon, "cmdRegister");
    EXPECT_EQ(f.Messages(), QStringList{QStringLiteral("Datasource Registration Succeeded, proceed with Open.")});
    // After registering, the new name is added to the list.
    EXPECT_GE(Child<QComboBox>(logon, "cboDSNList")->findText(name), 0) << "the list shows the new source";
    logon.show();
    // OK then opens through the newly written source, and its name lands in the connection state.
    Click(logon, "cmdOK");
    EXPECT_TRUE(logon.DBOpened()) << f.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.session.connection.odbcDatasource, name);
}

TEST(FrmODBCLogonWindow, TheOpenMenuItemShowsItAndItsOpenUpdatesTheMainWindow) {
    OdbcTestEnv odbc;
    VERANTH_REQUIRE_SQLITE_ODBC(odbc);
    testing::SessionFixture f;
    StatusBarSink status;
    FrmMDI window(f.session, status);
    f.LogIn();
    f.session.connection.odbcDriver = QStringLiteral("SQLite3");
    f.session.connection.odbcDatabase = odbc.sqliteFile();
    QString shown;
    // The timer is queued before Dispatch and fires from the event loop that the modal dialog
    // runs, so the dialog is the active modal widget at that moment.
    QTimer::singleShot(0, [&] {
        if (auto* logon = qobject_cast<FrmODBCLogon*>(QApplication::activeModalWidget())) {
            shown = logon->objectName();
            Click(*logon, "cmdOK");
        }
    });
    window.Dispatch(QStringLiteral("mnuDBOODBC"));
    EXPECT_EQ(shown, QStringLiteral("frmODBCLogon"));
    ASSERT_TRUE(f.session.database) << f.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(window.Action(QStringLiteral("mnuDBClose"))->isEnabled());
    // With the ODBC database open, the main window shows the PassThrough action.
    EXPECT_TRUE(window.Action(QStringLiteral("PassThrough"))->isVisible()) << "an ODBC database offers pass-through";
    EXPECT_NE(window.DatabaseWindow(), nullptr);
}

}  // namespace
}  // namespace veranth::app
