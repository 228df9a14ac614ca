/*
 * Checks ReAllocateBranchCredits, which moves the branch credits of commissions earned by the new
 * branch's consultants from the existing branch to the new one. It also checks the command and
 * pickers around it. The tests seed a small set of branches, consultants and credits. They run the
 * move directly, through BranchCreditsCommand with scripted answers, or through a window callback,
 * and read the result back as the list of holders in credit order. The move is also held to one
 * transaction: a failure partway leaves every row as it was, with a rollback message.
 */
#include "repairs/branch_credits.h"

#include "engine/errors.h"
#include "platform/scripted_prompter.h"
#include "tests/repairs/repair_fixture.h"

#include <gtest/gtest.h>

namespace veranth::repairs {
namespace {

using fixtures::longValue;
using fixtures::text;
using testing::RepairFixture;

// Branches 1 (old) and 2 (new); consultants 11 and 12 now belong to branch 2, 13 stays in branch 1.
// Commissions 501 and 502 were earned by 11 and 12, 503 by 13; each has its branch credit with
// branch 1, except 504 (earned by 12) whose branch credit is already another branch's (3).
void AddBranches(RepairFixture& f) {
    // Type 3 marks the three branches, whose BranchRef is 0; the others' BranchRef puts 11 and 12
    // in branch 2 and 13 in branch 1.
    fixtures::addRows(f.Main(), QStringLiteral("Consultants"),
                      {QStringLiteral("ConsultantRef"), QStringLiteral("FullName"), QStringLiteral("Type"), QStringLiteral("BranchRef")},
                      {{longValue(1), text("Old Branch"), longValue(3), longValue(0)},
                       {longValue(2), text("New Branch"), longValue(3), longValue(0)},
                       {longValue(3), text("Other Branch"), longValue(3), longValue(0)},
                       {longValue(11), text("Ann O'Hara"), longValue(1), longValue(2)},
                       {longValue(12), text("Bob"), longValue(1), longValue(2)},
                       {longValue(13), text("Cy"), longValue(1), longValue(1)}});
    // A commission is told apart by FKeyType and FKeyRef together; each has a Type 1 row for the
    // consultant who earned it and a Type 3 row for its branch.
    fixtures::addRows(f.Main(), QStringLiteral("CommissionCredits"),
                      {QStringLiteral("CommissionCreditRef"), QStringLiteral("FKeyType"), QStringLiteral("FKeyRef"), QStringLiteral("Type"),
                       QStringLiteral("ConsultantRef")},
                      {{longValue(1), longValue(1), longValue(501), longValue(1), longValue(11)},
                       {longValue(2), longValue(1), longValue(501), longValue(3), longValue(1)},
                       {longValue(3), longValue(2), longValue(502), longValue(1), longValue(12)},
                       {longValue(4), longValue(2), longValue(502), longValue(3), longValue(1)},
                       {longValue(5), longValue(1), longValue(503), longValue(1), longValue(13)},
                       {longValue(6), longValue(1), longValue(503), longValue(3), longValue(1)},
                       {longValue(7), longValue(3), longValue(504), longValue(1), longValue(12)},
                       {longValue(8), longValue(3), longValue(504), longValue(3), longValue(3)},
                       // Same reference as 502's owner, other owner type: not the same commission.
                       {longValue(9), longValue(1), longValue(502), longValue(3), longValue(1)}});
}

QString Holders(RepairFixture& f) {
    // Holders in credit-reference order, so each position stands for one credit row, 1 to 9.
    return f.Column(QStringLiteral("SELECT ConsultantRef FROM CommissionCredits ORDER BY CommissionCreditRef")).join(QLatin1Char(','));
}

TEST(BranchCredits, BranchCreditsOfTheNewBranchsConsultantsMove) {
    RepairFixture f;
    AddBranches(f);
    QStringList shown;
    const UtilityResult result =
        ReAllocateBranchCredits(f.session, 1, 2, [&](const QString& status, std::int64_t i, std::int64_t n) {
            shown.append(QStringLiteral("%1 %2/%3").arg(status).arg(i).arg(n));
        });
    ASSERT_EQ(result.status, UtilityResult::Status::Done) << result.description.toStdString();
    // 502's type-2 branch credit moves; the type-1 row with the same reference does not; 504's
    // branch credit belongs to branch 3 and stays.
    EXPECT_EQ(Holders(f), QStringLiteral("11,2,12,2,13,1,12,3,1"));
    // Credits 1, 3 and 7 were earned by branch 2's consultants, which gives three steps, with Bob
    // twice for 502 and 504; the closing status comes with 0/0.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Updating Credits for Consultant Ann O'Hara 1/3"),
                                  QStringLiteral("Updating Credits for Consultant Bob 2/3"),
                                  QStringLiteral("Updating Credits for Consultant Bob 3/3"),
                                  QStringLiteral("All Commission Credit Records updated. 0/0")}));
    // A successful move shows no messages.
    EXPECT_TRUE(f.Messages().isEmpty());
    // No transaction is left open when the move returns.
    EXPECT_EQ(f.session.workspace->transactionLevel(), 0);
}

TEST(BranchCredits, NothingToMoveChangesNothingAndSaysNothing) {
    const struct {
        const char* name;
        std::int32_t existing, fresh;
    } cases[] = {{"no new branch chosen", 1, 0}, {"a branch without consultants", 1, 3}, {"no existing branch chosen", 0, 2}};
    for (const auto& c : cases) {
        RepairFixture f;
        AddBranches(f);
        const testing::DatabaseContents before = testing::ContentsOf(f.Main());
        // No progress callback is passed here.
        const UtilityResult result = ReAllocateBranchCredits(f.session, c.existing, c.fresh);
        EXPECT_EQ(result.status, UtilityResult::Status::Done) << c.name;
        // The whole database must match, not just the credits.
        EXPECT_EQ(testing::ContentsOf(f.Main()), before) << c.name;
        EXPECT_TRUE(f.Messages().isEmpty()) << c.name;
    }
}

TEST(BranchCredits, AFailureInTheMiddleLeavesTheDatabaseAsItWas) {
    RepairFixture f;
    AddBranches(f);
    const testing::DatabaseContents before = testing::ContentsOf(f.Main());
    // The injected failure has to be undone by the rollback, so the contents compare equal to the
    // snapshot.
    f.FailAtYield(1);
    const UtilityResult result = ReAllocateBranchCredits(f.session, 1, 2);
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(testing::ContentsOf(f.Main()), before);
    EXPECT_EQ(f.Messages(), QStringList{QStringLiteral("[Branch Credits Update] Failed to Update the Commission Credits Successfully, "
                                                       "all attempted changes have been rolled back.")});
    EXPECT_EQ(f.session.workspace->transactionLevel(), 0);
    // The first status panel is back at Ready after the failure.
    EXPECT_EQ(f.status.PanelText(1), QStringLiteral("Ready"));
}

TEST(BranchCredits, TheCommandAsksForTheExistingBranchThenTheNewOne) {
    RepairFixture f;
    AddBranches(f);
    // Answers are taken in asking order: existing branch 1 first, then new branch 2.
    f.Answer("choose:1");
    f.Answer("choose:2");
    EXPECT_EQ(BranchCreditsCommand(f.session).status, UtilityResult::Status::Done);
    EXPECT_EQ(Holders(f), QStringLiteral("11,2,12,2,13,1,12,3,1"));
    // Exactly one prompt for each branch.
    ASSERT_EQ(f.prompter.Records().size(), 2);
    EXPECT_EQ(f.prompter.Records()[0].title, QStringLiteral("Select Branch..."));
}

TEST(BranchCredits, CancelAtEitherPickerRunsNothing) {
    // "cancel" declines the second picker; the empty entry scripts no second answer at all.
    for (const char* second : {"cancel", ""}) {
        RepairFixture f;
        AddBranches(f);
        const testing::DatabaseContents before = testing::ContentsOf(f.Main());
        f.Answer("choose:1");
        // Only a non-empty entry is scripted.
        if (*second) f.Answer(second);
        EXPECT_EQ(BranchCreditsCommand(f.session).status, UtilityResult::Status::Declined);
        EXPECT_EQ(testing::ContentsOf(f.Main()), before);
    }
}

TEST(BranchPicker, ListsBranchesOrManagersAndRefusesAReferenceNotListed) {
    RepairFixture f;
    AddBranches(f);
    fixtures::addRows(f.Main(), QStringLiteral("Managers"), {QStringLiteral("ManagerRef"), QStringLiteral("FullName")},
                      {{longValue(302), text("Zeta Life")}, {longValue(301), text("Alpha Life")}});

    // Only the three Type 3 rows are listed as branches, with branch 2 second.
    const auto branches = ReadBranchList(f.Main(), BranchList::Branches);
    ASSERT_EQ(branches.size(), 3u);
    EXPECT_EQ(branches[1].ref, 2);
    EXPECT_EQ(branches[1].name, QStringLiteral("New Branch"));

    // The manager is chosen by reference and comes back with its name from Managers.
    f.Answer("choose:301");
    const auto manager = ChooseBranch(f.session, BranchList::Managers, QStringLiteral("Select Manager"));
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->ref, 301);
    EXPECT_EQ(manager->name, QStringLiteral("Alpha Life"));

    // A consultant who is no branch is not offered.
    f.Answer("choose:11");
    // Choosing a reference that was not offered makes the scripted prompter throw ScriptMismatch
    // instead of returning a choice.
    EXPECT_THROW(ChooseBranch(f.session, BranchList::Branches), platform::ScriptMismatch);

    // The program's window answers instead of the prompter when there is one; its Cancel (or a
    // row without a reference) is no choice.
    int asked = 0;
    // Answers the first call with branch 2 and every later call with a row whose reference is 0.
    const BranchWindow window = [&](BranchList list, const QString& caption) -> std::optional<BranchChoice> {
        ++asked;
        EXPECT_EQ(list, BranchList::Branches);
        EXPECT_EQ(caption, QStringLiteral("Select Branch..."));
        return asked == 1 ? std::optional<BranchChoice>(BranchChoice{2, QStringLiteral("New Branch")}) : BranchChoice{0, {}};
    };
    EXPECT_EQ(ChooseBranch(f.session, BranchList::Branches, kSelectBranchCaption, window)->ref, 2);
    // The zero reference yields an empty optional, the same as Cancel.
    EXPECT_FALSE(ChooseBranch(f.session, BranchList::Branches, kSelectBranchCaption, window));
}

}  // namespace
}  // namespace veranth::repairs
