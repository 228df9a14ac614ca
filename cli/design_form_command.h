#pragma once

#include "cli/options.h"

#include <QTextStream>

namespace veranth::engine {
class DBEngine;
}
namespace veranth::platform {
class ScriptedPrompter;
}

namespace veranth::cli {

// `design-form DIR NAME SOURCE [FIELD...]`: the data form designer's frmNAME.ui, .h and .cpp for
// SOURCE (a table, stored query or SQL statement of the --database) in DIR. FIELDs are matched
// without regard to case; none means every field. Messages print as "[Veranth] text"; existing
// files are replaced only with --answer yes; --dry-run writes nothing and prints the paths.
// Returns the exit status: 1 for any refusal.
int DesignFormCommand(const CliOptions& options, QTextStream& out, QTextStream& err, platform::ScriptedPrompter& prompter,
                      engine::DBEngine& engine);

}  // namespace veranth::cli
