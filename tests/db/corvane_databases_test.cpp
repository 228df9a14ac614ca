/*
 * Tests how the Corvane database identifiers map to file paths and server names, how the main and
 * sibling databases open, and the exact SQL batch that registers a workstation session. Paths come
 * from the [Database Paths] section of a site profile that the fixture writes. An empty or absent
 * entry falls back to the Main folder, and each folder value is used as a prefix in front of a
 * fixed file name. Opening goes through OpenCorvaneDatabase, and OpenSiblingDatabase then looks
 * for other files next to the main one.
 */
#include "db/corvane_databases.h"

#include "db/connection.h"
#include "db/login.h"
#include "tests/support/session_fixture.h"

#include <QDir>
#include <gtest/gtest.h>

namespace veranth::db {
namespace {

TEST(DbCorvaneDatabases, AccessPathsFallBackToMain) {
    testing::SessionFixture f;
    // The profile sets the Main and Local folders, leaves Letters empty and puts CTP on another
    // drive. Annuity has no key, so both Letters and Annuity resolve inside C:\data\.
    f.WriteSiteProfile("[Database Paths]\nMain=C:\\data\\\nLocal=C:\\local\\\nLetters=\nCTP=D:\\ctp\\\n");
    // Access paths carry no extension; CorvaneCompactPath appends ".mdb", as the compact check
    // below shows.
    EXPECT_EQ(CorvaneAccessPath(CorvaneDatabase::Main), QStringLiteral("C:\\data\\Mainqor"));
    EXPECT_EQ(CorvaneAccessPath(CorvaneDatabase::Letters), QStringLiteral("C:\\data\\SLettqor"));
    EXPECT_EQ(CorvaneAccessPath(CorvaneDatabase::Annuity), QStringLiteral("C:\\data\\Annuity"));
    EXPECT_EQ(CorvaneAccessPath(CorvaneDatabase::Ctp), QStringLiteral("D:\\ctp\\CTPqor"));
    EXPECT_EQ(CorvaneAccessPath(CorvaneDatabase::Local), QStringLiteral("C:\\local\\localqor"));
    // Compact and repair take a numeric index rather than the enum, and index 2 names the Letters
    // file with ".mdb" added.
    EXPECT_EQ(CorvaneCompactPath(2), QStringLiteral("C:\\data\\SLettqor.mdb"));
    // Index 1 names the Local file spelled "Localqor", while the access path above spells it
    // "localqor".
    EXPECT_EQ(CorvaneRepairPath(1), QStringLiteral("C:\\local\\Localqor"));
    // An index with no database behind it gives an empty string rather than a path.
    EXPECT_EQ(CorvaneRepairPath(5), QString());
}

TEST(DbCorvaneDatabases, ServerNamesCarryTheSuffixExceptAnnuity) {
    const QString ext = QStringLiteral("ABC");
    // A server name is the base name, '_' and the suffix. Annuity never takes a suffix, and an
    // empty suffix leaves the bare name with no trailing underscore.
    EXPECT_EQ(CorvaneServerDatabaseName(CorvaneDatabase::Main, ext), QStringLiteral("Mainqor_ABC"));
    EXPECT_EQ(CorvaneServerDatabaseName(CorvaneDatabase::Letters, ext), QStringLiteral("SLettqor_ABC"));
    EXPECT_EQ(CorvaneServerDatabaseName(CorvaneDatabase::Ctp, ext), QStringLiteral("CTPqor_ABC"));
    EXPECT_EQ(CorvaneServerDatabaseName(CorvaneDatabase::Annuity, ext), QStringLiteral("Annuity"));
    EXPECT_EQ(CorvaneServerDatabaseName(CorvaneDatabase::Main, QString()), QStringLiteral("Mainqor"));
}

TEST(DbCorvaneDatabases, TheMainItemOpensTheConfiguredFile) {
    testing::SessionFixture f;
    // The session is logged in before any open, as in every opening test here.
    f.LogIn();
    const QString data = f.dir.Path() + QStringLiteral("/data/");
    QDir().mkpath(data);
    f.WriteSiteProfile("[Database Paths]\nMain=" + data.toUtf8() + "\n");
    // The engine creates an empty Mainqor.mdb and closes it straight away, leaving only the file
    // on disk for the open to find.
    f.engine.createDatabase(data + QStringLiteral("Mainqor.mdb"))->close();
    OpenCorvaneDatabase(f.session, CorvaneDatabase::Main);
    // On failure, the fixture's collected messages are joined with '|' to show why no database
    // opened.
    ASSERT_TRUE(f.session.database) << f.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(f.session.database->name().endsWith(QStringLiteral("Mainqor.mdb")));
    // A successful main open also makes the time-fee charges menu item visible.
    EXPECT_TRUE(f.session.menus.Visible(QStringLiteral("mnu_DU_TimeFeeCharges")));

    std::shared_ptr<engine::Database> letters;
    // The sibling is looked up as a file in the main database's folder, so the call fails until
    // SLettqor.mdb exists.
    EXPECT_FALSE(OpenSiblingDatabase(f.session, QStringLiteral("SLettqor"), letters, true)) << "no letters file yet";
    f.engine.createDatabase(data + QStringLiteral("SLettqor.mdb"))->close();
    ASSERT_TRUE(OpenSiblingDatabase(f.session, QStringLiteral("SLettqor"), letters, true));
    EXPECT_EQ(letters->name(), data + QStringLiteral("SLettqor.mdb"));
    // The same lookup with the flag false fails for this native main file, as the streamed note
    // states.
    EXPECT_FALSE(OpenSiblingDatabase(f.session, QStringLiteral("SLettqor"), letters, false)) << "a native file's connect has no MAINQOR";
}

// Folder values are prefixes; one written without its final '/' still names the folder.
TEST(DbCorvaneDatabases, AFolderWrittenWithoutItsFinalSeparatorStillOpens) {
    testing::SessionFixture f;
    f.LogIn();
    // The folder values are written with no trailing '/', unlike the previous test.
    const QString data = f.dir.Path() + QStringLiteral("/data");
    const QString local = f.dir.Path() + QStringLiteral("/local");
    QDir().mkpath(data);
    f.WriteSiteProfile("[Database Paths]\nMain=" + data.toUtf8() + "\nLocal=" + local.toUtf8() + "\n");
    f.engine.createDatabase(data + QStringLiteral("/Mainqor.mdb"))->close();
    // A '/' is inserted before each file name: the Letters path, the Local-based repair path and
    // the security file all land inside their folders.
    EXPECT_EQ(CorvaneAccessPath(CorvaneDatabase::Letters), data + QStringLiteral("/SLettqor"));
    EXPECT_EQ(CorvaneRepairPath(1), local + QStringLiteral("/Localqor"));
    EXPECT_EQ(CorvaneSecurityFile(), local + QStringLiteral("/qor.mdw"));
    OpenCorvaneDatabase(f.session, CorvaneDatabase::Main);
    ASSERT_TRUE(f.session.database) << f.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.session.database->name(), data + QStringLiteral("/Mainqor.mdb"));
}

TEST(DbCorvaneDatabases, RegistrationBatchIsExactAndQuotesSafely) {
    // The arguments are host name, process id, user name and process name, built into one IF
    // EXISTS / UPDATE / ELSE INSERT batch.
    const QString batch = RegistrationBatch(QStringLiteral("WS01"), 4242, QStringLiteral("jsmith"), QStringLiteral("veranth"));
    // The same WHERE clause on host name and SPID is used in both the existence test and the
    // UPDATE.
    const QString w = QStringLiteral(" WHERE [HostName]= 'WS01' AND [SPID] = 4242");
    // The expected batch is compared in full, down to the double spaces and the CRLF-tab
    // separators between the clauses.
    EXPECT_EQ(batch, QStringLiteral("IF EXISTS (SELECT [SPID] FROM [audit].[MachineSPIDUser]") + w + QStringLiteral(")\r\n\t") +
                         QStringLiteral(" UPDATE [audit].[MachineSPIDUser] SET [UserName] = 'jsmith' ,[UserRef] = 0 ,[Suspend] = 0 "
                                        ",[AutoProcess] = 0 ,[LastUpdated] = GetDate()  ,[ProcessName] = 'veranth'") +
                         w + QStringLiteral("\r\nELSE \r\n\t INSERT INTO [audit].[MachineSPIDUser] ([HostName], [SPID], [UserRef], "
                                            "[UserName],[LastUpdated],[Suspend],[AutoProcess],[ProcessName])  VALUES ( 'WS01', "
                                            "4242,0,'jsmith', GetDate(),0,0 ,'veranth' )"));
    // A single quote in the user name is doubled, so O'Brien appears as 'O''Brien' inside the SQL
    // literal.
    EXPECT_TRUE(RegistrationBatch(QStringLiteral("WS01"), 1, QStringLiteral("O'Brien"), QStringLiteral("veranth")).contains(QStringLiteral("'O''Brien'")));
}

}  // namespace
}  // namespace veranth::db
