#pragma once

#include "repairs/utility_frame.h"

#include <cstdint>

namespace veranth::db {
class Session;
}

namespace veranth::repairs {

struct AbortRequest;

// The conversion of the database ID when the current database is on a server: the references
// of the main, letters and CTP databases rewritten through direct connections, each database's
// tables on that database's own connection, and BranchID written, all in one transaction that
// spans the connections: a failure or Cancel leaves every database as it was.
UtilityResult ConvertOnServer(db::Session& session, std::int16_t newId, const AbortRequest& abort);

}  // namespace veranth::repairs
