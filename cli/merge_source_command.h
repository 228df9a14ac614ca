#pragma once

#include "cli/options.h"

#include <QTextStream>

namespace veranth::cli {

// `merge-source [N]`: the summary lines of the mail-merge viewer for the site's qormrg.txt and
// record N (default 1), then one line per field position: number TAB header item TAB value, an
// item a line does not have left empty. "End Of File" when the file holds no record, "End of
// File" when N is past the last one. Returns the exit status; a missing file raises error 53.
int MergeSourceCommand(const CliOptions& options, QTextStream& out, QTextStream& err);

}  // namespace veranth::cli
