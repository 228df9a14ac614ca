// The document transfer on a Corvane main database on a server: the throwaway PostgreSQL server
// reached through the ODBC kind, its links sent as statements with their values written in.
#include "wizards/document_transfer.h"

#include "engine/conversions.h"
#include "engine/database.h"
#include "engine/dbengine.h"
#include "engine/recordset.h"
#include "engine/workspace.h"
#include "platform/path_map.h"
#include "platform/scripted_prompter.h"
#include "platform/status_sink.h"
#include "tests/odbc/odbc_test_env.h"
#include "tests/wizards/transfer_fixture.h"
#include "wizards/document_transfer_files.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace veranth::wizards {
namespace {

// Runs the transfer against a PostgreSQL database opened through ODBC, holding the tables the
// selection query joins, so the statements the transfer sends are exercised on a server rather
// than on the native file.
class DocumentTransferOnAServer : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a reachable server or driver, the whole test is skipped rather than failed.
        if (!odbc.hasPostgres()) GTEST_SKIP() << "no PostgreSQL test server (VERANTH_TEST_PG_SOCKET) or psqlodbc driver";
        session.workspace = engine.defaultWorkspace();
        // An empty name with an ODBC; connect string opens the server database through the
        // workspace.
        session.database = session.workspace->openDatabase(QString(), false, false, QStringLiteral("ODBC;") + odbc.postgresConnect());
        // Sent as pass-through so that PostgreSQL runs the DDL and the inserts itself. Client 1 is
        // entered in two groups, so the group join yields each of its images twice. The names
        // carry apostrophes to exercise quoting of written-in values.
        for (const char* ddl :
             {"CREATE TABLE Images (ImageRef integer PRIMARY KEY, Path varchar(255), DocumentName varchar(255), LetterDate timestamp, "
              "Subject varchar(100), DiaryRef integer, DocumentNumber integer, LastUpdated timestamp)",
              "CREATE TABLE DocumanBatch (DocumanBatchRef integer PRIMARY KEY, Path varchar(255))",
              "CREATE TABLE DiaryEntries (DiaryRef integer PRIMARY KEY, ClientRef integer, PolicyRef integer, DiaryTypeRef integer, "
              "ToDoBy timestamp, Subject varchar(100))",
              "CREATE TABLE DiaryTypes (DiaryTypeRef integer PRIMARY KEY, TypeName varchar(50), DiaryTypeCategoryRef integer)",
              "CREATE TABLE DiaryTypeCategories (DiaryTypeCategoryRef integer PRIMARY KEY, CategoryName varchar(50))",
              "CREATE TABLE Clients (ClientRef integer PRIMARY KEY, AccountNumber varchar(20), Surname varchar(50), Initials varchar(10), "
              "PartnerSurname varchar(50), PartnerInitials varchar(10))",
              "CREATE TABLE ClientGroupEntries (ClientRef integer, ClGroupRef integer)",
              "CREATE TABLE Policies (PolicyRef integer PRIMARY KEY, SchemeRef integer, PolicyNumber varchar(30))",
              "CREATE TABLE Schemes (SchemeRef integer PRIMARY KEY, SchemeName varchar(50), ManagerRef integer)",
              "CREATE TABLE Managers (ManagerRef integer PRIMARY KEY, ShortName varchar(20))",
              "INSERT INTO Clients (ClientRef, Surname, Initials) VALUES (1, 'O''Brien', 'J')",
              "INSERT INTO ClientGroupEntries VALUES (1, 901), (1, 902)",
              "INSERT INTO DiaryEntries (DiaryRef, ClientRef, ToDoBy) VALUES (11, 1, '2004-01-05'), (12, 1, '2004-01-06'), (13, 1, '2004-01-07')",
              "INSERT INTO DocumanBatch VALUES (71, '\\\\fs\\docs\\batch\\3.tif')",
              "INSERT INTO Images (ImageRef, Path, DocumentName, LetterDate, DiaryRef) VALUES "
              "(100, '\\\\fs\\docs\\old\\', 'below.doc', '2004-01-05', 11), (200, '\\\\fs\\docs\\old\\', 'O''Brien''s #1.doc', '2004-01-06', 12)",
              "INSERT INTO Images (ImageRef, Path, DocumentName, LetterDate, DiaryRef, DocumentNumber) VALUES "
              "(300, 'qorDMS', '', '2004-01-07', 13, 71)"})
            session.database->execute(QString::fromUtf8(ddl), engine::exec_option::kSqlPassThrough);
        // Refreshed so the engine sees the tables created through pass-through.
        session.database->tableDefs().refresh();
        // Each image and the batch file exist below the mapped share, and new is the destination
        // the run moves files into.
        for (const char* file : {"old/below.doc", "old/O'Brien's #1.doc", "batch/3.tif"}) share.Write(QString::fromUtf8(file), "x");
        QDir().mkpath(share.File(QStringLiteral("new")));
    }

    // Returns the first column of the first row as text, or an empty string when the query finds
    // no row.
    QString Server(const QString& query) {
        auto rs = session.database->openRecordset(query, engine::RecordsetType::Snapshot);
        const QString text = rs->eof() ? QString() : engine::toText(rs->fieldValue(0));
        rs->close();
        return text;
    }

    // These are declared before session, so they are all constructed before the session that
    // refers to them.
    testing::OdbcTestEnv odbc;
    testing::TempDir share;
    platform::ScriptedPrompter prompter;
    platform::NullStatusSink status;
    engine::DBEngine engine;
    db::Session session{engine, prompter, status, platform::SettingsStore(share.File(QStringLiteral("config")))};
};

TEST_F(DocumentTransferOnAServer, TheSelectionWithAMinimumRunsAndTheLinksAreWrittenWithQuotesIntact) {
    // Maps the Windows share root onto the temporary folder, so the rows' \\fs\docs paths resolve
    // to the files written in SetUp.
    const platform::PathMap map({{QStringLiteral("\\\\fs\\docs"), share.Path()}});
    testing::FaultyFiles files;
    TransferOptions o;
    o.destination = share.File(QStringLiteral("new"));
    o.maintainLinks = true;
    o.removeOriginals = true;
    o.minimumRef = QStringLiteral("200");  // written "=>" in the statement
    // With a minimum of 200, images 200 and 300 are selected and 100 is not.
    const TransferResult r = RunDocumentTransfer(session, o, map, files);
    ASSERT_TRUE(r.started) << r.description.toStdString();
    EXPECT_FALSE(r.terminated) << r.number << " " << r.description.toStdString();
    EXPECT_EQ(r.total, 2) << "a client in two groups still has each image once";
    EXPECT_EQ(r.transferred, 2);
    // The client folder is O'Brien J [1] under new; the apostrophe must survive being written into
    // the update statements.
    const QString folder = QStringLiteral("\\\\fs\\docs\\new\\O'Brien J [1]\\");
    EXPECT_EQ(Server(QStringLiteral("SELECT Path FROM Images WHERE ImageRef = 200")), folder);
    EXPECT_EQ(Server(QStringLiteral("SELECT DocumentName FROM Images WHERE ImageRef = 200")), QStringLiteral("O'Brien's #1.doc"));
    // The document's batch row gets the full new path of its file.
    EXPECT_EQ(Server(QStringLiteral("SELECT Path FROM DocumanBatch WHERE DocumanBatchRef = 71")), folder + QStringLiteral("3.tif"));
    EXPECT_EQ(Server(QStringLiteral("SELECT Path FROM Images WHERE ImageRef = 100")), QStringLiteral("\\\\fs\\docs\\old\\")) << "below the minimum";
    // The document's image row still gets a LastUpdated stamp.
    EXPECT_FALSE(Server(QStringLiteral("SELECT LastUpdated FROM Images WHERE ImageRef = 300")).isEmpty());
    EXPECT_TRUE(QFile::exists(share.File(QStringLiteral("new/O'Brien J [1]/O'Brien's #1.doc"))));
    // With removeOriginals set, the moved file's original is deleted, while below.doc, outside the
    // selection, stays where it was.
    EXPECT_FALSE(QFile::exists(share.File(QStringLiteral("old/O'Brien's #1.doc"))));
    EXPECT_TRUE(QFile::exists(share.File(QStringLiteral("old/below.doc"))));
}

}  // namespace
}  // namespace veranth::wizards
