/*
 * Holds two engine commands. structure prints a table's structure lines. query-builder turns its
 * flags into the choices the query builder window would hold, then checks them, assembles a
 * statement, and either runs it and prints the rows, or prints it and, with --save, stores it
 * under a name. The flow is ParseBuilderArguments for the syntax, then Choices to look up tables,
 * fields and operators, then QueryProblem and AssembleStatement. Look-up failures are raised as
 * EngineError; saving goes through ReplaceByName with a short-lived session that borrows the open
 * database.
 */
#include "cli/design_commands.h"

#include "browser/name_reuse.h"
#include "db/session.h"
#include "engine/database.h"
#include "engine/errors.h"
#include "engine/recordset.h"
#include "platform/scripted_prompter.h"
#include "tools/query_builder.h"
#include "tools/table_design.h"

namespace veranth::cli {
namespace {

using engine::EngineError;
using tools::CriteriaJoin;
using tools::FieldEntry;

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;

// Unlike the usage message in cli_app.cpp, this one has no hint pointing to --help.
int Usage(EngineCommandContext& ctx, const QString& text) {
    ctx.err << "veranth-cli: " << text << Qt::endl;
    return kExitUsage;
}

// The builder's choices as the command line names them, before they are looked up.
struct BuilderArguments {
    QStringList tables, shown, joins;
    QString criteria;
    // One --and or --or criteria line, still in the words typed on the command line.
    struct Line {
        CriteriaJoin join;
        QString entry, op, value;
    };
    std::vector<Line> lines;
    QString groupBy, orderBy;
    bool descending = false;
    QString top;
    bool percent = false;
    bool run = false;
    QString save;
};

// Fills `out` from the arguments; the text of a usage error otherwise.
QString ParseBuilderArguments(const QStringList& args, BuilderArguments& out) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Takes the next n arguments and moves i past them, or returns nullopt when fewer than n
        // remain. For example, with ["--table","Orders"] and i=0, values(1) takes ["Orders"] and
        // sets i to 1, so the loop continues at 2.
        const auto values = [&](qsizetype n) -> std::optional<QStringList> {
            if (i + n >= args.size()) return std::nullopt;
            QStringList taken = args.mid(i + 1, n);
            i += n;
            return taken;
        };
        // Flags that point to a list may be repeated and each value is appended; flags that point
        // to a text keep only their last value.
        const struct {
            const char* flag;
            QStringList* list;
            QString* text;
        } kOneValue[] = {{"--table", &out.tables, nullptr},     {"--show", &out.shown, nullptr},      {"--join", &out.joins, nullptr},
                         {"--criteria", nullptr, &out.criteria}, {"--group-by", nullptr, &out.groupBy}, {"--order-by", nullptr, &out.orderBy},
                         {"--top", nullptr, &out.top},           {"--save", nullptr, &out.save}};
        bool known = false;
        for (const auto& option : kOneValue) {
            if (arg != QLatin1String(option.flag)) continue;
            const auto v = values(1);
            if (!v) return QStringLiteral("%1 needs a value").arg(arg);
            if (option.list) option.list->append(v->front());
            else *option.text = v->front();
            known = true;
        }
        if (known) continue;
        if (arg == QLatin1String("--and") || arg == QLatin1String("--or")) {
            const auto v = values(3);
            if (!v) return QStringLiteral("%1 needs ENTRY OPERATOR VALUE").arg(arg);
            // For example, "--and Orders.Amount > 100" becomes one line holding the join, the
            // entry, the operator and the value.
            out.lines.push_back({arg == QLatin1String("--and") ? CriteriaJoin::And : CriteriaJoin::Or, (*v)[0], (*v)[1], (*v)[2]});
        } else if (arg == QLatin1String("--desc")) {
            out.descending = true;
        } else if (arg == QLatin1String("--percent")) {
            out.percent = true;
        } else if (arg == QLatin1String("--run")) {
            out.run = true;
        } else {
            return QStringLiteral("query-builder does not know %1").arg(arg);
        }
    }
    // --run and --save exclude each other; having neither only prints the statement.
    if (out.run && !out.save.isEmpty()) return QStringLiteral("query-builder takes --run or --save, not both");
    return QString();
}

FieldEntry Entry(const std::vector<FieldEntry>& listed, const QString& text) {
    // The text must name an entry exactly as the builder lists the fields of the chosen tables;
    // otherwise the item-not-found error is raised.
    if (const auto entry = tools::FindEntry(listed, text)) return *entry;
    throw EngineError::withDescription(
        engine::err::kItemNotFound,
        QStringLiteral("'%1' is no field of the chosen tables; name it as the builder lists it, e.g. Orders.Amount or "
                       "[Order Details].[Unit Price].")
            .arg(text));
}

QString Operator(const QString& given) {
    // The comparison ignores case, but the builder's own spelling is returned, so "like" comes
    // back written as the list has it.
    for (const QString& op : tools::CriteriaOperators())
        if (op.compare(given, Qt::CaseInsensitive) == 0) return op;
    throw EngineError::withDescription(engine::err::kInvalidArgument, QStringLiteral("'%1' is no operator of the builder (%2).")
                                                                          .arg(given, tools::CriteriaOperators().join(QStringLiteral(", "))));
}

// The choices as the window would hold them: tables and fields in the builder's list order,
// whatever order they were given in.
tools::QueryChoices Choices(engine::Database& db, const BuilderArguments& a) {
    tools::QueryChoices c;
    // Tables take the builder's order and spelling; a table given twice appears once, and any
    // given name the builder does not list raises input-table-not-found.
    for (const QString& table : tools::BuilderTableNames(db)) {
        if (a.tables.contains(table, Qt::CaseInsensitive)) c.tables.append(table);
    }
    for (const QString& given : a.tables)
        if (!c.tables.contains(given, Qt::CaseInsensitive)) throw EngineError(engine::err::kInputTableNotFound, given);
    c.listed = tools::ListFieldEntries(db, c.tables);
    std::vector<FieldEntry> shown;
    for (const QString& text : a.shown) shown.push_back(Entry(c.listed, text));
    // Shown fields are reordered to the listed order, and duplicates collapse to one entry.
    for (const FieldEntry& entry : c.listed)
        if (std::find(shown.begin(), shown.end(), entry) != shown.end()) c.shown.push_back(entry);
    // CR LF pairs become LF first, so turning every LF into CR LF does not double them:
    // "a\nb\r\nc" becomes "a\r\nb\r\nc".
    c.criteria = QString(a.criteria).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // Lines are appended in the order given, each one typed against its field; a line the builder
    // refuses raises a type mismatch with the builder's reason.
    for (const BuilderArguments::Line& line : a.lines) {
        const FieldEntry entry = Entry(c.listed, line.entry);
        const tools::CriteriaLineResult r =
            tools::AppendCriteriaLine(c.criteria, line.join, entry, tools::EntryType(db, entry), Operator(line.op), line.value);
        if (!r.refusal.isEmpty()) throw EngineError::withDescription(engine::err::kTypeMismatch, r.refusal);
        c.criteria = r.criteria;
    }
    c.joins = a.joins;
    if (!a.groupBy.isEmpty()) c.groupBy = Entry(c.listed, a.groupBy);
    if (!a.orderBy.isEmpty()) c.orderBy = Entry(c.listed, a.orderBy);
    c.descending = a.descending;
    c.topN = a.top;
    c.topPercent = a.percent;
    return c;
}

// What the engine's connect string says the database is, as the program's connection state has it.
QString DataTypeOf(const engine::Database& db) {
    const QString connect = db.connect();
    // An empty connect string, or one starting with ';', means Access; one starting with "ODBC" in
    // any case means ODBC; anything else keeps its first section, so "Text;HDR=Yes" gives "Text;".
    if (connect.isEmpty() || connect.startsWith(QLatin1Char(';'))) return QLatin1String(db::kAccessDataType);
    if (connect.startsWith(QLatin1String("ODBC"), Qt::CaseInsensitive)) return QLatin1String(db::kOdbcDataType);
    return connect.section(QLatin1Char(';'), 0, 0) + QLatin1Char(';');
}

// Saves the statement under `name`, its questions printed with their answers.
void SaveQuery(EngineCommandContext& ctx, platform::ScriptedPrompter& prompter, engine::Database& db, const QString& name,
               const QString& statement) {
    platform::NullStatusSink status;
    // A session just for this save, reporting status into a null sink.
    db::Session session(ctx.engine, prompter, status, platform::SettingsStore());
    // The session only borrows the database the command line opened.
    session.database = std::shared_ptr<engine::Database>(std::shared_ptr<engine::Database>(), &db);
    // ReplaceByName looks for a stored query of the same name only when this is the Access data
    // type.
    session.connection.dataType = DataTypeOf(db);
    // Each question is echoed with its answer, so a scripted run shows what it agreed to.
    prompter.SetObserver([&ctx](const platform::PromptRecord& r) {
        ctx.out << '[' << r.title << "] " << r.text << " -> " << (r.answer.isEmpty() ? QStringLiteral("(no answer)") : r.answer) << Qt::endl;
    });
    bool saved = false;
    try {
        saved = browser::ReplaceByName(session, name, [&] { db.createQueryDef(name, statement); });
    } catch (...) {
        // The observer captures ctx by reference, so it is cleared on both the failure path and
        // the success path.
        prompter.SetObserver({});
        throw;
    }
    prompter.SetObserver({});
    // False means the user answered anything but Yes and the existing object was kept.
    ctx.out << (saved ? QStringLiteral("Saved the query %1").arg(name) : QStringLiteral("Not saved: the %1 there is was kept").arg(name))
            << Qt::endl;
}

}  // namespace

int StructureCommand(EngineCommandContext& ctx) {
    // Exactly one argument, the table name, is accepted.
    if (ctx.options.arguments.size() != 1) return Usage(ctx, QStringLiteral("use: structure TABLE"));
    return RunOnDatabase(ctx, [&](engine::Database& db) {
        const auto table = db.tableDefs().item(ctx.options.arguments.front());
        for (const QString& line : tools::StructureLines(db.name(), *table)) ctx.out << line << '\n';
        // The lines end in '\n' rather than Qt::endl, so the stream is flushed once at the end.
        ctx.out.flush();
    });
}

int QueryBuilderCommand(EngineCommandContext& ctx, platform::ScriptedPrompter& prompter) {
    BuilderArguments a;
    const QString error = ParseBuilderArguments(ctx.options.arguments, a);
    if (!error.isEmpty()) return Usage(ctx, error);
    return RunOnDatabase(ctx, [&](engine::Database& db) {
        const tools::QueryChoices choices = Choices(db, a);
        const QString problem = tools::QueryProblem(choices);
        // A set of choices the builder would refuse is raised as an invalid-argument error, before
        // any statement is assembled.
        if (!problem.isEmpty()) throw EngineError::withDescription(engine::err::kInvalidArgument, problem);
        const QString statement = tools::AssembleStatement(choices);
        // With --run the rows are printed through a forward-only recordset; the statement itself
        // is neither printed nor saved.
        if (a.run) {
            auto rs = db.openRecordset(statement, engine::RecordsetType::ForwardOnly);
            PrintRecordsetRows(ctx, *rs);
            rs->close();
            return;
        }
        ctx.out << statement << Qt::endl;
        // The statement is printed before saving, so it appears even when the user keeps the
        // existing object.
        if (!a.save.isEmpty()) SaveQuery(ctx, prompter, db, a.save, statement);
    });
}

}  // namespace veranth::cli
