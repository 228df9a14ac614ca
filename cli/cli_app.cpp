/*
 * Entry point of the command-line tool: parses the arguments, answers --help and --version, loads
 * the scripted --answer values and the site override, then finds the command by name in a fixed
 * table and runs it. Each command gets one shared Context that borrows the streams, prompter and
 * engine. Exit codes are 0 for success, 1 for a failure printed as "Error N: ...", and 2 for usage
 * errors. A dry run is written into the engine's context, and commands not marked as dry-runnable
 * are refused before they run.
 */
#include "cli/cli_app.h"

#include "cli/demo_site.h"
#include "cli/design_commands.h"
#include "cli/design_form_command.h"
#include "cli/engine_commands.h"
#include "cli/merge_source_command.h"
#include "cli/options.h"
#include "cli/run_command.h"
#include "cli/secret_input.h"
#include "engine/dbengine.h"
#include "engine/engine_info.h"
#include "engine/errors.h"
#include "platform/paths.h"
#include "platform/scripted_prompter.h"
#include "platform/support_password.h"

#include <QTextStream>
#include <functional>

namespace veranth::cli {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Numbers for failures that are not the engine's, in the same numbering the program shows.
constexpr int kErrInvalidArgument = 5;
constexpr int kErrFileExists = 58;
constexpr int kErrPathAccess = 75;

struct Context {
    const CliOptions& options;
    QTextStream& out;
    QTextStream& err;
    QTextStream& in;
    platform::ScriptedPrompter& prompter;
    engine::DBEngine& engine;

    // Whatever the error number, the exit code is always 1; the number appears only in the
    // message.
    int Fail(int number, const QString& description) const {
        err << "Error " << number << ": " << description << Qt::endl;
        return kExitFailure;
    }
    // Unlike Fail, this adds a hint pointing to --help.
    int Usage(const QString& text) const {
        err << "veranth-cli: " << text << Qt::endl << "Try 'veranth-cli --help'." << Qt::endl;
        return kExitUsage;
    }
};

// The secret comes from the next --answer text:VALUE when there is one, else from the terminal.
std::optional<QString> AskSecret(Context& ctx, const QString& prompt) {
    // While scripted answers remain, the secret is taken from the prompter; otherwise
    // ReadSecretLine reads it from `in`, and nullopt means no secret was given.
    if (ctx.prompter.RemainingAnswers() > 0) return ctx.prompter.Input({prompt, QStringLiteral("Veranth"), {}});
    return ReadSecretLine(ctx.in, ctx.err, prompt);
}

int SupportPasswordCommand(Context& ctx) {
    // The arguments must be exactly the single word "set"; extra words count as a usage error.
    if (ctx.options.arguments != QStringList{QStringLiteral("set")}) return ctx.Usage(QStringLiteral("use: support-password set"));
    const auto first = AskSecret(ctx, QStringLiteral("New support password: "));
    if (!first) return ctx.Fail(kErrInvalidArgument, QStringLiteral("No password was given; nothing was changed."));
    const auto second = AskSecret(ctx, QStringLiteral("Repeat the support password: "));
    // Nothing is written until both entries are present and equal.
    if (!second || *second != *first)
        return ctx.Fail(kErrInvalidArgument, QStringLiteral("The two passwords differ; nothing was changed."));
    // The site directory may come from --site, because the override is set before any command
    // runs.
    const platform::SupportPasswordChecker checker(platform::SiteDirectory());
    QString error;
    if (!checker.Set(*first, &error)) return ctx.Fail(kErrPathAccess, error);
    ctx.out << "Support password set in " << checker.FilePath() << Qt::endl;
    return kExitOk;
}

int DemoSiteCommand(Context& ctx) {
    if (ctx.options.arguments.size() != 1) return ctx.Usage(QStringLiteral("use: demo-site DIR"));
    QString error;
    // Any failure of CreateDemoSite is reported under the file-exists number, whatever its cause.
    if (!CreateDemoSite(ctx.engine, ctx.options.arguments.front(), &error)) return ctx.Fail(kErrFileExists, error);
    ctx.out << "Demo site created in " << ctx.options.arguments.front() << Qt::endl;
    ctx.out << "Its support password (Veranth > Display): " << kDemoSupportPassword << Qt::endl;
    return kExitOk;
}

struct Command {
    const char* name;
    std::function<int(Context&)> run;  // empty: not in this build yet
    // Runs inside a transaction that a dry run rolls back; the others change files no
    // transaction covers, so a dry run refuses them.
    bool dryRunnable = false;
};

// Adapts an engine command to the command table.
std::function<int(Context&)> Engine(int (*command)(EngineCommandContext&)) {
    // Builds a fresh EngineCommandContext on each call; engine commands see no prompter and no
    // input stream.
    return [command](Context& ctx) {
        EngineCommandContext engineCtx{ctx.options, ctx.out, ctx.err, ctx.engine};
        return command(engineCtx);
    };
}

// Built once, on first use; the first entry whose name matches wins. Entries marked true are the
// only commands a dry run accepts.
const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"sql", Engine(SqlCommand), true},
        {"tables", Engine(TablesCommand), true},
        {"queries", Engine(QueriesCommand), true},
        {"fields", Engine(FieldsCommand), true},
        {"indexes", Engine(IndexesCommand), true},
        {"create", Engine(CreateCommand)},
        {"compact", Engine(CompactCommand)},
        {"repair", Engine(RepairCommand)},
        {"run", [](Context& ctx) { return RunUtilityCommand(ctx.options, ctx.out, ctx.err, ctx.prompter, ctx.engine); }, true},
        {"demo-site", DemoSiteCommand},
        {"support-password", SupportPasswordCommand},
        {"workgroup", Engine(WorkgroupCommand)},
        {"db-password", Engine(DbPasswordCommand)},
        {"structure", Engine(StructureCommand), true},
        {"query-builder",
         [](Context& ctx) {
             // Unlike the other engine commands, query-builder also needs the prompter, for the
             // questions asked when it saves.
             EngineCommandContext engineCtx{ctx.options, ctx.out, ctx.err, ctx.engine};
             return QueryBuilderCommand(engineCtx, ctx.prompter);
         },
         true},
        {"merge-source", [](Context& ctx) { return MergeSourceCommand(ctx.options, ctx.out, ctx.err); }, true},
        // It writes its files itself, and in a dry run only names them.
        {"design-form",
         [](Context& ctx) { return DesignFormCommand(ctx.options, ctx.out, ctx.err, ctx.prompter, ctx.engine); },
         true},
    };
    return commands;
}

}  // namespace

int RunCli(const QStringList& arguments, QTextStream& out, QTextStream& err, QTextStream& in) {
    const ParseResult parsed = ParseCommandLine(arguments);
    // A parse error goes to err with the usage hint and exit code 2.
    if (!parsed.options) {
        err << "veranth-cli: " << parsed.error << Qt::endl << "Try 'veranth-cli --help'." << Qt::endl;
        return kExitUsage;
    }
    const CliOptions& options = *parsed.options;
    if (options.help) {
        out << UsageText();
        return kExitOk;
    }
    if (options.version) {
        out << "veranth-cli " << VERANTH_VERSION << Qt::endl << engine::EngineVersion() << Qt::endl;
        return kExitOk;
    }
    // Without a command, the usage text goes to err rather than out, and the exit code is 2.
    if (options.command.isEmpty()) {
        err << UsageText();
        return kExitUsage;
    }

    platform::ScriptedPrompter prompter;
    try {
        // All answers are loaded before any command runs; an answer AddAnswer rejects with
        // invalid_argument is a usage error.
        for (const QString& answer : options.answers) prompter.AddAnswer(answer);
    } catch (const std::invalid_argument& e) {
        err << "veranth-cli: " << QString::fromStdString(e.what()) << Qt::endl;
        return kExitUsage;
    }
    // Set before the engine is created and before any command reads SiteDirectory.
    if (!options.site.isEmpty()) platform::SetSiteDirectoryOverride(options.site);

    engine::DBEngine engine;
    engine.context()->dryRun = options.dryRun;
    Context ctx{options, out, err, in, prompter, engine};
    for (const Command& command : Commands()) {
        if (options.command != QLatin1String(command.name)) continue;
        // A command with no run function is listed but cannot be used in this build.
        if (!command.run) {
            err << "veranth-cli: " << options.command << " is not available yet in this build." << Qt::endl;
            return kExitUsage;
        }
        // Checked before running, so a refused dry run changes nothing at all.
        if (options.dryRun && !command.dryRunnable)
            return ctx.Usage(QStringLiteral("--dry-run cannot be used with %1: it changes files that no transaction can roll back. "
                                            "Nothing was done.")
                                 .arg(options.command));
        try {
            return command.run(ctx);
        } catch (const platform::ScriptMismatch& e) {
            return ctx.Fail(kErrInvalidArgument, QString::fromStdString(e.what()));
        } catch (const engine::EngineError& e) {
            return ctx.Fail(e.number(), e.description());
        }
    }
    // Reached only when no table entry matches the command name.
    return ctx.Usage(QStringLiteral("unknown command '%1'").arg(options.command));
}

}  // namespace veranth::cli
