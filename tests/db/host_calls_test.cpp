/*
 * Tests the calls a host process makes into the session to connect with a project folder, open and
 * close a database and read back what is open, plus WithoutPassword. Every call returns a
 * HostCallResult whose number and description the host reads, while failures also reach the user
 * as messages. The fixture logs in first and installs LogonWindows, so the ODBC logon window can
 * be counted without anything being shown. The properties that HostView reports are checked to
 * carry no password text.
 */
#include "db/host_calls.h"

#include "db/connection.h"
#include "engine/database.h"
#include "tests/support/session_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace veranth::db {
namespace {

// Records the logon window the ODBC path falls back to.
class LogonWindows : public testing::RecordingShellWindows {
public:
    // Returning false stands for the user cancelling the logon, so the ODBC open ends with no
    // database.
    bool ShowOdbcLogon() override {
        calls.append(QStringLiteral("ShowOdbcLogon"));
        return false;
    }
};

class DbHostCalls : public ::testing::Test {
protected:
    testing::SessionFixture f;
    Session& s = f.session;
    LogonWindows windows;
    void SetUp() override {
        f.LogIn();
        // The windows installed here record the ODBC logon call for the test to count.
        s.SetWindows(&windows);
    }
};

TEST_F(DbHostCalls, ConnectTakesAnExistingFolderOrNoneAndRefusesAnythingElse) {
    const QString folder = f.dir.File(QStringLiteral("project"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = f.dir.Write(QStringLiteral("plain.txt"), "x");
    const struct {
        const char* name;
        QString folder;
        bool ok;
    } cases[] = {{"existing folder", folder, true},
                 {"no project", QString(), true},
                 {"missing folder", f.dir.File(QStringLiteral("nowhere")), false},
                 {"a file, not a folder", file, false}};
    for (const auto& c : cases) {
        // Forgetting before each case stops a connection from the previous case from carrying over
        // into the check of connected.
        HostForget(s);
        const size_t shown = f.Messages().size();
        // On success, the bus name argument is stored as given.
        const HostCallResult r = HostConnect(s, c.folder, QStringLiteral(":1.42"));
        EXPECT_EQ(r.Ok(), c.ok) << c.name;
        EXPECT_EQ(s.host.connected, c.ok) << c.name;
        if (c.ok) {
            // The project folder is stored as an absolute path, or left empty when no folder was
            // given.
            EXPECT_EQ(s.host.projectFolder, c.folder.isEmpty() ? QString() : QFileInfo(c.folder).absoluteFilePath()) << c.name;
            EXPECT_EQ(s.host.busName, QStringLiteral(":1.42")) << c.name;
            EXPECT_EQ(f.Messages().size(), shown) << c.name;
        } else {
            // A missing folder and a plain file both fail the same way. The result's text is
            // "Error 76: Path not found", while the user sees only "Path not found".
            EXPECT_EQ(r.Text(), QStringLiteral("Error 76: Path not found")) << c.name;
            ASSERT_EQ(f.Messages().size(), shown + 1) << c.name;
            EXPECT_EQ(f.Messages().back(), QStringLiteral("Path not found")) << c.name;
        }
    }
    HostConnect(s, folder, QStringLiteral(":1.42"));
    HostForget(s);
    EXPECT_FALSE(s.host.connected);
    EXPECT_TRUE(HostView(s).projectFolder.isEmpty());
}

TEST_F(DbHostCalls, TheHostsReadOnlyChoiceWinsForItsOpenAndLeavesTheDialogBoxAlone) {
    const QString path = f.NewDatabase(QStringLiteral("Mainqor.mdb"));
    // All four combinations are tried: the host's readOnly flag alone decides whether the database
    // is updatable, and dialogReadOnly keeps whatever the user had set.
    for (const bool dialogBox : {false, true}) {
        for (const bool readOnly : {false, true}) {
            s.dialogReadOnly = dialogBox;
            const HostCallResult r = HostOpenDatabase(s, path, QString(), readOnly);
            ASSERT_TRUE(r.Ok()) << r.Text().toStdString();
            const HostProperties p = HostView(s);
            EXPECT_TRUE(p.databaseOpen);
            EXPECT_EQ(p.readOnlyOpen, readOnly);
            EXPECT_EQ(p.dataType, QStringLiteral("Microsoft Access"));
            EXPECT_EQ(QFileInfo(p.databaseName), QFileInfo(path));
            EXPECT_EQ(s.dialogReadOnly, dialogBox) << "the remembered box is the user's";
            EXPECT_EQ(s.database->updatable(), !readOnly);
        }
    }
    // A host open sets up the menus as any other open does, and CloseDatabase disables the form
    // designer again.
    EXPECT_TRUE(s.menus.Visible(QStringLiteral("mnu_DU_TimeFeeCharges"))) << "opened as any open is";
    EXPECT_TRUE(s.menus.Enabled(QStringLiteral("mnuUDataFormDesigner")));
    CloseDatabase(s);
    EXPECT_FALSE(s.menus.Enabled(QStringLiteral("mnuUDataFormDesigner")));
    EXPECT_FALSE(HostView(s).databaseOpen);
}

TEST_F(DbHostCalls, AFailedOpenIsShownAndReturnedAndTheOpenDatabaseStays) {
    const QString kept = f.NewDatabase(QStringLiteral("kept.mdb"));
    ASSERT_TRUE(HostOpenDatabase(s, kept, QString(), false).Ok());
    const auto before = s.database;
    const struct {
        const char* name;
        QString database;
        QString connect;
        int number;
    } cases[] = {{"missing file", f.dir.File(QStringLiteral("missing.mdb")), QString(), 3024},
                 {"empty name", QString(), QString(), 5},
                 {"blank name", QStringLiteral("  "), QStringLiteral("Dbase IV;"), 5}};
    // The database opened before must survive each failure. An empty or blank name gives number 5
    // even when a connect type is given, and a missing file gives 3024.
    for (const auto& c : cases) {
        const size_t shown = f.Messages().size();
        const HostCallResult r = HostOpenDatabase(s, c.database, c.connect, false);
        EXPECT_EQ(r.number, c.number) << c.name << ": " << r.Text().toStdString();
        EXPECT_FALSE(r.description.isEmpty()) << c.name;
        EXPECT_GT(f.Messages().size(), shown) << c.name << ": the user sees it too";
        EXPECT_EQ(s.database, before) << c.name;
    }
}

TEST_F(DbHostCalls, APasswordNeverShowsInTheProperties) {
    const QString path = f.NewDatabase(QStringLiteral("locked.mdb"));
    // The file gets a password, which the connect string then supplies in ";pwd=" form.
    f.engine.setDatabasePassword(path, QString(), QStringLiteral("Dunes"));
    const HostCallResult r = HostOpenDatabase(s, path, QStringLiteral(";pwd=Dunes"), false);
    ASSERT_TRUE(r.Ok()) << r.Text().toStdString();
    const HostProperties p = HostView(s);
    // None of the reported name, data type or project folder may contain the password text.
    for (const QString& text : {p.databaseName, p.dataType, p.projectFolder})
        EXPECT_FALSE(text.contains(QStringLiteral("Dunes"))) << text.toStdString();
    EXPECT_EQ(p.dataType, QStringLiteral("Microsoft Access"));
}

TEST_F(DbHostCalls, AnOdbcConnectStringFillsTheLogonAndFallsBackToItsWindow) {
    // The DSN, UID and PWD of the ODBC connect string are copied into the session's logon fields.
    // The source does not exist, so the open fails and falls back to the logon window exactly
    // once.
    const HostCallResult r =
        HostOpenDatabase(s, QStringLiteral("corvane"), QStringLiteral("odbc;DSN=NoSuchSource;UID=clerk;PWD=secret;DATABASE=corvane"), true);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(s.connection.odbcDatasource, QStringLiteral("NoSuchSource"));
    EXPECT_EQ(s.connection.odbcUserName, QStringLiteral("clerk"));
    EXPECT_EQ(s.connection.odbcPassword, QStringLiteral("secret"));
    EXPECT_EQ(windows.calls.count(QStringLiteral("ShowOdbcLogon")), 1) << windows.calls.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(s.database);
}

TEST(DbWithoutPassword, TakesOutEveryPasswordPartAndKeepsTheRest) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {";pwd=secret", ""},
        {";PWD=secret;", ""},
        {"Dbase IV;pwd=x", "Dbase IV;"},
        {"ODBC;DSN=Corvane;UID=sa;PWD=p;DATABASE=Mainqor", "ODBC;DSN=Corvane;UID=sa;DATABASE=Mainqor"},
        {"ODBC;DSN=Corvane;Pwd=p", "ODBC;DSN=Corvane;"},
        {"/srv/corvane/data/Mainqor.mdb", "/srv/corvane/data/Mainqor.mdb"},
        {"Text;", "Text;"},
    };
    // Each pwd part goes in any letter case, together with its separator, so "Dbase IV;pwd=x"
    // becomes "Dbase IV;". Other parts and plain paths stay exactly as they were.
    for (const auto& c : cases) EXPECT_EQ(WithoutPassword(QLatin1String(c.in)), QLatin1String(c.out)) << c.in;
}

}  // namespace
}  // namespace veranth::db
