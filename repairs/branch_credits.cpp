/*
 * Moves type-3 commission credits from one branch to another within a single utility run. For each
 * type-1 credit held by the new branch, it finds the type-3 credits with the same FKeyType and
 * FKeyRef that still point at the existing branch and updates them, reporting progress consultant
 * by consultant. The options give RunUtility the title and a fixed failure message.
 * BranchCreditsCommand asks for the existing branch first, then the new one.
 */
#include "repairs/branch_credits.h"

#include "db/session.h"
#include "engine/conversions.h"
#include "engine/database.h"
#include "engine/recordset.h"
#include "repairs/server_kind.h"

namespace veranth::repairs {

UtilityResult ReAllocateBranchCredits(db::Session& session, std::int32_t existingBranch, std::int32_t newBranch,
                                      const CreditsProgress& progress) {
    FrameOptions options;
    options.title = kBranchCreditsTitle;
    // The number and text passed in are ignored, so every failure shows the same message.
    options.failureMessage = [](int, const QString&) {
        return platform::MessageRequest{QStringLiteral("Failed to Update the Commission Credits Successfully, all attempted changes "
                                                       "have been rolled back."),
                                        kBranchCreditsTitle, platform::MessageButtons::Ok, platform::MessageIcon::Exclamation, 1};
    };
    // progress may be empty; tell then does nothing.
    const auto tell = [&progress](const QString& status, std::int64_t i, std::int64_t n) {
        if (progress) progress(status, i, n);
    };
    bool updated = false;
    const UtilityResult result = RunUtility(session, options, [&](UtilityRun& run) {
        // A snapshot, so the statements of the loop cannot change the rows it walks.
        auto credits = run.Snapshot(QStringLiteral("SELECT CommissionCredits.*, Consultants.FullName FROM CommissionCredits, Consultants "
                                                   " WHERE CommissionCredits.ConsultantRef = Consultants.ConsultantRef "
                                                   " AND CommissionCredits.Type = 1 AND BranchRef = %1"
                                                   " ORDER BY CommissionCredits.ConsultantRef")
                                        .arg(newBranch));
        // With no rows, the run returns before updated is set, so no closing message is shown.
        if (credits->eof()) return;
        // On ODBC the statements go straight through to the server.
        const int execOptions = IsOdbc(run.Database()) ? engine::exec_option::kSqlPassThrough : 0;
        // Going to the last row and back gives n, the total shown as "i of n" while the rows are
        // walked.
        credits->moveLast();
        const std::int64_t n = credits->recordCount();
        credits->moveFirst();
        // i counts from 1 alongside moveNext: three rows report 1/3, 2/3 and 3/3.
        for (std::int64_t i = 1; !credits->eof(); ++i, credits->moveNext()) {
            const engine::Value name = credits->field(QStringLiteral("FullName"))->value();
            // A missing name still sends the status, with the name left empty.
            tell(QStringLiteral("Updating Credits for Consultant ") + (name.isMissing() ? QString() : engine::toText(name)), i, n);
            run.Yield();
            // A credit without an owner belongs to no commission, so no branch credit can match it.
            const engine::Value type = credits->field(QStringLiteral("FKeyType"))->value();
            const engine::Value owner = credits->field(QStringLiteral("FKeyRef"))->value();
            if (type.isMissing() || owner.isMissing()) continue;
            // Only type-3 rows change, and the type-1 rows being walked stay as they are. For
            // FKeyType 2, FKeyRef 40, existing 5 and new 9, this runs: UPDATE ... SET
            // ConsultantRef = 9 WHERE FKeyType = 2 AND FKeyRef = 40 AND Type = 3 AND ConsultantRef
            // = 5.
            run.Execute(QStringLiteral("UPDATE CommissionCredits SET ConsultantRef = %1 WHERE FKeyType = %2 AND FKeyRef = %3"
                                       " AND Type = 3 AND ConsultantRef = %4")
                            .arg(newBranch)
                            .arg(engine::toLong(type))
                            .arg(engine::toLong(owner))
                            .arg(existingBranch),
                        execOptions);
        }
        // This line is reached only when the loop finishes without a statement throwing.
        updated = true;
    });
    // Only once the commit has held.
    if (updated && result.status == UtilityResult::Status::Done) tell(QStringLiteral("All Commission Credit Records updated."), 0, 0);
    return result;
}

UtilityResult BranchCreditsCommand(db::Session& session, const BranchWindow& window) {
    const auto existing = ChooseBranch(session, BranchList::Branches, kSelectBranchCaption, window);
    // Declining either choice ends the command with nothing changed.
    if (!existing) return UtilityResult::DeclinedRun();
    const auto fresh = ChooseBranch(session, BranchList::Branches, kSelectBranchCaption, window);
    if (!fresh) return UtilityResult::DeclinedRun();
    // The first choice gives the existing branch and the second the new one; both come from the
    // same Branches list and caption.
    return ReAllocateBranchCredits(session, existing->ref, fresh->ref);
}

}  // namespace veranth::repairs
