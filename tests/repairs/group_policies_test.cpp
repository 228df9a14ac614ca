/*
 * Tests the group policy deduplication repair, which runs in two stages that commit or roll back
 * each on its own. The first asks whether to remove a client's unnumbered copies of one group
 * plan. It keeps the most recently updated copy, moves the other copies' diary entries, commission
 * premiums and type-2 fund holdings onto it, and writes the next numbered report into the
 * profile's License folder. The second adds a PensionSchemes row for each group scheme, taking
 * serials from counter 36, and links plans that have no link yet. GroupFixture builds the data and
 * reads the report back.
 */
#include "repairs/group_policies.h"

#include "engine/errors.h"
#include "platform/cp1252.h"
#include "platform/run_output.h"
#include "tests/repairs/repair_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace veranth::repairs {
namespace {

using testing::RepairFixture;

// A client with three unnumbered copies of one group plan (updated on the 1st, 2nd and 3rd), a
// numbered one and an ordinary plan beside them, their diary entries, premiums and holdings; a
// type-7 scheme whose plans are linked to a sub-scheme already or not yet.
struct GroupFixture : RepairFixture {
    // The report folder lives in the fixture's temporary folder; it is created and then named in
    // the profile with a trailing slash.
    QString license = dir.File(QStringLiteral("license"));

    GroupFixture() {
        QDir().mkpath(license);
        WriteProfile(QStringLiteral("License=%1/").arg(license));
        // Counter 36 starts at 5, so the two new sub-schemes take serials 6 and 7.
        Sql(QStringLiteral("INSERT INTO NewCounters (CounterRef, CounterID, CounterValue) VALUES (8961, 36, 5)"));
        Sql(QStringLiteral("INSERT INTO Clients (ClientRef, AccountNumber, Title, Forenames, Surname) VALUES (100, 'AC1', 'Mr', 'John', 'O''Brien')"));
        Sql(QStringLiteral("INSERT INTO Clients (ClientRef, AccountNumber, Title, Forenames, Surname) VALUES (101, 'AC2', 'Ms', 'Ann', 'Lee')"));
        Sql(QStringLiteral("INSERT INTO Schemes (SchemeRef, SchemeName, SchemeType, ManagerRef) VALUES (400, 'Group A', 4, 300)"));
        Sql(QStringLiteral("INSERT INTO Schemes (SchemeRef, SchemeName, SchemeType, ManagerRef) VALUES (401, 'Group ''B''', 7, 301)"));
        Sql(QStringLiteral("INSERT INTO Schemes (SchemeRef, SchemeName, SchemeType, ManagerRef) VALUES (402, 'Personal', 1, 300)"));
        // Each string gives PolicyRef, ClientRef, SchemeRef, PolicyNumber and LastUpdated. Every
        // plan shares the premium 100.5 paid 12 times a year, so the report's annual premium is
        // 1206.00. Plan 1003 is the latest of the three unnumbered copies in scheme 400.
        for (const char* p : {"1001, 100, 400, NULL, #2004-01-01#", "1002, 100, 400, NULL, #2004-01-02#", "1003, 100, 400, NULL, #2004-01-03#",
                              "1004, 100, 400, 'N1', #2004-01-04#", "1005, 100, 402, NULL, #2004-01-05#", "1006, 100, 401, 'S1', #2004-01-01#",
                              "1007, 101, 401, 'S2', #2004-01-01#"})
            Sql(QStringLiteral("INSERT INTO Policies (PolicyRef, ClientRef, SchemeRef, PolicyNumber, LastUpdated, Premium, PremiumFreq, "
                               "OnRiskDate, MaturityDate) VALUES (%1, 100.5, 12, #2003-02-01#, #2030-02-01#)")
                    .arg(QLatin1String(p)));
        Sql(QStringLiteral("INSERT INTO DiaryEntries (DiaryRef, PolicyRef) VALUES (1, 1001)"));
        Sql(QStringLiteral("INSERT INTO DiaryEntries (DiaryRef, PolicyRef) VALUES (2, 1001)"));
        Sql(QStringLiteral("INSERT INTO DiaryEntries (DiaryRef, PolicyRef) VALUES (3, 1002)"));
        Sql(QStringLiteral("INSERT INTO DiaryEntries (DiaryRef, PolicyRef) VALUES (4, 1004)"));
        Sql(QStringLiteral("INSERT INTO CommnPremiums (CommnPremRef, PolicyRef) VALUES (1, 1001)"));
        Sql(QStringLiteral("INSERT INTO FundHoldings (FundHoldingRef, FKeyType, FKeyRef) VALUES (1, 2, 1002)"));
        Sql(QStringLiteral("INSERT INTO FundHoldings (FundHoldingRef, FKeyType, FKeyRef) VALUES (2, 1, 1002)"));
        Sql(QStringLiteral("INSERT INTO PensionPolicies (PolicyRef, MemberFlexibility, PensionSchemeRef) VALUES (1003, False, NULL)"));
        Sql(QStringLiteral("INSERT INTO SPPolicies (PolicyRef, PensionSchemeRef) VALUES (1006, 777)"));
        Sql(QStringLiteral("INSERT INTO SPPolicies (PolicyRef, PensionSchemeRef) VALUES (1007, 0)"));
    }

    QByteArray ReportBytes(const char* number) {
        QFile file(license + QStringLiteral("/PolDeDupReport.") + QLatin1String(number));
        // A report that cannot be opened reads as the marker "(missing)", so absence can be
        // compared like content.
        if (!file.open(QIODevice::ReadOnly)) return "(missing)";
        return file.readAll();
    }
    // The report with its header's date and time replaced by "DATE" and "TIME".
    QString Report(const char* number) {
        QString text = platform::DecodeCp1252(ReportBytes(number));
        // Matches a stamp such as "ran on 05 Mar 2004 at 14:07:09 <---". The expression is static,
        // so it is compiled once for all calls.
        static const QRegularExpression stamp(QStringLiteral("ran on \\d\\d [A-Z][a-z]{2} \\d{4} at \\d\\d:\\d\\d:\\d\\d <---"));
        return text.replace(stamp, QStringLiteral("ran on DATE at TIME <---"));
    }
};

const QString kQuestion = QStringLiteral("[Tessaly Group Policy Deduplication] Duplicate policies found: 2\r\nRemove these from the database?");
const QString kHeader = QStringLiteral("---> Policy deduplication routine ran on DATE at TIME <---\r\n");
QString Footer(int found, int diary, int premiums, int holdings) {
    return QStringLiteral("\tDuplicate policies removed = %1\r\n\tDiary entries rereferenced = %2\r\n"
                          "\tCommission premiums rereferenced = %3\r\n\tFund holdings rereferenced = %4\r\n---> End of File <---\r\n")
        .arg(found)
        .arg(diary)
        .arg(premiums)
        .arg(holdings);
}
// Copies are listed newest first (1002 before 1001), and policy numbers are padded to ten digits.
// Dates appear as dd-mm-yyyy, and the premium is 100.5 times 12, shown with the pound sign.
const QString kRemovals = QStringLiteral(
    "\tRemoved policy 0000001002. New policy 0000001003\tAC1 Mr John O'Brien\tGroup A\tAnn.Premium \u00A31206.00 Risk 01-02-2003 Matures 01-02-2030\r\n"
    "\tRemoved policy 0000001001. New policy 0000001003\tAC1 Mr John O'Brien\tGroup A\tAnn.Premium \u00A31206.00 Risk 01-02-2003 Matures 01-02-2030\r\n");

TEST(GroupPolicies, CopiesGoTheirRowsMoveAndEveryGroupSchemeGetsASubScheme) {
    GroupFixture f;
    // Reports 001 and 002 already exist, so the run must write 003 and leave both untouched.
    f.dir.Write(QStringLiteral("license/PolDeDupReport.001"), "first\r\n");
    f.dir.Write(QStringLiteral("license/PolDeDupReport.002"), "second\r\n");
    f.Answer("yes");
    const UtilityResult result = GroupPolicyDeduplication(f.session);
    ASSERT_EQ(result.status, UtilityResult::Status::Done) << result.description.toStdString();

    EXPECT_EQ(f.Column(QStringLiteral("SELECT PolicyRef FROM Policies ORDER BY PolicyRef")),
              (QStringList{"1003", "1004", "1005", "1006", "1007"}));
    // Diary entries 1 and 2 of copy 1001 and entry 3 of copy 1002 move to 1003, which makes three.
    // Entry 4 belongs to the numbered plan 1004, which is not a copy, and stays.
    EXPECT_EQ(f.Column(QStringLiteral("SELECT PolicyRef FROM DiaryEntries ORDER BY DiaryRef")), (QStringList{"1003", "1003", "1003", "1004"}));
    EXPECT_EQ(f.Column(QStringLiteral("SELECT PolicyRef FROM CommnPremiums")), QStringList{"1003"});
    // Only the holding with FKeyType 2 is taken as a reference to plan 1002 and moved; the type-1
    // holding keeps 1002.
    EXPECT_EQ(f.Column(QStringLiteral("SELECT FKeyRef FROM FundHoldings ORDER BY FundHoldingRef")), (QStringList{"1003", "1002"}));

    // Serials 6 and 7 of counter 36, written back once.
    EXPECT_EQ(f.Column(QStringLiteral("SELECT SchemeRef & ' ' & PensionSchemeRef & ' ' & SubSchemeName & ' ' & ManagerRef & ' ' & "
                                      "EmployerPC & ' ' & EmployeePC & ' ' & DeathBenefit & ' ' & DisabilityCover FROM PensionSchemes ORDER BY SchemeRef")),
              (QStringList{"400 12000006 Group A 300 3 3  ", "401 12000007 Group 'B' 301   4 75"}));
    // Both serials were taken, yet the counter holds 7, the last one used, not two separate
    // increments.
    EXPECT_EQ(f.Scalar(QStringLiteral("SELECT CounterValue FROM NewCounters WHERE CounterID = 36")), QStringLiteral("7"));
    EXPECT_EQ(f.Column(QStringLiteral("SELECT PolicyRef & ' ' & MemberFlexibility & ' ' & PensionSchemeRef FROM PensionPolicies")),
              QStringList{"1003 True 12000006"});
    // An existing link is kept.
    EXPECT_EQ(f.Column(QStringLiteral("SELECT PolicyRef & ' ' & PensionSchemeRef FROM SPPolicies ORDER BY PolicyRef")),
              (QStringList{"1006 777", "1007 12000007"}));

    EXPECT_EQ(f.Messages(), (QStringList{kQuestion, "[Tessaly Group Policy Deduplication] Diary Entries Rereferenced: 3\r\n"
                                         "Commission Premiums Rereferenced:1\r\nFund Holdings Rereferenced: 1",
                                         "[Veranth] Sub Schemes added to Group Schemes"}));
    EXPECT_EQ(f.ReportBytes("001"), QByteArray("first\r\n"));
    EXPECT_EQ(f.ReportBytes("002"), QByteArray("second\r\n"));
    EXPECT_EQ(f.Report("003"), kHeader + kRemovals + Footer(2, 3, 1, 1));
    EXPECT_TRUE(f.ReportBytes("003").contains("\tAnn.Premium \xA3" "1206.00"));  // the code page's pound sign
    EXPECT_EQ(f.status.PanelText(1), QStringLiteral("Ready"));
}

TEST(GroupPolicies, NoKeepsEveryPlanAndStillAddsSubSchemes) {
    GroupFixture f;
    // Answering no removes nothing and moves nothing, but the report still records the two copies
    // found, and the second stage still runs.
    f.Answer("no");
    const UtilityResult result = GroupPolicyDeduplication(f.session);
    ASSERT_EQ(result.status, UtilityResult::Status::Done);
    EXPECT_EQ(f.Scalar(QStringLiteral("SELECT COUNT(*) FROM Policies")), QStringLiteral("7"));
    EXPECT_EQ(f.Column(QStringLiteral("SELECT PolicyRef FROM DiaryEntries ORDER BY DiaryRef")), (QStringList{"1001", "1001", "1002", "1004"}));
    EXPECT_EQ(f.Scalar(QStringLiteral("SELECT COUNT(*) FROM PensionSchemes")), QStringLiteral("2"));
    EXPECT_EQ(f.Report("001"), kHeader + Footer(2, 0, 0, 0));
}

// A dry run prints the report it would write, after the ones already in the folder, and leaves
// the folder as it was.
TEST(GroupPolicies, ADryRunPrintsTheReportInsteadOfWritingIt) {
    GroupFixture f;
    f.dir.Write(QStringLiteral("license/PolDeDupReport.001"), "first\r\n");
    QStringList printed;
    platform::DryRunOutput dry([&](const QString& line) { printed.append(line); });
    f.session.SetOutput(&dry);
    f.Answer("no");
    const UtilityResult result = GroupPolicyDeduplication(f.session);
    f.session.SetOutput(nullptr);
    ASSERT_EQ(result.status, UtilityResult::Status::Done) << result.description.toStdString();
    // The report that would be 002 is only printed. Its name follows the existing 001, and no file
    // is written.
    EXPECT_EQ(f.ReportBytes("002"), QByteArray("(missing)"));
    EXPECT_EQ(f.ReportBytes("001"), QByteArray("first\r\n"));
    EXPECT_TRUE(printed.join(QLatin1Char('\n')).contains(QStringLiteral("PolDeDupReport.002"))) << printed.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(printed.join(QLatin1Char('\n')).contains(QStringLiteral("---> End of File <---")));
}

// A failure in either stage undoes that stage only, and the report tells what happened.
TEST(GroupPolicies, AFailureInAStageLeavesItsRowsAsTheyWere) {
    {
        GroupFixture f;
        const testing::DatabaseContents before = testing::ContentsOf(f.Main());
        f.Answer("yes");
        // Failing at the second removal rolls back the first stage, and the second stage is not
        // reached. The report is still written, with the error line and all counts at zero.
        f.FailAtYield(1);  // at the second removal
        const UtilityResult result = GroupPolicyDeduplication(f.session);
        EXPECT_EQ(result.number, engine::err::kLocked);
        EXPECT_EQ(testing::ContentsOf(f.Main()), before);  // the sub-scheme stage does not run either
        EXPECT_EQ(f.Messages(), (QStringList{kQuestion, "[Tessaly Group Policy Deduplication] Error 3260 occurred. Database transaction has been rolled back."}));
        EXPECT_EQ(f.Report("001"), kHeader + QStringLiteral("\tERROR: 3260 occured.\r\n") + Footer(0, 0, 0, 0));
        EXPECT_EQ(f.session.workspace->transactionLevel(), 0);
    }
    GroupFixture f;
    f.Answer("yes");
    // The first stage's two removals commit. The failure falls in the second stage, which is
    // rolled back alone: no sub-scheme, counter still 5, links unchanged. The report keeps the
    // committed removals and counts before the error line.
    f.FailAtYield(3);  // two removals, then the second scheme
    const UtilityResult result = GroupPolicyDeduplication(f.session);
    EXPECT_EQ(result.number, engine::err::kLocked);
    EXPECT_EQ(f.Scalar(QStringLiteral("SELECT COUNT(*) FROM Policies")), QStringLiteral("5"));
    EXPECT_EQ(f.Scalar(QStringLiteral("SELECT COUNT(*) FROM PensionSchemes")), QStringLiteral("0"));
    EXPECT_EQ(f.Scalar(QStringLiteral("SELECT CounterValue FROM NewCounters WHERE CounterID = 36")), QStringLiteral("5"));
    EXPECT_EQ(f.Column(QStringLiteral("SELECT PensionSchemeRef FROM SPPolicies ORDER BY PolicyRef")), (QStringList{"777", "0"}));
    EXPECT_EQ(f.Report("001"), kHeader + kRemovals + QStringLiteral("\tERROR: 3260 occured.\r\n") + Footer(2, 3, 1, 1));
}

TEST(GroupPolicies, AMissingCounterEndsTheSecondStageWithItsWarning) {
    GroupFixture f;
    // With no counter row, the second stage stops with its warning. Answering no keeps the first
    // stage from changing anything, and the report is still written.
    f.Sql(QStringLiteral("DELETE FROM NewCounters"));
    f.Answer("no");
    const UtilityResult result = GroupPolicyDeduplication(f.session);
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(f.Messages(), (QStringList{kQuestion, "[Update Sub Schemes] Counter Table could not be opened"}));
    EXPECT_EQ(f.Scalar(QStringLiteral("SELECT COUNT(*) FROM PensionSchemes")), QStringLiteral("0"));
    EXPECT_EQ(f.Report("001"), kHeader + Footer(2, 0, 0, 0));
}

TEST(GroupPolicies, AMissingReportFolderStopsBeforeAnything) {
    GroupFixture f;
    // The profile now names a folder that does not exist. The run fails before the question and
    // before any change, names the folder in its one message, and does not create it.
    f.WriteProfile(QStringLiteral("License=%1/").arg(f.dir.File(QStringLiteral("gone"))));
    const testing::DatabaseContents before = testing::ContentsOf(f.Main());
    f.Answer("yes");
    const UtilityResult result = GroupPolicyDeduplication(f.session);
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(testing::ContentsOf(f.Main()), before);
    ASSERT_EQ(f.Messages().size(), 1);
    EXPECT_TRUE(f.Messages().front().contains(f.dir.File(QStringLiteral("gone")))) << f.Messages().front().toStdString();
    EXPECT_EQ(f.prompter.RemainingAnswers(), 1);  // the question was never asked
    EXPECT_FALSE(QFileInfo::exists(f.dir.File(QStringLiteral("gone"))));
}

TEST(GroupPolicies, APlanThatCannotBeReadIsStillReported) {
    GroupFixture f;
    // A plan that cannot be read gives a placeholder line. A null premium and risk date leave the
    // pound sign bare and an empty date between the spaces.
    EXPECT_EQ(DescribePolicy(f.Main(), 999), QStringLiteral("*** Could not retrieve data ***"));
    f.Sql(QStringLiteral("UPDATE Policies SET Premium = NULL, OnRiskDate = NULL WHERE PolicyRef = 1002"));
    EXPECT_EQ(DescribePolicy(f.Main(), 1002), QStringLiteral("AC1 Mr John O'Brien\tGroup A\tAnn.Premium \u00A3 Risk  Matures 01-02-2030"));
}

}  // namespace
}  // namespace veranth::repairs
