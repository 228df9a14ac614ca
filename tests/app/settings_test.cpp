/*
 * Checks how LoadSettings, SaveSettings and RestoreWindowPlacement move connection, preference,
 * window and recent-list values between a db::Session and the settings store that the fixture's
 * Store and Stored write and read. Each test seeds the store through the fixture, then loads or
 * saves, then inspects either the session fields or the stored text. Every stored value is text,
 * so several tests pin how numbers, booleans and enumerations are parsed and written. Some tests
 * scan the raw bytes of every settings file to show that no password text is left on disk after
 * loading or saving.
 */
#include "app/settings.h"

#include "db/connection.h"
#include "db/menu_tree.h"
#include "db/recent_list.h"
#include "tests/support/session_fixture.h"

#include <gtest/gtest.h>

namespace veranth::app {
namespace {

// Gives each test a fresh SessionFixture. The member s refers into f, so f must stay declared
// first: members are built in declaration order.
class AppSettings : public ::testing::Test {
protected:
    testing::SessionFixture f;
    db::Session& s = f.session;

    // Every file of the settings folder, as a user would find them on disk.
    QByteArray SettingsFiles() const { return testing::AllFileBytes(f.dir.Path() + QStringLiteral("/config")); }
};

// With nothing stored, loading leaves the built-in values: timeouts of 15 and 20, the field form
// view, dynaset recordsets, both preferences off and no database name. The window state defaults
// to 2, the value a later test saves for a maximised window.
TEST_F(AppSettings, FirstRunDefaults) {
    LoadSettings(s);
    EXPECT_EQ(s.connection.queryTimeout, 15);
    EXPECT_EQ(s.connection.loginTimeout, 20);
    EXPECT_EQ(s.connection.viewMode, db::ViewMode::FieldForm);
    EXPECT_EQ(s.connection.recordsetType, db::RecordsetType::Dynaset);
    EXPECT_FALSE(s.preferences.openOnStartup);
    EXPECT_FALSE(s.preferences.allowSys);
    EXPECT_TRUE(s.connection.databaseName.isEmpty());
    EXPECT_EQ(RestoreWindowPlacement(s).state, 2);
}

// Each value is read from its leading number. " 30 seconds" gives 30 once the leading space is
// skipped. "soon" has no leading digits, so it gives 0 rather than keeping the default of 20. Any
// nonzero boolean, here -1 and 1, reads as true.
TEST_F(AppSettings, StoredTextIsReadAsItsLeadingNumber) {
    f.Store(QStringLiteral("QueryTimeout"), QStringLiteral(" 30 seconds"));
    f.Store(QStringLiteral("LoginTimeout"), QStringLiteral("soon"));
    f.Store(QStringLiteral("OpenOnStartup"), QStringLiteral("-1"));
    f.Store(QStringLiteral("AllowSys"), QStringLiteral("1"));
    f.Store(QStringLiteral("ViewMode"), QStringLiteral("5"));
    f.Store(QStringLiteral("RecordsetType"), QStringLiteral("8"));
    LoadSettings(s);
    EXPECT_EQ(s.connection.queryTimeout, 30);
    EXPECT_EQ(s.connection.loginTimeout, 0);
    EXPECT_TRUE(s.preferences.openOnStartup);
    EXPECT_TRUE(s.preferences.allowSys);
    EXPECT_EQ(s.connection.viewMode, db::ViewMode::DataControl) << "an unknown view mode leaves the one at start";
    // Loading also checks the menu item named after the resulting view mode and recordset type, so
    // the menus follow the parsed values.
    EXPECT_TRUE(s.menus.Checked(QStringLiteral("DataControl")));
    // A stored recordset type of 8 maps to PassThrough.
    EXPECT_EQ(s.connection.recordsetType, db::RecordsetType::PassThrough);
    EXPECT_TRUE(s.menus.Checked(QStringLiteral("PassThrough")));
}

// A stored state of 1 is not restored: the placement comes back with state 0 but keeps the stored
// left, top and width. No height was stored, so it takes its default of 6900.
TEST_F(AppSettings, AStoredMinimisedWindowOpensNormalAtItsPlace) {
    f.Store(QStringLiteral("WindowState"), QStringLiteral("1"));
    f.Store(QStringLiteral("WindowLeft"), QStringLiteral("600"));
    f.Store(QStringLiteral("WindowTop"), QStringLiteral("300"));
    f.Store(QStringLiteral("WindowWidth"), QStringLiteral("8000"));
    const WindowPlacement p = RestoreWindowPlacement(s);
    EXPECT_EQ(p.state, 0);
    EXPECT_EQ(p.left, 600);
    EXPECT_EQ(p.top, 300);
    EXPECT_EQ(p.width, 8000);
    EXPECT_EQ(p.height, 6900);
}

// Saving writes each connection and preference value as text. Booleans are written as -1 for true
// and 0 for false, and the view mode as its number. With state 2 only WindowState is written, so
// the WindowLeft of 600 stored before the save stays.
TEST_F(AppSettings, SavingWritesEveryValueAndTheMaximisedStateAlone) {
    f.Store(QStringLiteral("WindowLeft"), QStringLiteral("600"));
    s.connection.dataType = QStringLiteral("ODBC;");
    s.connection.databaseName = QStringLiteral("Corvane");
    s.connection.odbcUserName = QStringLiteral("QzRunAdmin");
    s.connection.odbcPassword = QStringLiteral("SandOfDunes");
    s.connection.viewMode = db::ViewMode::Grid;
    s.preferences.allowSys = true;
    SaveSettings(s, WindowPlacement{2, 10, 20, 30, 40});
    EXPECT_EQ(f.Stored(QStringLiteral("DataType")), QStringLiteral("ODBC;"));
    EXPECT_EQ(f.Stored(QStringLiteral("DatabaseName")), QStringLiteral("Corvane"));
    EXPECT_EQ(f.Stored(QStringLiteral("ODBCUserName")), QStringLiteral("QzRunAdmin"));
    // Stored gives an empty QString for a key that holds nothing.
    EXPECT_EQ(f.Stored(QStringLiteral("ODBCPassword")), QString()) << "the password never reaches the user's file";
    EXPECT_EQ(f.Stored(QStringLiteral("ViewMode")), QStringLiteral("2"));
    EXPECT_EQ(f.Stored(QStringLiteral("AllowSys")), QStringLiteral("-1"));
    EXPECT_EQ(f.Stored(QStringLiteral("OpenOnStartup")), QStringLiteral("0"));
    EXPECT_EQ(f.Stored(QStringLiteral("QueryTimeout")), QStringLiteral("15"));
    EXPECT_EQ(f.Stored(QStringLiteral("WindowState")), QStringLiteral("2"));
    EXPECT_EQ(f.Stored(QStringLiteral("WindowLeft")), QStringLiteral("600")) << "a maximised window leaves its position";

    // State 0 writes the position and size as well. The fractional width 9000.5 is written as
    // given, not rounded.
    SaveSettings(s, WindowPlacement{0, 120, 240, 9000.5, 7000});
    EXPECT_EQ(f.Stored(QStringLiteral("WindowState")), QStringLiteral("0"));
    EXPECT_EQ(f.Stored(QStringLiteral("WindowLeft")), QStringLiteral("120"));
    EXPECT_EQ(f.Stored(QStringLiteral("WindowWidth")), QStringLiteral("9000.5"));
}

// The recent list read by LoadRecentList is written back unchanged by SaveSettings. Only two
// entries existed, so no third database entry appears.
TEST_F(AppSettings, TheRecentListSurvivesARunWithoutThePassword) {
    f.Store(QStringLiteral("MRUDatabase1"), QStringLiteral("/srv/Mainqor.mdb"));
    f.Store(QStringLiteral("MRUConnect1"), QStringLiteral("Microsoft Access"));
    f.Store(QStringLiteral("MRUDatabase2"), QStringLiteral("/srv/dbf"));
    f.Store(QStringLiteral("MRUConnect2"), QStringLiteral("Dbase IV;"));
    db::LoadRecentList(s);
    SaveSettings(s, WindowPlacement{});
    EXPECT_EQ(f.Stored(QStringLiteral("MRUDatabase1")), QStringLiteral("/srv/Mainqor.mdb"));
    EXPECT_EQ(f.Stored(QStringLiteral("MRUConnect2")), QStringLiteral("Dbase IV;"));
    EXPECT_EQ(f.Stored(QStringLiteral("MRUDatabase3")), QString());
}

// LoadSettings hands the stored login timeout to the fixture's engine. SaveSettings hands over the
// session's current value again, so the 45 set on the session reaches the engine on save.
TEST_F(AppSettings, TheStoredLoginTimeoutReachesTheEngine) {
    f.Store(QStringLiteral("LoginTimeout"), QStringLiteral("7"));
    LoadSettings(s);
    EXPECT_EQ(f.engine.loginTimeout(), 7) << "logons of this run wait as the user chose";
    s.connection.loginTimeout = 45;
    SaveSettings(s, WindowPlacement{});
    EXPECT_EQ(f.engine.loginTimeout(), 45);
}

// Passes a password into the session by each route the test covers. These are a database password
// answered at the prompt, the same file reopened from the recent list, a connect string with a PWD
// part added to the recent list, and an ODBC password on the connection. After saving, the raw
// files must hold neither password. The recent-list connect string keeps its other parts.
TEST_F(AppSettings, NoPasswordReachesTheSettingsFiles) {
    // A protected file opened with its password, reopened from the recent list, and an ODBC source
    // logged on to: then the program ends.
    platform::MemorySecretStore secrets;
    // The session holds the address of this MemorySecretStore, so the store must outlive every
    // call below.
    s.SetSecrets(&secrets);
    f.LogIn();
    const QString path = f.NewDatabase(QStringLiteral("secret.mdb"));
    f.engine.setDatabasePassword(path, QString(), QStringLiteral("Dunes-7fq"));
    s.connection.dataType = QStringLiteral("Microsoft Access");
    s.connection.databaseName = path;
    // The fixture's windows answer the password prompt with this text, so OpenDatabaseByType gets
    // the database password by prompting.
    f.windows.passwords = {QStringLiteral("Dunes-7fq")};
    db::OpenDatabaseByType(s, true);
    ASSERT_TRUE(s.database) << f.Messages().join(QLatin1Char('|')).toStdString();
    db::CloseDatabase(s);
    // Reopens recent entry 1, which the successful open above put on the list.
    db::OpenRecentItem(s, 1);
    ASSERT_TRUE(s.database) << f.Messages().join(QLatin1Char('|')).toStdString();
    s.connection.databaseName = QStringLiteral("Sales");
    db::AddToRecentList(s, QStringLiteral("ODBC;DSN=Sales;UID=sa;PWD=Sand-3kx;"));
    s.connection.databaseName = path;
    s.connection.odbcPassword = QStringLiteral("Sand-3kx");
    SaveSettings(s, WindowPlacement{});

    const QByteArray files = SettingsFiles();
    // This ASSERT proves the files were read and hold the recent list, so the two negative checks
    // below cannot pass on an empty read.
    ASSERT_TRUE(files.contains("MRUConnect1"));
    EXPECT_FALSE(files.contains("Dunes-7fq")) << files.toStdString();
    EXPECT_FALSE(files.contains("Sand-3kx")) << files.toStdString();
    EXPECT_EQ(f.Stored(QStringLiteral("DataType")), QStringLiteral("Microsoft Access"));
    // Only the PWD part is dropped: DSN and UID stay. This entry is first because it was added
    // last.
    EXPECT_EQ(f.Stored(QStringLiteral("MRUConnect1")), QStringLiteral("ODBC;DSN=Sales;UID=sa;"));
    EXPECT_EQ(f.Stored(QStringLiteral("MRUConnect2")), QStringLiteral("Microsoft Access"));
}

// Loading clears password values already in the store. The ODBC password is removed from disk. The
// DataType holding only a pwd part is replaced as a whole by the expected data type, rather than
// stripped down to an empty string.
TEST_F(AppSettings, PasswordsLeftByEarlierVersionsLeaveTheFileWhenRead) {
    f.Store(QStringLiteral("DataType"), QStringLiteral(";pwd=Dunes-7fq"));
    f.Store(QStringLiteral("ODBCPassword"), QStringLiteral("Sand-3kx"));
    LoadSettings(s);
    EXPECT_EQ(s.connection.dataType, QStringLiteral("Microsoft Access"));
    const QByteArray files = SettingsFiles();
    EXPECT_FALSE(files.contains("Dunes-7fq")) << files.toStdString();
    EXPECT_FALSE(files.contains("Sand-3kx")) << files.toStdString();
}

}  // namespace
}  // namespace veranth::app
