#pragma once

#include "cli/options.h"

#include <QTextStream>

#include <functional>
#include <memory>

namespace veranth::engine {
class Database;
class DBEngine;
class Recordset;
class Value;
class Workspace;
}  // namespace veranth::engine

namespace veranth::cli {

// What every command is handed: the parsed line, the streams, and the engine.
struct EngineCommandContext {
    const CliOptions& options;
    QTextStream& out;
    QTextStream& err;
    engine::DBEngine& engine;
};

// The workspace of the command line's login: the default one ("admin"), or the user given.
std::shared_ptr<engine::Workspace> Login(const CliOptions& options, engine::DBEngine& engine);

// The database of --database / --connect. In a dry run, one without transactions (a dBase or
// text folder, a workbook, an ODBC source whose driver has none) is opened read-only, since
// nothing it wrote could be rolled back; `out` is told so.
std::shared_ptr<engine::Database> OpenCommandDatabase(const CliOptions& options, engine::Workspace& workspace, QTextStream& out);

// A value as one field of a printed line: Null is an empty field; tabs and line breaks inside a
// value would break the columns, so they are written as \t, \n and \r (and a backslash as \\).
QString CellText(const engine::Value& value);

// The commands that work on databases through the engine. Each returns the exit status; engine
// failures are raised as EngineError for the caller to print.
int SqlCommand(EngineCommandContext& ctx);
int TablesCommand(EngineCommandContext& ctx);
int QueriesCommand(EngineCommandContext& ctx);
int FieldsCommand(EngineCommandContext& ctx);
int IndexesCommand(EngineCommandContext& ctx);
int CreateCommand(EngineCommandContext& ctx);
int CompactCommand(EngineCommandContext& ctx);
int RepairCommand(EngineCommandContext& ctx);
int WorkgroupCommand(EngineCommandContext& ctx);
int DbPasswordCommand(EngineCommandContext& ctx);

// What the commands above share with the other commands on a database: `body` on the command
// line's database, rolled back at the end for --dry-run; and rows printed as `sql` prints them.
int RunOnDatabase(EngineCommandContext& ctx, const std::function<void(engine::Database&)>& body);
void PrintRecordsetRows(EngineCommandContext& ctx, engine::Recordset& rs);

}  // namespace veranth::cli
