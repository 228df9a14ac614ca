/*
 * Tests how connect strings are split into a password and the rest, and how passwords stay out of
 * the recent list but are held in a secret store for later reopens. The first test checks three
 * pure string functions. The fixture tests open a password-protected Access file, reopen it from
 * the recent list and count how often the password dialog is shown. With no store set, nothing is
 * remembered and every reopen asks again. Settings holding passwords from earlier versions are
 * rewritten when LoadRecentList reads them.
 */
#include "db/saved_passwords.h"

#include "db/connection.h"
#include "db/menu_tree.h"
#include "db/recent_list.h"
#include "tests/support/session_fixture.h"

#include <gtest/gtest.h>

namespace veranth::db {
namespace {

TEST(DbSavedPasswords, ConnectStringsLoseTheirPasswordAndNothingElse) {
    const struct {
        const char* connect;
        const char* without;
        const char* password;
        const char* reopen;
    } cases[] = {
        {";pwd=Dunes", "", "Dunes", "Microsoft Access"},
        {";PWD=Dunes", "", "Dunes", "Microsoft Access"},
        {"ODBC;DSN=Sales;UID=sa;PWD=secret;DATABASE=pubs", "ODBC;DSN=Sales;UID=sa;DATABASE=pubs", "secret",
         "ODBC;DSN=Sales;UID=sa;DATABASE=pubs"},
        // A braced value may hold ';' and '}}': the whole value goes, not a piece of it.
        {"ODBC;DSN=x;Pwd={a;b}};c};UID=u;", "ODBC;DSN=x;UID=u;", "{a;b}};c}", "ODBC;DSN=x;UID=u;"},
        {"ODBC;DSN=x;UID=y;PWD=;", "ODBC;DSN=x;UID=y;", "", "ODBC;DSN=x;UID=y;"},
        {"ODBC;DSN=x;UID=pwd;", "ODBC;DSN=x;UID=pwd;", "", "ODBC;DSN=x;UID=pwd;"},
        {"Dbase IV;", "Dbase IV;", "", "Dbase IV;"},
        {"Microsoft Access", "Microsoft Access", "", "Microsoft Access"},
        {"", "", "", ""},
    };
    // A pwd key matches in any case, and only as a key: "UID=pwd" is kept. ReopenInformation turns
    // a string that held only a password into "Microsoft Access", while a fully empty input stays
    // empty.
    for (const auto& c : cases) {
        const QString connect = QString::fromUtf8(c.connect);
        EXPECT_EQ(ConnectWithoutPassword(connect), QString::fromUtf8(c.without)) << c.connect;
        EXPECT_EQ(PasswordOfConnect(connect), QString::fromUtf8(c.password)) << c.connect;
        EXPECT_EQ(ReopenInformation(connect), QString::fromUtf8(c.reopen)) << c.connect;
    }
}

class DbRememberedPasswords : public ::testing::Test {
protected:
    testing::SessionFixture f;
    Session& s = f.session;
    // This is an in-memory store; a test opts into it with SetSecrets, otherwise the session has
    // none.
    platform::MemorySecretStore secrets;
    QString path;

    void SetUp() override {
        f.LogIn();
        path = f.NewDatabase(QStringLiteral("secret.mdb"));
        // Before each test, the file's password is set to "Dunes", starting from none.
        f.engine.setDatabasePassword(path, QString(), QStringLiteral("Dunes"));
    }
    // OpenTyping queues the passwords the dialog will return, in order, and then opens the file as
    // an Access database.
    void OpenTyping(const QStringList& typed) {
        f.windows.passwords = typed;
        s.connection.dataType = QLatin1String(kAccessDataType);
        s.connection.databaseName = path;
        OpenDatabaseByType(s, true);
    }
    // Counts the password dialogs shown since the recorded calls were last cleared.
    int PasswordQuestions() const { return f.windows.calls.count(QStringLiteral("AskDatabasePassword")); }
    // A reopen from the recent list, as the user clicks it after a close.
    void ReopenFirstRecentItem(const QStringList& typed) {
        // Closing first and clearing the calls means PasswordQuestions counts only this reopen.
        CloseDatabase(s);
        f.windows.calls.clear();
        f.windows.passwords = typed;
        OpenRecentItem(s, 1);
    }
};

TEST_F(DbRememberedPasswords, AProtectedFileReopensAsANativeFileWithTheRememberedPassword) {
    s.SetSecrets(&secrets);
    // The typed password opens the file; the recent item's tag keeps only "Microsoft Access", and
    // the store holds the password.
    OpenTyping({QStringLiteral("Dunes")});
    ASSERT_TRUE(s.database) << f.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(s.menus.Tag(RecentItemName(1)), QStringLiteral("Microsoft Access")) << "the recent list keeps no password";
    EXPECT_EQ(secrets.Secrets().values(), QStringList{QStringLiteral("Dunes")});

    // No answers are queued, so this reopen can succeed only through the stored password.
    ReopenFirstRecentItem({});
    ASSERT_TRUE(s.database) << f.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(PasswordQuestions(), 0) << "the remembered password opened it";
    EXPECT_EQ(s.connection.dataType, QStringLiteral("Microsoft Access"));
    EXPECT_FALSE(s.nonAccessDatabase) << "Save and Rename stay for a native file";
    EXPECT_EQ(f.status.PanelText(1), QStringLiteral("Ready")) << "no note about attached tables";

    // A remembered password that no longer opens the file is tried once, then the user is asked,
    // and what opened it is remembered instead.
    f.engine.setDatabasePassword(path, QStringLiteral("Dunes"), QStringLiteral("Sand"));
    // After the file's password changes, the stored one fails once and the dialog is shown once
    // with "Sand". The store then holds only "Sand", and no message is shown.
    ReopenFirstRecentItem({QStringLiteral("Sand")});
    ASSERT_TRUE(s.database) << f.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(PasswordQuestions(), 1);
    EXPECT_EQ(secrets.Secrets().values(), QStringList{QStringLiteral("Sand")});
    EXPECT_TRUE(f.Messages().isEmpty());
}

TEST_F(DbRememberedPasswords, WithoutASecretStoreNothingIsKeptAndTheReopenAsksAgain) {
    // Without SetSecrets, the typed password is kept nowhere, so the reopen must ask again.
    OpenTyping({QStringLiteral("Dunes")});
    ASSERT_TRUE(s.database);
    ReopenFirstRecentItem({QStringLiteral("Dunes")});
    ASSERT_TRUE(s.database) << f.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(PasswordQuestions(), 1);
    EXPECT_EQ(s.connection.dataType, QStringLiteral("Microsoft Access"));
    EXPECT_FALSE(s.nonAccessDatabase);

    // Cancel at the question ends the reopen quietly.
    ReopenFirstRecentItem({});
    // An empty answer list acts as a cancel: there is no database and no message.
    EXPECT_FALSE(s.database);
    EXPECT_TRUE(f.Messages().isEmpty());
}

TEST_F(DbRememberedPasswords, AnOdbcEntryKeepsItsPasswordInTheStoreAndTheLogonGetsItBack) {
    s.SetSecrets(&secrets);
    s.connection.databaseName = QStringLiteral("Sales");
    // The recent tag drops "PWD=secret;" while the store keeps the password for this entry.
    AddToRecentList(s, QStringLiteral("ODBC;DSN=Sales;UID=sa;PWD=secret;"));
    EXPECT_EQ(s.menus.Tag(RecentItemName(1)), QStringLiteral("ODBC;DSN=Sales;UID=sa;"));
    // A value left from another source, which the reopen must overwrite from the store.
    s.connection.odbcPassword = QStringLiteral("of another source");
    OpenRecentItem(s, 1);  // the logon is shown filled in; here it is cancelled
    EXPECT_EQ(s.connection.odbcUserName, QStringLiteral("sa"));
    EXPECT_EQ(s.connection.odbcPassword, QStringLiteral("secret"));

    // With nothing remembered the logon asks for it: another source's password is not offered.
    s.SetSecrets(nullptr);
    // With no store, the logon password is cleared rather than left over from the other source.
    s.connection.odbcPassword = QStringLiteral("of another source");
    OpenRecentItem(s, 1);
    EXPECT_EQ(s.connection.odbcPassword, QString());
}

// Reads every byte under the fixture's config folder, so a test can search stored settings for
// password text.
QByteArray SettingsFolderBytes(const testing::SessionFixture& f) { return testing::AllFileBytes(f.dir.Path() + QStringLiteral("/config")); }

TEST_F(DbRememberedPasswords, EntriesOfEarlierVersionsAreCleanedWhenRead) {
    s.SetSecrets(&secrets);
    // These entries are written as an earlier version stored them, with passwords inside the
    // connect strings.
    f.Store(QStringLiteral("MRUDatabase1"), path);
    f.Store(QStringLiteral("MRUConnect1"), QStringLiteral(";pwd=Dunes"));
    f.Store(QStringLiteral("MRUDatabase2"), QStringLiteral("Sales"));
    f.Store(QStringLiteral("MRUConnect2"), QStringLiteral("ODBC;DSN=Sales;UID=sa;PWD=Sand-3kx;"));
    f.Store(QStringLiteral("MRUDatabase3"), QStringLiteral("/db/plain.dbf"));
    f.Store(QStringLiteral("MRUConnect3"), QStringLiteral("Dbase IV;"));
    // Confirms the password is on disk before loading, so its later absence proves the rewrite.
    ASSERT_TRUE(SettingsFolderBytes(f).contains("Dunes"));

    // Loading rewrites each stored connect string without its password and moves the passwords to
    // the store; an entry without one is left unchanged.
    LoadRecentList(s);
    const QByteArray stored = SettingsFolderBytes(f);
    EXPECT_FALSE(stored.contains("Dunes")) << stored.toStdString();
    EXPECT_FALSE(stored.contains("Sand-3kx")) << stored.toStdString();
    EXPECT_EQ(f.Stored(QStringLiteral("MRUConnect1")), QStringLiteral("Microsoft Access"));
    EXPECT_EQ(f.Stored(QStringLiteral("MRUConnect2")), QStringLiteral("ODBC;DSN=Sales;UID=sa;"));
    EXPECT_EQ(f.Stored(QStringLiteral("MRUConnect3")), QStringLiteral("Dbase IV;"));
    EXPECT_EQ(s.menus.Tag(RecentItemName(1)), QStringLiteral("Microsoft Access"));

    // The passwords moved to the secret store, so the entries still open without a question.
    EXPECT_TRUE(secrets.Secrets().values().contains(QStringLiteral("Sand-3kx")));
    f.windows.passwords.clear();
    // Item 1 opens with the moved password, with no dialog, as a native Access file.
    OpenRecentItem(s, 1);
    ASSERT_TRUE(s.database) << f.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(f.windows.calls.contains(QStringLiteral("AskDatabasePassword")));
    EXPECT_FALSE(s.nonAccessDatabase);
}

}  // namespace
}  // namespace veranth::db
