/*
 * Tests compact, repair and create of database files through a session fixture that logs in before
 * each test, scripts dialog answers and records messages and status-bar text. MakeTable builds
 * table T with 50 rows and deletes those below 40, so any correct copy or compact keeps exactly 10
 * rows. Rows counts them through a snapshot. Compact targets come either from CorvaneCompactPath
 * or from two file-dialog answers, source then destination, and with no answers queued every
 * operation ends without a message. Each operation is expected to leave status panel 1 reading
 * "Ready".
 */
#include "db/file_maintenance.h"

#include "db/corvane_databases.h"
#include "tests/support/session_fixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace veranth::db {
namespace {

class DbFileMaintenance : public ::testing::Test {
protected:
    testing::SessionFixture f;
    // This is a reference into the fixture's session, which every operation under test receives.
    Session& s = f.session;
    void SetUp() override { f.LogIn(); }

    QString DataFolder() const { return f.dir.Path() + QStringLiteral("/data/"); }
    // MakeTable returns its argument so calls can wrap NewDatabase directly, as the later tests
    // do.
    QString MakeTable(const QString& path) {
        auto db = f.engine.openDatabase(path);
        db->execute(QStringLiteral("CREATE TABLE T (A INTEGER)"));
        for (int i = 0; i < 50; ++i) db->execute(QStringLiteral("INSERT INTO T (A) VALUES (%1)").arg(i));
        // Deleting 0 through 39 leaves the 10 rows 40 through 49, plus free space for a compact to
        // reclaim.
        db->execute(QStringLiteral("DELETE FROM T WHERE A < 40"));
        db->close();
        return path;
    }
    int Rows(const QString& path) {
        auto rs = f.engine.openDatabase(path)->openRecordset(QStringLiteral("SELECT * FROM T"), engine::RecordsetType::Snapshot);
        // The move to the last row runs only when there is a row, and the count is read after it;
        // an empty table counts 0.
        if (!rs->eof()) rs->moveLast();
        return static_cast<int>(rs->recordCount());
    }
};

TEST_F(DbFileMaintenance, CompactInPlaceOfTheMainDatabaseLeavesNoTemporaryFile) {
    QDir().mkpath(DataFolder());
    f.WriteSiteProfile("[Database Paths]\nMain=" + DataFolder().toUtf8() + "\n");
    const QString main = DataFolder() + QStringLiteral("Mainqor.mdb");
    f.engine.createDatabase(main)->close();
    MakeTable(main);
    ASSERT_EQ(CorvaneCompactPath(0), main);
    // The compact runs in place, with source and destination both Mainqor.mdb. The history must
    // show "Compacting X -> X", and the folder must afterwards hold only that file, so no
    // temporary copy remains.
    CompactMdb(s, kDbVersion30, CorvaneCompactPath(0));
    EXPECT_TRUE(f.Messages().isEmpty()) << f.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QDir(DataFolder()).entryList(QDir::Files), QStringList{"Mainqor.mdb"});
    EXPECT_EQ(Rows(main), 10);
    EXPECT_TRUE(f.status.History().contains(QStringLiteral("Compacting ") + main + QStringLiteral(" -> ") + main +
                                            QStringLiteral(", please wait...")));
    EXPECT_EQ(f.status.PanelText(1), QStringLiteral("Ready"));
}

TEST_F(DbFileMaintenance, CompactIntoADestinationEndingInNReplacesNothingElse) {
    const QString source = MakeTable(f.NewDatabase(QStringLiteral("source.mdb")));
    // The destination ends in ".mdN", a name a temporary file could take. Its pre-written "old"
    // content is replaced while the source stays intact with its 10 rows.
    const QString destination = f.dir.File(QStringLiteral("copy.mdN"));
    f.dir.Write(QStringLiteral("copy.mdN"), "old");
    // Answers are consumed in order, first by the source dialog and then by the destination
    // dialog, each prefixed "file:".
    f.prompter.AddAnswer(QStringLiteral("file:") + source);
    f.prompter.AddAnswer(QStringLiteral("file:") + destination);
    CompactMdb(s, kDbVersion30, QString());
    EXPECT_TRUE(f.Messages().isEmpty()) << f.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QFile::exists(source)) << "the source must survive a destination named like a temporary file";
    EXPECT_EQ(Rows(source), 10);
    EXPECT_EQ(Rows(destination), 10);
}

TEST_F(DbFileMaintenance, CancelledDialogsEndQuietly) {
    // No answers are queued, so each call sees a cancelled dialog and must show nothing.
    CompactMdb(s, kDbVersion30, QString());
    RepairMdb(s, QString());
    CreateMdb(s, kDbVersion30);
    EXPECT_TRUE(f.Messages().isEmpty());
}

TEST_F(DbFileMaintenance, CreateAddsTheExtensionAndOpensTheNewFile) {
    // The name is given without an extension. CreateMdb adds ".MDB" in upper case and opens the
    // new file, whose path then appears in the window caption.
    f.prompter.AddAnswer(QStringLiteral("file:") + f.dir.File(QStringLiteral("test")));
    CreateMdb(s, kDbVersion30);
    EXPECT_TRUE(QFile::exists(f.dir.File(QStringLiteral("test.MDB"))));
    ASSERT_TRUE(s.database) << f.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.windows.caption, QStringLiteral("Corvane - Veranth (") + f.dir.File(QStringLiteral("test.MDB")) + QLatin1Char(')'));
}

TEST_F(DbFileMaintenance, RepairOfAForeignFileShowsTheEnginesError) {
    // Plain text under an .mdb name: the repair must report exactly one message carrying the
    // engine's error number.
    const QString path = f.dir.Write(QStringLiteral("odd.mdb"), "this is not a database file at all, just text");
    RepairMdb(s, path);
    ASSERT_EQ(f.Messages().size(), 1);
    EXPECT_TRUE(f.Messages()[0].contains(QStringLiteral("Number: 3049"))) << f.Messages()[0].toStdString();
    EXPECT_EQ(f.status.PanelText(1), QStringLiteral("Ready"));
}

// Compact or Repair of the main database while it is open here: the engine's "file in use" is
// shown, the file is left in place, and the open database goes on taking writes.
TEST_F(DbFileMaintenance, CompactAndRepairOfTheOpenMainDatabaseAreRefused) {
    QDir().mkpath(DataFolder());
    f.WriteSiteProfile("[Database Paths]\nMain=" + DataFolder().toUtf8() + "\n");
    const QString main = MakeTable(f.NewDatabase(QStringLiteral("data/Mainqor.mdb")));
    // Opening through the session's workspace keeps the file open while compact and repair are
    // tried on it.
    s.database = s.workspace->openDatabase(main);
    // The lambda reads the whole file, or returns an empty array if the file can't be opened, so
    // the test can show neither call changed a byte.
    const auto bytes = [&main] {
        QFile file(main);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    CompactMdb(s, kDbVersion30, CorvaneCompactPath(0));
    RepairMdb(s, main);
    const QStringList messages = f.Messages();
    // There is one message per call, each carrying the engine's number and its in-use text with
    // the file path.
    ASSERT_EQ(messages.size(), 2) << messages.join(QLatin1Char('|')).toStdString();
    for (const QString& message : messages) {
        EXPECT_TRUE(message.contains(QStringLiteral("Number: 3045"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("Could not use '%1'; the file is already in use.").arg(main))) << message.toStdString();
    }
    EXPECT_EQ(QDir(DataFolder()).entryList(QDir::Files), QStringList{"Mainqor.mdb"});
    EXPECT_EQ(bytes(), before);
    // The database that stayed open still accepts a write afterwards.
    s.database->execute(QStringLiteral("INSERT INTO T (A) VALUES (99)"));
    EXPECT_EQ(s.database->recordsAffected(), 1);
    EXPECT_EQ(f.status.PanelText(1), QStringLiteral("Ready"));
    s.database->close();
    // The 10 rows from MakeTable plus the inserted 99 give 11 once the database is closed and read
    // again.
    EXPECT_EQ(Rows(main), 11);
}

}  // namespace
}  // namespace veranth::db
