#pragma once

#include "cli/engine_commands.h"

namespace veranth::platform {
class ScriptedPrompter;
}

namespace veranth::cli {

// `structure TABLE`: the lines Print Structure puts on the page.
int StructureCommand(EngineCommandContext& ctx);

// `query-builder ...`: the query builder's statement from its choices, printed as Show shows it;
// `--run` prints its rows as `sql` does, `--save NAME` stores it (its questions answered from
// --answer and printed as `run` prints them).
int QueryBuilderCommand(EngineCommandContext& ctx, platform::ScriptedPrompter& prompter);

}  // namespace veranth::cli
