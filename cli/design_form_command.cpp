/*
 * Runs the data form designer from the command line: it logs in, opens the --database read-only in
 * a session that uses the scripted prompter, and lets FormDesigner check the source, check the
 * fields and build the files. While the designer runs, every prompt other than a beep is echoed to
 * `out` with its answer, so a scripted run shows each question it met. Whether or not the build
 * succeeds, the observer is cleared, SourceEdited is called and the database is closed before the
 * result is reported.
 */
#include "cli/design_form_command.h"

#include "db/session.h"
#include "engine/dbengine.h"
#include "engine/errors.h"
#include "engine/workspace.h"
#include "exchange/form_designer.h"
#include "platform/scripted_prompter.h"

namespace veranth::cli {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

}  // namespace

int DesignFormCommand(const CliOptions& options, QTextStream& out, QTextStream& err, platform::ScriptedPrompter& prompter,
                      engine::DBEngine& engine) {
    const QStringList& args = options.arguments;
    // The first three arguments are DIR, NAME and SOURCE, in that order; any further ones are
    // FIELD names passed to IncludeFields.
    if (args.size() < 3) {
        err << "veranth-cli: use: -d DB design-form DIR NAME SOURCE [FIELD...]" << Qt::endl;
        return kExitUsage;
    }
    if (options.database.isEmpty() && options.connect.isEmpty())
        throw engine::EngineError::withDescription(engine::err::kInvalidArgument,
                                                   QStringLiteral("No database given: use --database NAME (or --connect for ODBC)."));
    if (!options.systemDb.isEmpty()) engine.setSystemDB(options.systemDb);
    // Without --user the engine's default workspace is used; with it, a workspace named MainWS is
    // created for that login and password.
    const auto workspace = options.user.isEmpty() ? engine.defaultWorkspace()
                                                  : engine.createWorkspace(QStringLiteral("MainWS"), options.user, options.password);

    platform::NullStatusSink status;
    db::Session session(engine, prompter, status, platform::SettingsStore());
    session.workspace = workspace;
    // The designer only reads the database.
    session.database = workspace->openDatabase(options.database, false, true, options.connect);
    session.connection.databaseOpen = true;
    // Windows line breaks in a message become \n, and an answer is appended only for prompts whose
    // buttons are not plain Ok, e.g. "[Veranth] Replace? -> yes", or "-> (no answer)" when none
    // was scripted.
    prompter.SetObserver([&out](const platform::PromptRecord& r) {
        if (r.kind == platform::PromptRecord::Kind::Beep) return;
        out << '[' << r.title << "] " << QString(r.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (r.buttons != platform::MessageButtons::Ok) out << " -> " << (r.answer.isEmpty() ? QStringLiteral("(no answer)") : r.answer);
        out << Qt::endl;
    });

    exchange::FormDesigner designer(session);
    const QString& folder = args[0];
    const QString& name = args[1];
    const QString& source = args[2];
    std::optional<exchange::BuiltForm> built;
    // Build runs only when both the source and the field list are accepted; otherwise `built`
    // stays empty and the command returns 1 after the same cleanup.
    if (designer.SourceChosen(source) && designer.IncludeFields(args.mid(3)))
        built = designer.Build(name, source, folder, options.dryRun);
    prompter.SetObserver({});
    designer.SourceEdited();
    session.database->close();
    if (!built) return kExitFailure;
    for (const QString& file : built->files) out << (options.dryRun ? "(dry run: would write " : "Wrote ") << file << (options.dryRun ? ")" : "") << '\n';
    out.flush();
    return kExitOk;
}

}  // namespace veranth::cli
