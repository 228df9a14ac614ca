/*
 * Tests the command-line app's engine commands against a database that the fixture builds through
 * the engine itself. They cover listing, sql, create, compact and repair, workgroups and database
 * passwords. OnFile puts -d and the fixture file in front of the arguments, and Cli runs them as
 * given. Listings and query results come back as tab-separated lines, and failures are checked as
 * status 1 with error text that starts "Error N: ". Several tests use a DBF folder opened through
 * a -c connect string to check damaged files and dry runs on a source with no transactions.
 */
#include "cli/cli_app.h"

#include "engine/database.h"
#include "engine/dbengine.h"
#include "engine/field_type.h"
#include "engine/value.h"
#include "tests/support/cli_run.h"
#include "tests/support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>

namespace veranth::cli {
namespace {

using engine::FieldType;

using Result = testing::CliRun;

// Passes no standard input.
Result Cli(const QStringList& args) { return testing::RunCliCaptured(args); }

// A file with a Clients table (ClientRef Long primary key, Name Text 30 unique, Balance Currency)
// and two rows.
class CliEngineCommands : public ::testing::Test {
protected:
    testing::TempDir dir;
    QString file = dir.File(QStringLiteral("corvane.mdb"));

    void SetUp() override {
        engine::DBEngine engine;
        auto db = engine.createDatabase(file);
        auto t = db->createTableDef(QStringLiteral("Clients"));
        t->fields().append(t->createField(QStringLiteral("ClientRef"), FieldType::Long));
        t->fields().append(t->createField(QStringLiteral("Name"), FieldType::Text, 30));
        t->fields().append(t->createField(QStringLiteral("Balance"), FieldType::Currency));
        auto pk = t->createIndex(QStringLiteral("PrimaryKey"));
        pk->setFields(QStringLiteral("ClientRef"));
        pk->setPrimary(true);
        t->indexes().append(pk);
        auto byName = t->createIndex(QStringLiteral("ByName"));
        byName->setFields(QStringLiteral("Name"));
        byName->setUnique(true);
        t->indexes().append(byName);
        db->tableDefs().append(t);
        auto rs = db->openRecordset(QStringLiteral("Clients"), engine::RecordsetType::Dynaset);
        // The second name holds a real tab, which checks how sql output escapes it. Balance is
        // never set.
        for (const auto& [ref, name] : {std::pair{1, "Jones"}, std::pair{2, "Tab\tName"}}) {
            rs->addNew();
            rs->field(QStringLiteral("ClientRef"))->setValue(engine::Value::longValue(ref));
            rs->field(QStringLiteral("Name"))->setValue(engine::Value(QString::fromUtf8(name)));
            rs->update();
        }
        rs->close();
        db->close();
    }
    // args is taken by value so the prepends leave the caller's list unchanged. Prepending file
    // and then -d gives "-d file ..." in front.
    Result OnFile(QStringList args) {
        args.prepend(file);
        args.prepend(QStringLiteral("-d"));
        return Cli(args);
    }
};

TEST_F(CliEngineCommands, ListsTablesFieldsAndIndexes) {
    Result r = OnFile({QStringLiteral("tables")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // System tables are listed only with --system.
    EXPECT_EQ(r.out, QStringLiteral("Clients\n"));
    r = OnFile({QStringLiteral("tables"), QStringLiteral("--system")});
    EXPECT_TRUE(r.out.contains(QStringLiteral("MSys"))) << r.out.toStdString();
    // The table name matches in any case. Each line is name, type and size, for example Text with
    // 30.
    r = OnFile({QStringLiteral("fields"), QStringLiteral("clients")});
    EXPECT_EQ(r.out, QStringLiteral("ClientRef\tLong\t4\nName\tText\t30\nBalance\tCurrency\t8\n"));
    r = OnFile({QStringLiteral("indexes"), QStringLiteral("Clients")});
    // Each index line is name, fields and attributes. A primary key is listed as Unique as well.
    EXPECT_EQ(r.out, QStringLiteral("PrimaryKey\tClientRef\tPrimary, Unique\nByName\tName\tUnique\n"));
    // With no queries the output is empty and the status is still 0.
    r = OnFile({QStringLiteral("queries")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, QString());
}

TEST_F(CliEngineCommands, SqlPrintsRowsAndCountsAndDryRunChangesNothing) {
    // Statements run in the order given. The UPDATE prints its count, then the SELECT prints a
    // header and rows. The unset Balance prints as nothing after its tab, and the tab in the name
    // prints as backslash-t.
    Result r = OnFile({QStringLiteral("sql"), QStringLiteral("UPDATE Clients SET Name = 'Smith' WHERE ClientRef = 1"),
                       QStringLiteral("SELECT ClientRef, Name, Balance FROM Clients ORDER BY ClientRef")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("1 row(s) affected\nClientRef\tName\tBalance\n1\tSmith\t\n2\tTab\\tName\t\n"));

    // A dry run still reports the 2 rows it would delete, then rolls them back.
    r = OnFile({QStringLiteral("--dry-run"), QStringLiteral("sql"), QStringLiteral("DELETE FROM Clients")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("2 row(s) affected\n")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("rolled back")));
    r = OnFile({QStringLiteral("sql"), QStringLiteral("SELECT ClientRef FROM Clients")});
    // A header plus two rows makes three newlines.
    EXPECT_EQ(r.out.count(QLatin1Char('\n')), 3) << "both rows are still there";
}

TEST_F(CliEngineCommands, FailuresPrintTheEngineErrorAndExitOne) {
    const struct {
        QStringList args;
        const char* start;
    } cases[] = {
        {{QStringLiteral("fields"), QStringLiteral("Nowhere")}, "Error 3265: "},
        {{QStringLiteral("sql"), QStringLiteral("SELECT * FROM Nowhere")}, "Error "},
    };
    for (const auto& c : cases) {
        const Result r = OnFile(c.args);
        EXPECT_EQ(r.status, 1) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.startsWith(QLatin1String(c.start))) << r.err.toStdString();
    }
    // An absent file fails with error 3024, and having no -d at all points to --database.
    const Result missing = Cli({QStringLiteral("-d"), dir.File(QStringLiteral("absent.mdb")), QStringLiteral("tables")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("Error 3024: "))) << missing.err.toStdString();
    const Result noDatabase = Cli({QStringLiteral("tables")});
    EXPECT_EQ(noDatabase.status, 1);
    EXPECT_TRUE(noDatabase.err.contains(QStringLiteral("--database")));
}

TEST_F(CliEngineCommands, CreateCompactAndRepair) {
    const QString fresh = dir.File(QStringLiteral("fresh"));
    // Given "fresh", create makes fresh.mdb.
    Result r = Cli({QStringLiteral("create"), fresh});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(fresh + QStringLiteral(".mdb")));
    r = Cli({QStringLiteral("compact"), file});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // Compacting into a second path leaves a copy that still holds the rows.
    r = Cli({QStringLiteral("compact"), file, dir.File(QStringLiteral("copy.mdb"))});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    r = Cli({QStringLiteral("-d"), dir.File(QStringLiteral("copy.mdb")), QStringLiteral("sql"), QStringLiteral("SELECT Name FROM Clients WHERE ClientRef = 1")});
    EXPECT_EQ(r.out, QStringLiteral("Name\nJones\n"));
    r = Cli({QStringLiteral("repair"), file});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // repair reports the file as sound.
    EXPECT_TRUE(r.out.contains(QStringLiteral("sound"))) << r.out.toStdString();
}

TEST_F(CliEngineCommands, ADamagedDbfFailsInTheDriversWordsOnEveryRoad) {
    const QString folder = dir.File(QStringLiteral("dbf"));
    QDir().mkpath(folder);
    const QStringList onFolder{QStringLiteral("-d"), folder, QStringLiteral("-c"), QStringLiteral("dBase IV;")};
    // Builds a two-row DBF table through the folder connection.
    ASSERT_EQ(Cli(onFolder + QStringList{QStringLiteral("sql"), QStringLiteral("CREATE TABLE broken (ID LONG)"),
                                         QStringLiteral("INSERT INTO broken VALUES (1)"), QStringLiteral("INSERT INTO broken VALUES (2)")})
                  .status,
              0);
    QFile dbf(folder + QStringLiteral("/broken.dbf"));
    ASSERT_TRUE(dbf.open(QIODevice::ReadWrite));
    dbf.resize(dbf.size() - 3);  // inside the last record
    dbf.close();
    // Four ways of reaching the damaged table: fields, indexes and sql on the folder, and sql from
    // the native file through a bracketed connect prefix. Each must fail with the same message and
    // print nothing on standard output.
    const QStringList roads[] = {
        onFolder + QStringList{QStringLiteral("fields"), QStringLiteral("broken")},
        onFolder + QStringList{QStringLiteral("indexes"), QStringLiteral("broken")},
        onFolder + QStringList{QStringLiteral("sql"), QStringLiteral("SELECT * FROM broken")},
        {QStringLiteral("-d"), file, QStringLiteral("sql"), QStringLiteral("SELECT * FROM [dBase IV;database=%1].broken").arg(folder)},
    };
    for (const QStringList& args : roads) {
        const Result r = Cli(args);
        EXPECT_EQ(r.status, 1) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.err, QStringLiteral("Error 3343: Cannot read 'broken.dbf': the header counts 2 records but the file holds only 1.\n"));
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

// Replacing a file under an open connection would leave that connection on a file that is gone,
// failing every write after; the engine says the file is in use instead.
TEST_F(CliEngineCommands, CompactAndRepairRefuseAFileThisProgramHasOpen) {
    // This connection stays open while the commands run.
    engine::DBEngine engine;
    auto db = engine.openDatabase(file);
    const QString copy = dir.File(QStringLiteral("copy.mdb"));
    // Both compact forms and repair are refused with error 3045, and no copy is created.
    for (const QStringList& args : {QStringList{QStringLiteral("compact"), file}, QStringList{QStringLiteral("compact"), file, copy},
                                    QStringList{QStringLiteral("repair"), file}}) {
        const Result r = Cli(args);
        EXPECT_EQ(r.status, 1) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.err, QStringLiteral("Error 3045: Could not use '%1'; the file is already in use.\n").arg(file));
    }
    EXPECT_FALSE(QFile::exists(copy));
    // The open connection can still write after the refusals.
    db->execute(QStringLiteral("INSERT INTO Clients (ClientRef, Name) VALUES (3, 'Still')"));
    EXPECT_EQ(db->recordsAffected(), 1);
    db->close();
    // Once the connection is closed compact succeeds, and the row written through that connection
    // survives it.
    EXPECT_EQ(Cli({QStringLiteral("compact"), file}).status, 0);
    EXPECT_EQ(OnFile({QStringLiteral("sql"), QStringLiteral("SELECT Name FROM Clients WHERE ClientRef = 3")}).out, QStringLiteral("Name\nStill\n"));
}

// A dry run changes nothing anywhere: what no transaction can take back is opened read-only, or
// refused outright, never written and then reported as rolled back.
TEST_F(CliEngineCommands, ADryRunWritesNothingItCannotRollBack) {
    const QString folder = dir.File(QStringLiteral("dbf"));
    QDir().mkpath(folder);
    const QStringList onFolder{QStringLiteral("-d"), folder, QStringLiteral("-c"), QStringLiteral("dBase IV;")};
    ASSERT_EQ(Cli(onFolder + QStringList{QStringLiteral("sql"), QStringLiteral("CREATE TABLE cust (ID LONG)"),
                                         QStringLiteral("INSERT INTO cust VALUES (1)")})
                  .status,
              0);
    const auto dbfBytes = [&] {
        QFile f(folder + QStringLiteral("/cust.dbf"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = dbfBytes();
    const QString dryRun = QStringLiteral("--dry-run");

    // Under --dry-run the folder source is opened read-only, with a notice before the rows and the
    // usual rolled-back line after them.
    Result r = Cli(onFolder + QStringList{dryRun, QStringLiteral("sql"), QStringLiteral("SELECT ID FROM cust")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("(dry run: %1 has no transactions to roll back, so it is opened read-only)\nID\n1\n"
                                    "(dry run: every change was rolled back)\n")
                         .arg(folder));
    // Any change on that read-only source fails with error 3027 naming the folder.
    r = Cli(onFolder + QStringList{dryRun, QStringLiteral("sql"), QStringLiteral("UPDATE cust SET ID = 77")});
    EXPECT_EQ(r.status, 1);
    const QString readOnly = QStringLiteral("Error 3027: Cannot update. Database or object '%1' is read-only.\n").arg(folder);
    EXPECT_EQ(r.err, readOnly);
    // The same table reached from a native file's statement.
    r = Cli({QStringLiteral("-d"), file, dryRun, QStringLiteral("sql"),
             QStringLiteral("INSERT INTO [dBase IV;database=%1].cust (ID) SELECT ClientRef FROM Clients").arg(folder)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, readOnly);
    // The DBF file's bytes are the same as before the dry runs.
    EXPECT_EQ(dbfBytes(), before);

    const QString fresh = dir.File(QStringLiteral("fresh.mdb"));
    // Commands that no transaction could undo are refused with status 2 before they run, so
    // fresh.mdb never appears.
    for (const QStringList& args : {QStringList{QStringLiteral("create"), fresh}, QStringList{QStringLiteral("compact"), file, fresh},
                                    QStringList{QStringLiteral("repair"), file}, QStringList{QStringLiteral("db-password"), file, QStringLiteral("x")}}) {
        r = Cli(QStringList{dryRun} + args);
        EXPECT_EQ(r.status, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("veranth-cli: --dry-run cannot be used with %1:").arg(args[0]))) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(fresh));
    // Read-only by choice reads as well.
    EXPECT_EQ(OnFile({QStringLiteral("-r"), QStringLiteral("sql"), QStringLiteral("SELECT COUNT(*) AS N FROM Clients")}).out,
              QStringLiteral("N\n2\n"));
}

TEST_F(CliEngineCommands, WorkgroupUsersAndDatabasePasswords) {
    const QString mdw = dir.File(QStringLiteral("qor.mdw"));
    ASSERT_EQ(Cli({QStringLiteral("workgroup"), QStringLiteral("create"), mdw}).status, 0);
    ASSERT_EQ(Cli({QStringLiteral("workgroup"), QStringLiteral("add-user"), mdw, QStringLiteral("jsmith"), QStringLiteral("pw")}).status, 0);
    // The right user password opens the file through the workgroup file.
    Result r = OnFile({QStringLiteral("--system-db"), mdw, QStringLiteral("-u"), QStringLiteral("jsmith"), QStringLiteral("-p"), QStringLiteral("pw"),
                       QStringLiteral("tables")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // A wrong password fails with error 3029.
    r = OnFile({QStringLiteral("--system-db"), mdw, QStringLiteral("-u"), QStringLiteral("jsmith"), QStringLiteral("-p"), QStringLiteral("no"),
                QStringLiteral("tables")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Error 3029: "))) << r.err.toStdString();

    // Once a password is set, a plain open fails with error 3031, and ";pwd=Dunes" in -c opens the
    // file.
    ASSERT_EQ(Cli({QStringLiteral("db-password"), file, QStringLiteral("Dunes")}).status, 0);
    r = OnFile({QStringLiteral("tables")});
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Error 3031: "))) << r.err.toStdString();
    r = OnFile({QStringLiteral("-c"), QStringLiteral(";pwd=Dunes"), QStringLiteral("tables")});
    EXPECT_EQ(r.out, QStringLiteral("Clients\n")) << r.err.toStdString();
    // Setting an empty new password, with the old one supplied through -c, is followed by a plain
    // open that succeeds.
    ASSERT_EQ(Cli({QStringLiteral("-c"), QStringLiteral(";pwd=Dunes"), QStringLiteral("db-password"), file, QString()}).status, 0);
    EXPECT_EQ(OnFile({QStringLiteral("tables")}).status, 0);
}

}  // namespace
}  // namespace veranth::cli
