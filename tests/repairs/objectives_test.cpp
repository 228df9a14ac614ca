/*
 * Exercises the objectives repair. Rows of ClientExtraDetails whose LastUpdated is on or before a
 * cut-off have Objectives1 to Objectives9 shifted one place left, with Objectives1 wrapping into
 * Objectives9, and are stamped with today's date. AddDetails seeds five clients whose dates
 * straddle the cut-off. Objectives, Rotated and Unrotated turn a row into comma-joined text, so a
 * whole row compares in one assertion. Further tests cover rollback on failure, the date literals
 * the statement writes, the day-first cut-off parser, and the prompting command with its profile
 * default.
 */
#include "repairs/objectives.h"

#include "engine/conversions.h"
#include "engine/database.h"
#include "engine/errors.h"
#include "tests/repairs/repair_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace veranth::repairs {
namespace {

using fixtures::longValue;
using fixtures::text;
using testing::RepairFixture;

// Client 1 last updated well before the cut-off, 2 at midnight on it, 3 at 10:30 on it, 4 after it,
// 5 with only some objectives and an apostrophe.
void AddDetails(RepairFixture& f) {
    std::vector<fixtures::Row> rows;
    const char* when[] = {"10 Mar 1998", "05 Jan 2004", "05 Jan 2004 10:30", "06 Jan 2004"};
    for (int c = 1; c <= 4; ++c) {
        fixtures::Row row{longValue(c)};
        // Values such as c3o7 carry the client and the slot, so a value that lands in the wrong
        // column after rotation shows up as the wrong slot number.
        for (int o = 1; o <= 9; ++o) row.push_back(engine::Value(QStringLiteral("c%1o%2").arg(c).arg(o)));
        row.push_back(fixtures::date(when[c - 1]));
        rows.push_back(row);
    }
    // Client 5's nulls read back as empty cells, and its 2000 date is before the usual cut-off, so
    // its two texts rotate along with the empty slots.
    rows.push_back({longValue(5), text("Retire at 60"), text("Pay the children's fees"), engine::Value::null(), engine::Value::null(),
                    engine::Value::null(), engine::Value::null(), engine::Value::null(), engine::Value::null(), engine::Value::null(),
                    fixtures::date("01 Jan 2000")});
    // Field names follow the row layout: ClientRef, then the nine objectives, then LastUpdated.
    QStringList fields{QStringLiteral("ClientRef")};
    for (int o = 1; o <= 9; ++o) fields.append(QStringLiteral("Objectives%1").arg(o));
    fields.append(QStringLiteral("LastUpdated"));
    fixtures::addRows(f.Main(), QStringLiteral("ClientExtraDetails"), fields, rows);
}

// Runs one scalar query per objective column and joins the nine results with commas; a Null cell
// becomes an empty field, as client 5's expected text shows.
QString Objectives(RepairFixture& f, int client) {
    QStringList cells;
    for (int o = 1; o <= 9; ++o)
        cells.append(f.Scalar(QStringLiteral("SELECT Objectives%1 FROM ClientExtraDetails WHERE ClientRef = %2").arg(o).arg(client)));
    return cells.join(QLatin1Char(','));
}

// The row exactly as AddDetails wrote it for clients 1 to 4.
QString Unrotated(int c) {
    QStringList cells;
    for (int o = 1; o <= 9; ++o) cells.append(QStringLiteral("c%1o%2").arg(c).arg(o));
    return cells.join(QLatin1Char(','));
}

// The expected row after one rotation: slots 2 to 9 move to 1 to 8 and slot 1 lands in 9, giving
// c1o2,…,c1o9,c1o1 for client 1.
QString Rotated(int c) {
    QStringList cells;
    for (int o = 2; o <= 9; ++o) cells.append(QStringLiteral("c%1o%2").arg(c).arg(o));
    cells.append(QStringLiteral("c%1o1").arg(c));
    return cells.join(QLatin1Char(','));
}

TEST(Objectives, RowsUpToTheCutOffRotateFromTheirOldValues) {
    RepairFixture f;
    AddDetails(f);
    // 05-01-2004: a day below 13, so a month-first reading would take 1 May instead.
    const UtilityResult result = RotateObjectives(f.session, *ParseCutOff(QStringLiteral("05-01-2004")));
    ASSERT_EQ(result.status, UtilityResult::Status::Done) << result.description.toStdString();
    // Client 1 (1998) and client 2 (midnight on 5 Jan 2004) both satisfy LastUpdated <= cut-off,
    // because the parsed cut-off is midnight and client 3's 10:30 on the same day is later.
    EXPECT_EQ(Objectives(f, 1), Rotated(1));
    EXPECT_EQ(Objectives(f, 2), Rotated(2));
    // Later on the cut-off day, and after it: untouched.
    EXPECT_EQ(Objectives(f, 3), Unrotated(3));
    EXPECT_EQ(Objectives(f, 4), Unrotated(4));
    EXPECT_EQ(Objectives(f, 5), QStringLiteral("Pay the children's fees,,,,,,,,Retire at 60"));
    // std::floor drops the time fraction of the current date serial, so the expected stamp is
    // today's date with no time part.
    const QString today = engine::toText(engine::Value::date(std::floor(engine::currentDateSerial())));
    EXPECT_EQ(f.Column(QStringLiteral("SELECT LastUpdated FROM ClientExtraDetails WHERE ClientRef IN (1, 2, 5)")),
              (QStringList{today, today, today}));
    EXPECT_EQ(f.Messages(), QStringList{QStringLiteral("[Objectives Fix] Updated all objectives successfully.")});
}

TEST(Objectives, ACutOffBeforeEveryRowChangesNothingAndStillSaysSo) {
    RepairFixture f;
    AddDetails(f);
    const testing::DatabaseContents before = testing::ContentsOf(f.Main());
    // 1 Jan 1990 precedes every seeded date, so the update matches no rows, yet the command still
    // reports Done with the usual success message.
    EXPECT_EQ(RotateObjectives(f.session, engine::dateSerial(1990, 1, 1)).status, UtilityResult::Status::Done);
    EXPECT_EQ(testing::ContentsOf(f.Main()), before);
    EXPECT_EQ(f.Messages(), QStringList{QStringLiteral("[Objectives Fix] Updated all objectives successfully.")});
}

TEST(Objectives, AFailureRollsBackAndRestoresTheQueryTimeout) {
    RepairFixture f;
    AddDetails(f);
    // The unusual timeout of 17 lets the test see that RotateObjectives restores whatever timeout
    // it found, even when it fails.
    f.Main().setQueryTimeout(17);
    // Without the table the update cannot succeed.
    f.Sql(QStringLiteral("DROP TABLE ClientExtraDetails"));
    const testing::DatabaseContents before = testing::ContentsOf(f.Main());
    const UtilityResult result = RotateObjectives(f.session, engine::dateSerial(2004, 1, 5));
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(testing::ContentsOf(f.Main()), before);
    EXPECT_EQ(f.Messages(), QStringList{QStringLiteral("[Objectives Fix] Failed to update the objectives.")});
    EXPECT_EQ(f.Main().queryTimeout(), 17);
    // Level 0 shows that the failure left no transaction open.
    EXPECT_EQ(f.session.workspace->transactionLevel(), 0);
}

TEST(Objectives, TheStatementWritesUnambiguousDatesForFilesAndServers) {
    const double today = engine::dateSerial(2026, 12, 13), cutOff = engine::dateSerial(2004, 1, 5);
    // With false the dates are written as #yyyy-mm-dd# literals and with true as {d 'yyyy-mm-dd'}
    // escapes; both put the year first, so no day/month order is assumed.
    EXPECT_TRUE(ObjectivesStatement(false, today, cutOff).endsWith(QStringLiteral("LastUpdated = #2026-12-13# WHERE LastUpdated <= #2004-01-05#")));
    EXPECT_TRUE(ObjectivesStatement(true, today, cutOff)
                    .endsWith(QStringLiteral("LastUpdated = {d '2026-12-13'} WHERE LastUpdated <= {d '2004-01-05'}")));
    // Checks the wrap-around end of the SET list: Objectives8 takes the old Objectives9, and
    // Objectives9 takes the old Objectives1.
    EXPECT_TRUE(ObjectivesStatement(true, today, cutOff).contains(QStringLiteral("Objectives8 = Objectives9, Objectives9 = Objectives1,")));
}

TEST(Objectives, CutOffTextsAreDayFirstAndOnlyRealDatesPass) {
    const struct {
        const char* text;
        bool valid;
        int year, month, day;
    } cases[] = {{"05-01-2004", true, 2004, 1, 5},  {"5-1-2004", true, 2004, 1, 5}, {" 31-12-1999 ", true, 1999, 12, 31},
                 {"29-02-2004", true, 2004, 2, 29}, {"29-02-2003", false, 0, 0, 0}, {"13-13-2004", false, 0, 0, 0},
                 {"2004-01-05", false, 0, 0, 0},    {"05/01/2004", false, 0, 0, 0}, {"", false, 0, 0, 0},
                 {"05-01-04", false, 0, 0, 0},      {"x", false, 0, 0, 0}};
    for (const auto& c : cases) {
        const auto parsed = ParseCutOff(QString::fromLatin1(c.text));
        // ASSERT stops the case before an empty optional would be dereferenced on the next line.
        ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
        if (c.valid) EXPECT_EQ(*parsed, engine::dateSerial(c.year, c.month, c.day)) << c.text;
    }
    // Day and month are padded to two digits, giving the same dd-mm-yyyy form that ParseCutOff
    // accepts.
    EXPECT_EQ(CutOffText(engine::dateSerial(2004, 1, 5)), QStringLiteral("05-01-2004"));
}

TEST(Objectives, TheCommandOffersTheSitesDefaultAndRefusesANonDate) {
    {
        RepairFixture f;
        AddDetails(f);
        // No answer is queued, so the single prompt goes unanswered, the command declines and the
        // data stays as seeded.
        const UtilityResult result = ObjectivesCommand(f.session);
        EXPECT_EQ(result.status, UtilityResult::Status::Declined);
        ASSERT_EQ(f.prompter.Records().size(), 1);
        EXPECT_EQ(Objectives(f, 1), Unrotated(1));
    }
    {
        RepairFixture f;
        AddDetails(f);
        // Once ObjectivesFixDate is in the profile, DefaultObjectivesCutOff returns that date, and
        // the queued answer supplies the same text.
        f.WriteProfile(QString(), QStringLiteral("ObjectivesFixDate=05-01-2004"));
        f.Answer("text:05-01-2004");
        EXPECT_EQ(ObjectivesCommand(f.session).status, UtilityResult::Status::Done);
        EXPECT_EQ(Objectives(f, 2), Rotated(2));
        EXPECT_EQ(DefaultObjectivesCutOff(), engine::dateSerial(2004, 1, 5));
    }
    {
        RepairFixture f;
        AddDetails(f);
        // Without a profile entry the default falls back to 1 January 1999.
        EXPECT_EQ(DefaultObjectivesCutOff(), engine::dateSerial(1999, 1, 1));
        const testing::DatabaseContents before = testing::ContentsOf(f.Main());
        // 31-02-2004 has the dd-mm-yyyy shape but is not a real date, so the command fails before
        // changing anything and quotes the text back in its message.
        f.Answer("text:31-02-2004");
        const UtilityResult result = ObjectivesCommand(f.session);
        EXPECT_TRUE(result.failed());
        EXPECT_EQ(testing::ContentsOf(f.Main()), before);
        EXPECT_EQ(f.Messages(), QStringList{QStringLiteral("[Objectives Fix] '31-02-2004' is not a date: give the cut-off as dd-mm-yyyy.")});
    }
}

}  // namespace
}  // namespace veranth::repairs
