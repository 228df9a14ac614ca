/*
 * Tests the CLI `run` command, which runs named database utilities against a demo site. Each test
 * builds a `RunFixture`, which first creates the demo site through the CLI itself. It then runs
 * utilities with scripted `--answer` values and checks the captured stdout, stderr and exit
 * status. It also reads values straight from the site's main database through the engine, to
 * confirm what each run did or, for a dry run, left unchanged.
 */
#include "cli/cli_app.h"

#include "engine/conversions.h"
#include "engine/dbengine.h"
#include "engine/recordset.h"
#include "tests/fixtures/corvane_sample.h"
#include "tests/fixtures/corvane_schema.h"
#include "tests/support/cli_run.h"
#include "tests/support/temp_env.h"

#include <QDir>
#include <QTextStream>
#include <gtest/gtest.h>

namespace veranth::cli {
namespace {

using testing::CliRun;

// A demo site built once per test in a private folder, with the site profile pointing at it.
struct RunFixture {
    // `dir` must be declared before `site`, because `site` is initialised from `dir.Path()` and
    // members are initialised in declaration order.
    testing::TempDir dir;
    QString site = dir.Path() + QStringLiteral("/site");
    QString main;

    // Failing to build the site is only an `EXPECT`, so the test goes on and its later checks
    // report the failure as well.
    RunFixture() {
        CliRun r = Run({QStringLiteral("demo-site"), site});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        main = site + QStringLiteral("/data/Mainqor.mdb");
    }
    // Every call names this fixture's own site, so no run touches the profile of any other site.
    CliRun Run(const QStringList& args) { return testing::RunCliCaptured(QStringList{QStringLiteral("--site"), site} + args); }
    // Puts the main database and the utility name in front of any extra arguments, e.g. `-d <main>
    // run time-fees --answer yes`.
    CliRun Utility(const char* name, const QStringList& extra = {}) {
        return Run(QStringList{QStringLiteral("-d"), main, QStringLiteral("run"), QLatin1String(name)} + extra);
    }
    // Opens its own engine and snapshot on each call and returns the first field of the first row
    // as display text, or an empty string when there is no row. It closes the recordset and
    // database before returning, so nothing stays open between CLI runs.
    QString Scalar(const QString& query) {
        engine::DBEngine engine;
        auto db = engine.openDatabase(main);
        auto rs = db->openRecordset(query, engine::RecordsetType::Snapshot);
        const QString text = rs->eof() ? QString() : engine::toDisplayText(rs->fieldValue(0));
        rs->close();
        db->close();
        return text;
    }
};

TEST(CliRun, ListNamesTheUtilities) {
    RunFixture f;
    const CliRun r = f.Run({QStringLiteral("run"), QStringLiteral("--list")});
    EXPECT_EQ(r.status, 0);
    // The tab after each name checks the list layout as well as the name, so a name that only
    // appears inside another word does not pass.
    for (const char* name : {"change-db-id", "convert-db-id", "time-fees", "update-counters", "clean-tables", "clear-connection"})
        EXPECT_TRUE(r.out.contains(QLatin1String(name) + QLatin1Char('\t'))) << name;
    // An unknown utility name gives status 2, which is kept apart from status 1 for a utility that
    // ran and failed.
    EXPECT_EQ(f.Run({QStringLiteral("run"), QStringLiteral("frobnicate")}).status, 2);
}

TEST(CliRun, ChangeDatabaseIdTakesTheIdThenTheAnswer) {
    RunFixture f;
    // Answers are used in the order the prompts come: `text:345` fills the Database ID prompt,
    // then `yes` confirms.
    CliRun r = f.Utility("change-db-id", {QStringLiteral("--answer"), QStringLiteral("text:345"), QStringLiteral("--answer"), QStringLiteral("yes")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("[Change Database ID] Database ID -> 345\n"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("[Database ID Change] You are about to change the database ID for this database.\n\n")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Continue ? -> yes"))) << r.out.toStdString();
    EXPECT_EQ(f.Scalar(QStringLiteral("SELECT BranchID FROM SystemOptions")), QStringLiteral("345"));

    // No answer to the question counts as No.
    r = f.Utility("change-db-id", {QStringLiteral("--answer"), QStringLiteral("text:7")});
    // With only one answer queued the confirmation gets none, prints `no`, still exits 0 and
    // leaves BranchID at 345.
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Continue ? -> no")));
    EXPECT_EQ(f.Scalar(QStringLiteral("SELECT BranchID FROM SystemOptions")), QStringLiteral("345"));

    // ID 0 is rejected after confirmation: the failure line goes to stdout, `Error 5` to stderr,
    // and the status is 1.
    r = f.Utility("change-db-id", {QStringLiteral("--answer"), QStringLiteral("text:0"), QStringLiteral("--answer"), QStringLiteral("yes")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("[Database Change] The change to the database was NOT successful.")));
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Error 5: You must enter a valid Database ID!"))) << r.err.toStdString();
}

TEST(CliRun, ConvertNeedsTheSiteToAllowIt) {
    RunFixture f;
    const CliRun r = f.Utility("convert-db-id", {QStringLiteral("--answer"), QStringLiteral("text:345"), QStringLiteral("--answer"), QStringLiteral("yes")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("AllowConvertDBID"))) << r.err.toStdString();
    // BranchID is still the demo site's starting value of 12, so the refused conversion wrote
    // nothing.
    EXPECT_EQ(f.Scalar(QStringLiteral("SELECT BranchID FROM SystemOptions")), QStringLiteral("12"));
}

TEST(CliRun, DryRunListsTheRowsPerTableAndRollsBack) {
    RunFixture f;
    // The sum is compared as display text, so the check after the dry run needs no numeric
    // conversion.
    const QString before = f.Scalar(QStringLiteral("SELECT SUM(AmountToCharge) FROM TimeFeeEntries"));
    CliRun r = f.Utility("time-fees", {QStringLiteral("--answer"), QStringLiteral("yes"), QStringLiteral("--dry-run")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("[Time Fee Entry Recalculation] Do you wish to recalculate"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Mainqor.mdb: TimeFeeEntries: "))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("(dry run: every change was rolled back)")));
    EXPECT_EQ(f.Scalar(QStringLiteral("SELECT SUM(AmountToCharge) FROM TimeFeeEntries")), before);

    // This utility asks nothing, so it needs no answers. It reports 12800 rows added, yet
    // `MAX(CounterID)` is still 150 afterwards, which shows the rollback.
    r = f.Utility("update-counters", {QStringLiteral("--dry-run")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("[Veranth] Counter Update completed\n")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Mainqor.mdb: NewCounters: 12800 row(s) affected (12800 added, 0 changed, 0 deleted)")))
        << r.out.toStdString();
    EXPECT_EQ(f.Scalar(QStringLiteral("SELECT MAX(CounterID) FROM NewCounters")), QStringLiteral("150"));

    // The dry run reports both a dropped table and deleted rows, so both kinds of change show up
    // in its report.
    r = f.Utility("clean-tables", {QStringLiteral("--dry-run")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Mainqor.mdb: FirstPage: table dropped"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Mainqor.mdb: DBTables: 4 row(s) affected (0 added, 0 changed, 4 deleted)")))
        << r.out.toStdString();

    // Clear Connection works on the site's own files, which the dry run watches too.
    r = f.Run({QStringLiteral("run"), QStringLiteral("clear-connection"), QStringLiteral("--answer"), QStringLiteral("yes"),
               QStringLiteral("--dry-run")});
    // No `-d` is passed: this utility works on the site's `localqor.mdb`, and the report names
    // that file rather than `Mainqor.mdb`.
    ASSERT_EQ(r.status, 0) << r.err.toStdString() << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("[Veranth] Are you sure you wish to clear connection for Smith -> yes"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("localqor.mdb: LocalUser: 1 row(s) affected (0 added, 1 changed, 0 deleted)")))
        << r.out.toStdString();
}

}  // namespace
}  // namespace veranth::cli
