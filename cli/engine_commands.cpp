/*
 * Implements the engine-backed commands. Each one checks its argument count first, printing a
 * usage line and returning 2 on a mismatch. It then either calls a whole-file engine operation
 * directly or runs its body through WithDatabase, which logs in, opens the database and, for
 * --dry-run, wraps the body in a transaction that is rolled back. Row output is one tab-separated
 * header line, then one line per row, with CellText escaping each value so that a cell never
 * splits a line or a column.
 */
#include "cli/engine_commands.h"

#include "engine/conversions.h"
#include "engine/dbengine.h"
#include "engine/errors.h"
#include "engine/field_type.h"
#include "engine/schema.h"

namespace veranth::cli {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;

// Prints the expected form of the command to err and returns exit status 2, so a caller can return
// its result directly.
int Usage(EngineCommandContext& ctx, const QString& text) {
    ctx.err << "veranth-cli: use: " << text << Qt::endl;
    return kExitUsage;
}

}  // namespace

std::shared_ptr<engine::Workspace> Login(const CliOptions& o, engine::DBEngine& engine) {
    if (!o.systemDb.isEmpty()) engine.setSystemDB(o.systemDb);
    // The default workspace is used only when neither a user nor a workgroup file is given; a
    // workgroup file without a user logs in as admin. A created workspace is appended to the
    // engine's workspace list.
    if (o.user.isEmpty() && o.systemDb.isEmpty()) return engine.defaultWorkspace();
    auto workspace = engine.createWorkspace(QStringLiteral("MainWS"), o.user.isEmpty() ? QStringLiteral("admin") : o.user, o.password);
    engine.workspaces().append(workspace);
    return workspace;
}

std::shared_ptr<engine::Database> OpenCommandDatabase(const CliOptions& o, engine::Workspace& workspace, QTextStream& out) {
    if (o.database.isEmpty() && o.connect.isEmpty())
        throw engine::EngineError::withDescription(engine::err::kInvalidArgument,
                                                   QStringLiteral("No database given: use --database NAME (or --connect for ODBC)."));
    auto database = workspace.openDatabase(o.database, false, o.readOnly, o.connect);
    // The first open honours --read-only. It is kept unless this is a dry run on a writable
    // database without transactions; that one is closed and reopened read-only, so the dry run
    // cannot make changes the rollback could not undo.
    if (!o.dryRun || o.readOnly || database->transactions()) return database;
    database->close();
    out << "(dry run: " << (o.database.isEmpty() ? QStringLiteral("the database") : o.database)
        << " has no transactions to roll back, so it is opened read-only)" << Qt::endl;
    return workspace.openDatabase(o.database, false, true, o.connect);
}

namespace {

// Reads the recordset forward from its current position to EOF, so it is used up afterwards; the
// header lists the field names in column order and every cell goes through CellText.
void PrintRows(EngineCommandContext& ctx, engine::Recordset& rs) {
    const int columns = rs.fields().count();
    QStringList header;
    for (int c = 0; c < columns; ++c) header.append(rs.field(c)->name());
    ctx.out << header.join(QLatin1Char('\t')) << '\n';
    for (; !rs.eof(); rs.moveNext()) {
        QStringList cells;
        for (int c = 0; c < columns; ++c) cells.append(CellText(rs.fieldValue(c)));
        ctx.out << cells.join(QLatin1Char('\t')) << '\n';
    }
    ctx.out.flush();
}

// Joins the set flags in the fixed order Primary, Unique, IgnoreNulls, e.g. a primary unique index
// gives "Primary, Unique"; an index with none of them gives an empty string.
QString IndexFlags(const engine::Index& index) {
    QStringList flags;
    if (index.primary()) flags.append(QStringLiteral("Primary"));
    if (index.unique()) flags.append(QStringLiteral("Unique"));
    if (index.ignoreNulls()) flags.append(QStringLiteral("IgnoreNulls"));
    return flags.join(QStringLiteral(", "));
}

// Runs `body` on the command line's database, inside a transaction that is rolled back at the
// end for --dry-run.
template <class F>
int WithDatabase(EngineCommandContext& ctx, F&& body) {
    auto workspace = Login(ctx.options, ctx.engine);
    auto database = OpenCommandDatabase(ctx.options, *workspace, ctx.out);
    if (!ctx.options.dryRun) {
        body(*database);
        database->close();
        return kExitOk;
    }
    // The transaction is begun on the workspace, so the rollback undoes what the body did through
    // it; on an exception it is rolled back before rethrowing, so a failed dry run is undone as
    // well.
    workspace->beginTrans();
    try {
        body(*database);
    } catch (...) {
        workspace->rollback();
        throw;
    }
    workspace->rollback();
    ctx.out << "(dry run: every change was rolled back)" << Qt::endl;
    database->close();
    return kExitOk;
}

}  // namespace

// Wraps the WithDatabase template for callers in other files, which cannot instantiate it.
int RunOnDatabase(EngineCommandContext& ctx, const std::function<void(engine::Database&)>& body) { return WithDatabase(ctx, body); }

void PrintRecordsetRows(EngineCommandContext& ctx, engine::Recordset& rs) { PrintRows(ctx, rs); }

// Null and empty values both print as an empty field. Backslashes are doubled before the other
// escapes are added, so they stay apart: the two characters backslash and t in a value print as
// \\t, while a real tab prints as \t.
QString CellText(const engine::Value& value) {
    if (value.isNull() || value.isEmpty()) return QString();
    QString text = engine::toText(value);
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return text;
}

int SqlCommand(EngineCommandContext& ctx) {
    if (ctx.options.arguments.isEmpty()) return Usage(ctx, QStringLiteral("sql STATEMENT..."));
    return WithDatabase(ctx, [&](engine::Database& db) {
        // Statements run in the order given, each with kFailOnError; the first failure that is not
        // handled below ends the command and leaves the later statements unrun.
        for (const QString& statement : ctx.options.arguments) {
            try {
                db.execute(statement, engine::exec_option::kFailOnError);
                ctx.out << db.recordsAffected() << " row(s) affected" << Qt::endl;
            } catch (const engine::EngineError& e) {
                // A read-only database refuses every statement it is asked to execute, a SELECT
                // included: the statement is read instead, and the refusal stands if it cannot be.
                const bool readOnly = e.number() == engine::err::kReadOnly && db.isReadOnly();
                // Only two refusals fall back to opening a recordset: the engine saying a SELECT
                // cannot be executed, or a read-only refusal from a database that really is
                // read-only. Any other error propagates unchanged.
                if (e.number() != engine::err::kCannotExecuteSelect && !readOnly) throw;
                std::shared_ptr<engine::Recordset> rs;
                try {
                    rs = db.openRecordset(statement, engine::RecordsetType::ForwardOnly);
                } catch (const engine::EngineError&) {
                    if (readOnly) throw e;
                    throw;
                }
                PrintRows(ctx, *rs);
                rs->close();
            }
        }
    });
}

int TablesCommand(EngineCommandContext& ctx) {
    const QStringList& args = ctx.options.arguments;
    // Accepts no argument or exactly --system. The word reaches the arguments because the parser
    // passes an unrecognised option after the command through as an argument; without it, system
    // tables are skipped.
    if (args.size() > 1 || (args.size() == 1 && args[0] != QLatin1String("--system"))) return Usage(ctx, QStringLiteral("tables [--system]"));
    const bool system = !args.isEmpty();
    return WithDatabase(ctx, [&](engine::Database& db) {
        auto& tables = db.tableDefs();
        for (int i = 0; i < tables.count(); ++i) {
            const auto table = tables.item(i);
            if (table->isSystem() && !system) continue;
            // Only the first ;-separated section of an attached table's connect string is printed,
            // e.g. "Dbase IV;DATABASE=x" shows as "Dbase IV".
            if (table->isAttached()) ctx.out << table->name() << " -> " << table->connect().section(QLatin1Char(';'), 0, 0) << '\n';
            else ctx.out << table->name() << '\n';
        }
    });
}

int QueriesCommand(EngineCommandContext& ctx) {
    if (!ctx.options.arguments.isEmpty()) return Usage(ctx, QStringLiteral("queries"));
    return WithDatabase(ctx, [&](engine::Database& db) {
        auto& queries = db.queryDefs();
        for (int i = 0; i < queries.count(); ++i) {
            const auto query = queries.item(i);
            ctx.out << query->name() << '\t' << engine::queryTypeName(query->type()) << '\n';
        }
    });
}

int FieldsCommand(EngineCommandContext& ctx) {
    if (ctx.options.arguments.size() != 1) return Usage(ctx, QStringLiteral("fields TABLE"));
    return WithDatabase(ctx, [&](engine::Database& db) {
        auto table = db.tableDefs().item(ctx.options.arguments[0]);
        auto& fields = table->fields();
        for (int i = 0; i < fields.count(); ++i) {
            const auto field = fields.item(i);
            ctx.out << field->name() << '\t' << engine::fieldTypeName(field->type()) << '\t' << field->size() << '\n';
        }
    });
}

int IndexesCommand(EngineCommandContext& ctx) {
    if (ctx.options.arguments.size() != 1) return Usage(ctx, QStringLiteral("indexes TABLE"));
    return WithDatabase(ctx, [&](engine::Database& db) {
        auto table = db.tableDefs().item(ctx.options.arguments[0]);
        auto& indexes = table->indexes();
        for (int i = 0; i < indexes.count(); ++i) {
            const auto index = indexes.item(i);
            ctx.out << index->name() << '\t' << index->fields() << '\t' << IndexFlags(*index) << '\n';
        }
    });
}

int CreateCommand(EngineCommandContext& ctx) {
    if (ctx.options.arguments.size() != 1) return Usage(ctx, QStringLiteral("create FILE"));
    // Works on the file directly, without Login or WithDatabase, so no transaction wraps it.
    auto db = ctx.engine.createDatabase(ctx.options.arguments[0]);
    ctx.out << "Created " << db->name() << Qt::endl;
    db->close();
    return kExitOk;
}

int CompactCommand(EngineCommandContext& ctx) {
    const QStringList& args = ctx.options.arguments;
    if (args.isEmpty() || args.size() > 2) return Usage(ctx, QStringLiteral("compact SOURCE [DEST]"));
    // With one argument the source is also the destination, which compacts in place; `compact
    // a.mdb b.mdb` writes into b.mdb and adds " into b.mdb" to the message.
    const QString destination = args.size() == 2 ? args[1] : args[0];
    ctx.engine.compactDatabase(args[0], destination);
    ctx.out << "Compacted " << args[0] << (args.size() == 2 ? QStringLiteral(" into ") + destination : QString()) << Qt::endl;
    return kExitOk;
}

int RepairCommand(EngineCommandContext& ctx) {
    if (ctx.options.arguments.size() != 1) return Usage(ctx, QStringLiteral("repair FILE"));
    const auto report = ctx.engine.repairDatabase(ctx.options.arguments[0]);
    // A sound file gets a single message; a damaged one gets the counts from the report, then one
    // "Lost:" line per entry in report.lost.
    if (!report.wasDamaged) {
        ctx.out << ctx.options.arguments[0] << " is sound; nothing was changed." << Qt::endl;
        return kExitOk;
    }
    ctx.out << "Repaired " << ctx.options.arguments[0] << ": " << report.tablesRecovered.size() << " table(s), " << report.rowsRecovered
            << " row(s) recovered." << Qt::endl;
    for (const QString& line : report.lost) ctx.out << "Lost: " << line << Qt::endl;
    return kExitOk;
}

int WorkgroupCommand(EngineCommandContext& ctx) {
    const QStringList& args = ctx.options.arguments;
    // Only two forms are accepted, told apart by the first word and the exact argument count; any
    // other shape, including a wrong count, is a usage error.
    if (args.size() == 2 && args[0] == QLatin1String("create")) {
        ctx.engine.createWorkgroup(args[1]);
        ctx.out << "Created workgroup " << args[1] << " with the user admin (empty password)" << Qt::endl;
        return kExitOk;
    }
    if (args.size() == 4 && args[0] == QLatin1String("add-user")) {
        ctx.engine.setWorkgroupUser(args[1], args[2], args[3]);
        ctx.out << "User " << args[2] << " set in " << args[1] << Qt::endl;
        return kExitOk;
    }
    return Usage(ctx, QStringLiteral("workgroup create FILE | workgroup add-user FILE NAME PASSWORD"));
}

int DbPasswordCommand(EngineCommandContext& ctx) {
    const QStringList& args = ctx.options.arguments;
    if (args.size() != 2) return Usage(ctx, QStringLiteral("db-password FILE NEW"));
    // The present password, if any, comes as the connect string ";pwd=OLD".
    QString old;
    // The search ignores case, so PWD= matches too. The old password is the text after it up to
    // the next semicolon, e.g. ";pwd=abc;x=1" gives abc; a connect string without pwd= gives an
    // empty old password.
    const qsizetype at = ctx.options.connect.indexOf(QLatin1String("pwd="), 0, Qt::CaseInsensitive);
    if (at >= 0) old = ctx.options.connect.mid(at + 4).section(QLatin1Char(';'), 0, 0);
    ctx.engine.setDatabasePassword(args[0], old, args[1]);
    ctx.out << (args[1].isEmpty() ? "Database password removed from " : "Database password set on ") << args[0] << Qt::endl;
    return kExitOk;
}

}  // namespace veranth::cli
