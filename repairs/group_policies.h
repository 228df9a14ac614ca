#pragma once

#include "platform/run_output.h"
#include "repairs/utility_frame.h"

#include <QString>

#include <cstdint>

namespace veranth::engine {
class Database;
}

namespace veranth::db {
class Session;
}

namespace veranth::repairs {

// "Group Policies": removes the extra copies of a client's group pension plan on one scheme (those
// without a policy number, keeping the one updated last), moves their diary entries, commission
// premiums and fund holdings onto the copy that stays, then gives every group scheme without one
// its pension sub-scheme. Each stage is one transaction; a report of the run is written in the
// site's License folder as PolDeDupReport.NNN.
UtilityResult GroupPolicyDeduplication(db::Session& session);

// The report's line about a plan: client, scheme, annual premium and dates, or
// "*** Could not retrieve data ***" when the plan cannot be read.
QString DescribePolicy(engine::Database& db, std::int32_t policyRef);

// The first "PolDeDupReport.NNN" in the folder that does not exist yet, as the run's output sees it.
QString NextReportPath(const platform::RunOutput& output, const QString& folder);

}  // namespace veranth::repairs
