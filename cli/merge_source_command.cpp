/*
 * Prints one record of the mail-merge source file. It checks the optional record number, opens the
 * file at MergeSourcePath and steps forward with Next until RecordNumber reaches N. It then prints
 * the summary lines, followed by the header items and the record's values side by side.
 */
#include "cli/merge_source_command.h"

#include "cli/engine_commands.h"
#include "engine/value.h"
#include "wizards/merge_source.h"

namespace veranth::cli {

namespace {
constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
}  // namespace

int MergeSourceCommand(const CliOptions& options, QTextStream& out, QTextStream& err) {
    int wanted = 1;
    // The assignment inside the condition parses N only when exactly one argument is given; toInt
    // gives 0 for text that is not a number, so "abc" is a usage error just like 0 or -1.
    if (options.arguments.size() > 1 || (options.arguments.size() == 1 && (wanted = options.arguments.front().toInt()) < 1)) {
        err << "veranth-cli: use: merge-source [N], N a record number from 1" << Qt::endl;
        return kExitUsage;
    }
    wizards::MergeSource source(wizards::MergeSourcePath());
    if (!source.Open()) {
        out << "End Of File" << Qt::endl;
        return kExitOk;
    }
    while (source.RecordNumber() < wanted) {
        if (!source.Next()) {
            out << "End of File" << Qt::endl;
            return kExitOk;
        }
    }
    for (const QString& line : source.Summary()) out << line << '\n';
    const QStringList& header = source.Header();
    const QStringList& record = source.Record();
    // Lines run to the longer of the two lists, and a position one list lacks prints as an empty
    // cell; a header of 3 items and a record of 5 gives 5 lines.
    const auto cell = [](const QStringList& items, qsizetype i) { return i < items.size() ? CellText(engine::Value(items[i])) : QString(); };
    for (qsizetype i = 0; i < std::max(header.size(), record.size()); ++i)
        out << (i + 1) << '\t' << cell(header, i) << '\t' << cell(record, i) << '\n';
    out.flush();
    return kExitOk;
}

}  // namespace veranth::cli
