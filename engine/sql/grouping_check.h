#pragma once

#include "engine/sql/ast.h"
#include "engine/sql/scope.h"

namespace veranth::engine::sql {

// A totals query (GROUP BY, or aggregates in its select list or HAVING) gives one row per
// group, so every field it shows, tests or orders by must be grouped or inside an aggregate.
// Otherwise SQLite would quietly answer with the field of some row of the group; the engine
// refuses the query with 3122 naming the expression instead.
void checkGrouping(const SelectQuery& select, const Scope& scope);

}  // namespace veranth::engine::sql
