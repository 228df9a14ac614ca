// Transactions over several native files, and what other processes do to those files meanwhile.
#include "engine_fixture.h"
#include "other_process.h"

#include "engine/conversions.h"
#include "engine/field.h"
#include "engine/index.h"
#include "engine/querydef.h"
#include "engine/workspace.h"

#include <QDir>
#include <QFile>

#include <set>

using namespace veranth::engine;
using namespace veranth::engine::testing;

namespace {

class MultiFileTransaction : public EngineFixture {
protected:
    // a.mdb, b.mdb and c.mdb (or the files named), each with a table T holding one row V = 1.
    QStringList makeFiles(const QString& folder, const QStringList& names = {"a.mdb", "b.mdb", "c.mdb"}) {
        QDir().mkpath(folder);
        QStringList paths;
        DBEngine maker;
        for (const QString& name : names) {
            const QString p = folder + QLatin1Char('/') + name;
            auto db = maker.createDatabase(p);
            db->execute(QStringLiteral("CREATE TABLE T (V LONG)"));
            db->execute(QStringLiteral("INSERT INTO T (V) VALUES (1)"));
            paths << p;
        }
        return paths;
    }

    // V of each file as a fresh process would find it (hot journals played back first).
    static QList<int> valuesIn(const QStringList& paths) {
        DBEngine reader;
        QList<int> values;
        for (const QString& p : paths) {
            auto rs = reader.openDatabase(p)->openRecordset(QStringLiteral("SELECT V FROM T"), RecordsetType::Snapshot);
            values << toLong(rs->fieldValue(0));
        }
        return values;
    }

    static void setAllToTwo(Workspace& ws, const std::vector<std::shared_ptr<Database>>& files) {
        ws.beginTrans();
        for (const auto& db : files) db->execute(QStringLiteral("UPDATE T SET V = 2"));
    }
};

// Every write, sync, truncation and removal of a file the commit makes is a point where the
// process can die; at each one, the three files afterwards hold all the old values or all the new.
TEST_F(MultiFileTransaction, AProcessKilledAnywhereInTheCommitLeavesAllFilesBeforeOrAllAfter) {
    const QString pristine = path(QStringLiteral("pristine"));
    const QString work = path(QStringLiteral("work"));
    const QStringList originals = makeFiles(pristine);
    const auto restore = [&] {
        QDir(work).removeRecursively();
        QDir().mkpath(work);
        for (const QString& p : originals) QFile::copy(p, work + QLatin1Char('/') + QFileInfo(p).fileName());
    };
    QStringList files;
    for (const QString& p : originals) files << work + QLatin1Char('/') + QFileInfo(p).fileName();

    restore();
    QString printed;
    ASSERT_EQ(runChild({QStringLiteral("commit-three"), work, QStringLiteral("0")}, &printed), 0);
    const int points = printed.toInt();
    ASSERT_GT(points, 6) << "a commit over three files journals, writes and syncs each of them";
    EXPECT_EQ(valuesIn(files), (QList<int>{2, 2, 2}));

    std::set<int> outcomes;
    for (int stop = 1; stop <= points; ++stop) {
        restore();
        ASSERT_EQ(runChild({QStringLiteral("commit-three"), work, QString::number(stop)}), 3) << "stop " << stop;
        const QList<int> values = valuesIn(files);
        EXPECT_TRUE(values == (QList<int>{1, 1, 1}) || values == (QList<int>{2, 2, 2}))
            << "killed before event " << stop << ": " << values[0] << values[1] << values[2];
        outcomes.insert(values[0]);
    }
    EXPECT_EQ(outcomes, (std::set<int>{1, 2})) << "the kills fall both before and after the moment of commit";
}

TEST_F(MultiFileTransaction, AFileLockedGoneOrReadOnlyAtTheCommitFailsItWholeAndIsNamed) {
    const struct {
        const char* name;
        std::function<std::unique_ptr<ReaderProcess>(const QString& third)> spoil;
        int error;
    } cases[] = {
        {"locked past the busy timeout", [](const QString& third) { return std::make_unique<ReaderProcess>(third, 30); },
         err::kLocked},
        {"removed",
         [](const QString& third) {
             QFile::remove(third);
             return nullptr;
         },
         err::kFileNotFound},
        {"replaced",
         [](const QString& third) {
             QFile::rename(third, third + QStringLiteral(".old"));
             QFile::copy(third + QStringLiteral(".old"), third);
             return nullptr;
         },
         err::kFileNotFound},
        {"made read-only",
         [](const QString& third) {
             QFile::setPermissions(third, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
             return nullptr;
         },
         err::kReadOnly},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QStringList files = makeFiles(path(QStringLiteral("case%1").arg(++n)));
        {
            DBEngine engine;
            auto ws = engine.defaultWorkspace();
            std::vector<std::shared_ptr<Database>> dbs;
            for (const QString& p : files) dbs.push_back(ws->openDatabase(p));
            setAllToTwo(*ws, dbs);
            const auto reader = c.spoil(files[2]);
            try {
                ws->commitTrans();
                ADD_FAILURE() << c.name << ": the commit went through";
            } catch (const EngineError& e) {
                EXPECT_EQ(e.number(), c.error) << c.name;
                EXPECT_TRUE(e.description().contains(files[2])) << c.name << ": " << e.description().toStdString();
            }
            EXPECT_EQ(ws->transactionLevel(), 0) << c.name;
            EXPECT_EQ(errorNumberOf([&] { ws->rollback(); }), err::kNoTransaction) << c.name;
        }
        // The files still there keep their old value; the third one too, where it can be read.
        QStringList readable = files.mid(0, 2);
        if (QFile::exists(files[2])) readable << files[2];
        for (int v : valuesIn(readable)) EXPECT_EQ(v, 1) << c.name;
    }
}

TEST_F(MultiFileTransaction, AReaderThatLetsGoWithinTheBusyTimeoutOnlyDelaysTheCommit) {
    const QStringList files = makeFiles(path(QStringLiteral("files")));
    {
        DBEngine engine;
        auto ws = engine.defaultWorkspace();
        std::vector<std::shared_ptr<Database>> dbs;
        for (const QString& p : files) dbs.push_back(ws->openDatabase(p));
        setAllToTwo(*ws, dbs);
        ReaderProcess reader(files[1], 1);
        EXPECT_NO_THROW(ws->commitTrans());
    }
    EXPECT_EQ(valuesIn(files), (QList<int>{2, 2, 2}));
}

// Rolling back takes no lock: a workstation reading one of the files cannot hold it up.
TEST_F(MultiFileTransaction, ARollbackIsNotHeldUpByAnotherProcessReading) {
    const QStringList files = makeFiles(path(QStringLiteral("files")));
    DBEngine engine;
    auto ws = engine.defaultWorkspace();
    std::vector<std::shared_ptr<Database>> dbs;
    for (const QString& p : files) dbs.push_back(ws->openDatabase(p));
    setAllToTwo(*ws, dbs);
    ReaderProcess reader(files[2], 30);
    EXPECT_NO_THROW(ws->rollback());
    EXPECT_EQ(ws->transactionLevel(), 0);
    EXPECT_EQ(valuesIn(files), (QList<int>{1, 1, 1}));
}

// Past the number of files one handle takes, a file gets a handle of its own; a transaction that
// wrote files on two handles cannot be committed at one moment, so it is refused whole.
TEST_F(MultiFileTransaction, FilesBeyondWhatOneHandleTakesAreNeverCommittedInParts) {
    std::vector<std::shared_ptr<Database>> dbs;
    QStringList paths;
    QStringList names;
    for (int i = 0; i < 12; ++i) names << QStringLiteral("f%1.mdb").arg(i);
    paths = makeFiles(path(QStringLiteral("many")), names);
    for (const QString& p : paths) dbs.push_back(engine.openDatabase(p));
    auto ws = engine.defaultWorkspace();
    ws->beginTrans();
    dbs.front()->execute(QStringLiteral("UPDATE T SET V = 2"));
    dbs.back()->execute(QStringLiteral("UPDATE T SET V = 2"));
    try {
        ws->commitTrans();
        ADD_FAILURE() << "committed in parts";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.number(), err::kInvalidOperation);
        EXPECT_TRUE(e.description().contains(paths.front()) && e.description().contains(paths.back()))
            << e.description().toStdString();
    }
    EXPECT_EQ(ws->transactionLevel(), 0);
    dbs.clear();
    EXPECT_EQ(valuesIn({paths.front(), paths.back()}), (QList<int>{1, 1}));

    // Written on one handle only, the same files commit.
    dbs = {engine.openDatabase(paths.front()), engine.openDatabase(paths[1])};
    ws->beginTrans();
    for (auto& db : dbs) db->execute(QStringLiteral("UPDATE T SET V = 2"));
    ws->commitTrans();
    dbs.clear();
    EXPECT_EQ(valuesIn({paths.front(), paths[1]}), (QList<int>{2, 2}));
}

// IN 'file', IN '' 'file' and [;database=file] reach a file not open before, in the middle of a
// transaction that has already written: what they write is committed or rolled back with the rest.
TEST_F(MultiFileTransaction, StatementsNamingAnotherFileJoinTheOpenTransaction) {
    auto main = newDatabase(QStringLiteral("main.mdb"));
    addClientsTable(*main);
    addClient(*main, QStringLiteral("Ann"));
    const QString other = path(QStringLiteral("other.mdb"));
    {
        auto created = newDatabase(QStringLiteral("other.mdb"));
        created->execute(QStringLiteral("CREATE TABLE Names (Name TEXT(20))"));
        created->close();
    }
    const QString statements[] = {
        QStringLiteral("INSERT INTO Names IN '%1' SELECT Name FROM Clients").arg(other),
        QStringLiteral("INSERT INTO Names IN '' '%1' SELECT Name FROM Clients").arg(other),
        QStringLiteral("INSERT INTO [;database=%1].Names SELECT Name FROM Clients").arg(other),
        QStringLiteral("SELECT Name INTO [;database=%1].Copied FROM Clients").arg(other),
    };
    auto ws = engine.defaultWorkspace();
    int added = 0;
    for (const bool commit : {false, true}) {
        for (const QString& statement : statements) {
            ws->beginTrans();
            addClient(*main, QStringLiteral("Added %1").arg(++added));
            main->execute(statement);
            if (commit) ws->commitTrans();
            else ws->rollback();
        }
        DBEngine reader;
        auto otherDb = reader.openDatabase(other);
        const auto names = otherDb->openRecordset(QStringLiteral("SELECT count(*) FROM Names"), RecordsetType::Snapshot);
        EXPECT_EQ(toLong(names->fieldValue(0)), commit ? 9 : 0) << (commit ? "committed" : "rolled back");
        EXPECT_EQ(otherDb->tableNames().contains(QStringLiteral("Copied")), commit);
    }
}

// Two files with tables of the same names on one handle: each keeps to its own.
TEST_F(MultiFileTransaction, EachFileOnTheSharedHandleKeepsToItsOwnTables) {
    auto first = newDatabase(QStringLiteral("first.mdb"));
    auto second = newDatabase(QStringLiteral("second.mdb"));
    addClientsTable(*first);
    addClientsTable(*second);
    addClient(*first, QStringLiteral("First"));

    addClient(*second, QStringLiteral("Second"));
    second->execute(QStringLiteral("UPDATE Clients SET Balance = 5"));
    second->execute(QStringLiteral("SELECT Name INTO Copy FROM Clients"));
    second->execute(QStringLiteral("ALTER TABLE Clients ADD COLUMN Extra TEXT(5)"));
    second->execute(QStringLiteral("CREATE INDEX ByBalance ON Clients (Balance)"));
    second->createQueryDef(QStringLiteral("Rich"), QStringLiteral("SELECT Name FROM Clients WHERE Balance > 1"));
    auto table = second->openRecordset(QStringLiteral("Clients"), RecordsetType::Table);
    table->setIndex(QStringLiteral("ByName"));
    table->seek(QStringLiteral("="), {Value(QStringLiteral("Second"))});
    EXPECT_FALSE(table->noMatch());
    table->edit();
    table->field(QStringLiteral("Notes"))->setValue(Value(QStringLiteral("seen")));
    table->update();
    EXPECT_EQ(toLong(second->openRecordset(QStringLiteral("SELECT count(*) FROM Rich"), RecordsetType::Snapshot)->fieldValue(0)), 1);
    second->tableDefs().item(QStringLiteral("Clients"))->fields().remove(QStringLiteral("Extra"));
    second->execute(QStringLiteral("DROP TABLE Copy"));

    // The first file is as it was: one client, no balance, no new table, field, index or query.
    auto rs = first->openRecordset(QStringLiteral("SELECT Name, Balance, Notes FROM Clients"), RecordsetType::Snapshot);
    EXPECT_EQ(toText(rs->fieldValue(0)), QStringLiteral("First"));
    EXPECT_TRUE(rs->fieldValue(1).isNull());
    EXPECT_TRUE(rs->fieldValue(2).isNull());
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
    EXPECT_EQ(first->tableNames(), QStringList{QStringLiteral("Clients")});
    EXPECT_EQ(first->tableDefs().item(QStringLiteral("Clients"))->indexes().count(), 2);
    EXPECT_EQ(first->queryDefs().count(), 0);
    EXPECT_EQ(second->tableDefs().item(QStringLiteral("Clients"))->indexes().count(), 3);
}

// Another workstation, or the command-line companion, changes the design while the file is open.
TEST_F(MultiFileTransaction, ATableMadeByAnotherProcessIsKnownAtOnce) {
    auto db = newDatabase(QStringLiteral("shared.mdb"));
    addClientsTable(*db);
    EXPECT_EQ(db->tableNames(), QStringList{QStringLiteral("Clients")});
    ASSERT_EQ(runChild({QStringLiteral("create-table"), path(QStringLiteral("shared.mdb")), QStringLiteral("Fresh")}), 0);

    db->execute(QStringLiteral("INSERT INTO Fresh (X) VALUES (7)"));
    auto rs = db->openRecordset(QStringLiteral("Fresh_q"), RecordsetType::Snapshot);
    EXPECT_EQ(toLong(rs->fieldValue(0)), 7);
    EXPECT_TRUE(db->tableNames().contains(QStringLiteral("Fresh")));
    EXPECT_NE(db->queryDefs().find(QStringLiteral("Fresh_q")), nullptr);
}

}  // namespace
