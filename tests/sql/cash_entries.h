#pragma once

#include "engine/database.h"

namespace veranth::engine::sql::testing {

// Replaces the cash entries of a main database with five that tell the cases apart:
//   ref account type amount posting      description
//   1   1       1    10.50  05 Jan 2003  "Fee paid"
//   2   1       2    5      05 Jan 2004  "fee refund"
//   3   1       1    1.25   06 Jan 2004  Null
//   4   2       1    100    07 Jan 2004  "Interest"
//   5   3       Null 7      08 Jan 2004  " Fee "
void fillCashEntries(Database& main);

}  // namespace veranth::engine::sql::testing
