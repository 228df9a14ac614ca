#pragma once

#include "repairs/branches.h"
#include "repairs/utility_frame.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace veranth::db {
class Session;
}

// Re-allocation of branch credits: the branch credits of the commissions that consultants of a new
// branch earned are moved from the branch they used to belong to onto the new one.
namespace veranth::repairs {

inline const QString kBranchCreditsTitle = QStringLiteral("Branch Credits Update");

// What the window shows while the run goes: the status line of its frame and the progress bar
// (`n` the number of consultant credits, `i` the one being handled; 0 of 0 when the run is over).
using CreditsProgress = std::function<void(const QString& status, std::int64_t i, std::int64_t n)>;

// One transaction: for every consultant credit (Type 1) of a consultant whose BranchRef is
// `newBranch`, the same commission's branch credit (Type 3) held by `existingBranch` is moved to
// `newBranch`. Nothing to move (no branch chosen, no such consultants) changes nothing and says
// nothing. A failure rolls everything back with the utility's own message.
UtilityResult ReAllocateBranchCredits(db::Session& session, std::int32_t existingBranch, std::int32_t newBranch,
                                      const CreditsProgress& progress = {});

// The command without its window: the existing branch, then the new one, through the picker.
UtilityResult BranchCreditsCommand(db::Session& session, const BranchWindow& window = {});

}  // namespace veranth::repairs
