/*
 * Runs one repair utility from the command line. The argument picks an entry from a fixed table, a
 * session is built from the site profile, the login and usually the --database file, and the
 * entry's function runs with each prompt echoed to the output. With a dry run, every database the
 * utility may touch is captured as per-row hashes. The utility then runs inside one workspace
 * transaction, the databases are captured again before the rollback, and the two captures are
 * compared table by table. RunUtilityCommand sets up and tears down the session's output and the
 * prompter observer in a fixed order around the call.
 */
#include "cli/run_command.h"

#include "cli/engine_commands.h"

#include "db/connection.h"
#include "db/session.h"
#include "engine/connect_string.h"
#include "engine/conversions.h"
#include "engine/dbengine.h"
#include "engine/errors.h"
#include "engine/index.h"
#include "engine/recordset.h"
#include "engine/tabledef.h"
#include "engine/workspace.h"
#include "platform/credentials.h"
#include "platform/path_map.h"
#include "platform/paths.h"
#include "platform/scripted_prompter.h"
#include "platform/site_profile.h"
#include "repairs/branch_credits.h"
#include "repairs/database_id.h"
#include "repairs/fund_codes.h"
#include "repairs/group_policies.h"
#include "repairs/maintenance_utilities.h"
#include "repairs/objectives.h"
#include "repairs/time_fees.h"
#include "wizards/document_transfer_files.h"
#include "wizards/document_transfer_prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <cmath>
#include <functional>

namespace veranth::cli {
namespace {

// Exit statuses of RunUtilityCommand: 0 on success, 1 when the utility reports failure, 2 for a
// missing, extra or unknown utility name.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

using repairs::UtilityResult;

// One runnable repair. The name is the command-line word, matched exactly; the caption is what
// --list prints beside it.
struct Utility {
    const char* name;
    const char* caption;
    bool onCurrentDatabase;  // false: the utility opens the site's files itself
    // Called with the session once the site settings, the login and (when onCurrentDatabase is
    // true) the database are set up. Only the database-ID entries pass the abort request on.
    std::function<UtilityResult(db::Session&, repairs::AbortRequest&)> run;
};

// Built once, on first use, as a function-local static. Its order is the order that --list prints
// and that the usage message names. Only clear-connection has onCurrentDatabase false, so it is
// the one run without --database being opened.
const std::vector<Utility>& Utilities() {
    static const std::vector<Utility> utilities = {
        {"change-db-id", "Change Database ID", true,
         [](db::Session& s, repairs::AbortRequest& a) { return repairs::DatabaseIdFromPrompts(s, repairs::DatabaseIdMode::Change, a); }},
        {"convert-db-id", "Convert Database ID", true,
         [](db::Session& s, repairs::AbortRequest& a) {
             // The menu offers the conversion only where the site allows it; so does the command line.
             if (platform::ReadSiteSetting(QStringLiteral("Customise"), QStringLiteral("AllowConvertDBID")) != QLatin1String("True"))
                 return UtilityResult::Failure(engine::err::kInvalidOperation,
                                               QStringLiteral("The site does not allow the conversion: [Customise] AllowConvertDBID "
                                                              "is not True in its QOR32.INI."));
             return repairs::DatabaseIdFromPrompts(s, repairs::DatabaseIdMode::Convert, a);
         }},
        {"time-fees", "Reset Time Fee Charges", true, [](db::Session& s, repairs::AbortRequest&) { return repairs::TimeFeeChargesCommand(s); }},
        {"update-counters", "Update Counters V30", true, [](db::Session& s, repairs::AbortRequest&) { return repairs::UpdateCountersV30(s); }},
        {"clean-tables", "Clean DB Tables", true, [](db::Session& s, repairs::AbortRequest&) { return repairs::CleanDBTables(s); }},
        {"clear-connection", "Clear Connection", false, [](db::Session& s, repairs::AbortRequest&) { return repairs::ClearConnection(s); }},
        {"branch-credits", "Re-assign Branch Credits", true,
         [](db::Session& s, repairs::AbortRequest&) { return repairs::BranchCreditsCommand(s); }},
        {"objectives", "Re-assign Objectives", true, [](db::Session& s, repairs::AbortRequest&) { return repairs::ObjectivesCommand(s); }},
        {"group-policies", "Group Policies", true, [](db::Session& s, repairs::AbortRequest&) { return repairs::GroupPolicyDeduplication(s); }},
        {"skandia-codes", "Convert Skandia Codes to Sedol", true, [](db::Session& s, repairs::AbortRequest&) { return repairs::SkandiaCodesCommand(s); }},
        {"ft-codes", "Convert Sedol Codes to FTCodes", true, [](db::Session& s, repairs::AbortRequest&) { return repairs::FtCodesCommand(s); }},
        {"document-transfer", "Document Transfer", true,
         [](db::Session& s, repairs::AbortRequest&) {
             // The session's output is read at call time, and RunUtilityCommand swaps in the
             // dry-run printer before calling run, so in a dry run the transfer files are made
             // with that printer.
             const auto files = wizards::MakeTransferFiles(s.Output());
             return wizards::DocumentTransferFromPrompts(s, platform::PathMap::FromSite(), *files);
         }},
    };
    return utilities;
}

// Turns CRLF and any lone CR into LF, replacing the pairs first so that each pair becomes one LF
// rather than two.
QString OneLine(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Observer for each prompt the scripted prompter handles. Beeps print nothing and an OK-only
// message prints as [title] text; any other kind or button set also prints the answer given, or
// (no answer) when it is empty.
void PrintPrompt(QTextStream& out, const platform::PromptRecord& r) {
    using Kind = platform::PromptRecord::Kind;
    if (r.kind == Kind::Beep) return;
    out << '[' << r.title << "] " << OneLine(r.text);
    const bool question = r.kind != Kind::Message || r.buttons != platform::MessageButtons::Ok;
    if (question) out << " -> " << (r.answer.isEmpty() ? QStringLiteral("(no answer)") : r.answer);
    out << Qt::endl;
}

// What the site profile says about the Corvane databases, as the program reads it at start-up.
void LoadSite(db::Session& session) {
    const auto read = [](const char* key) { return platform::ReadSiteSetting(QStringLiteral("Database Paths"), QLatin1String(key)); };
    // The value is rounded to the nearest integer and must fit a 16-bit signed range, else it
    // becomes 0: 2.6 gives 3, and 40000 gives 0. A type of 0 or below leaves the extension, the
    // credentials and the ODBC user and password unset.
    const double type = std::nearbyint(engine::val(read("Database Type")));
    session.site.siteDatabaseType = (type >= -32768 && type <= 32767) ? static_cast<int>(type) : 0;
    if (session.site.siteDatabaseType <= 0) return;
    session.site.siteDBExtension = read("DBExtension");
    // The site's login and password also become the connection's ODBC user and password, set
    // before RunUtilityCommand logs in.
    session.site.credentials = platform::LoadApplicationCredentials(platform::SiteDirectory()).credentials;
    session.connection.odbcUserName = session.site.credentials.login;
    session.connection.odbcPassword = session.site.credentials.password;
}

// ---- What a dry run changed ---------------------------------------------------------------------

// One table's rows: by primary key where it has one, else as a multiset of whole rows. Rows are
// kept as hashes so a large file costs little memory.
struct TableRows {
    // True when the table has a primary index; then only byKey is filled, otherwise only counts.
    bool keyed = false;
    // The primary-key cells, joined with a separator, mapped to the whole row's hash. A repeated
    // key keeps the hash of the last row read.
    QHash<QString, size_t> byKey;
    // Whole-row hash mapped to how many rows have it, so identical rows are counted rather than
    // merged.
    QHash<size_t, int> counts;
};
using DatabaseRows = QMap<QString, TableRows>;

// Reads every table that is neither a system table nor attached, in full and forward-only. Key
// columns come from the primary index's field list, split on ';' with any '+' or '-' removed, so
// "+ID;-Line" gives ID and Line; they are matched to recordset columns ignoring case.
DatabaseRows Capture(engine::Database& db) {
    DatabaseRows rows;
    auto& tables = db.tableDefs();
    for (int t = 0; t < tables.count(); ++t) {
        const auto table = tables.item(t);
        if (table->isSystem() || table->isAttached()) continue;
        QStringList keyFields;
        auto& indexes = table->indexes();
        for (int i = 0; i < indexes.count(); ++i)
            if (indexes.item(i)->primary())
                for (QString part : indexes.item(i)->fields().split(QLatin1Char(';'), Qt::SkipEmptyParts))
                    keyFields.append(part.remove(QLatin1Char('+')).remove(QLatin1Char('-')).trimmed());
        TableRows& out = rows[table->name()];
        out.keyed = !keyFields.isEmpty();
        auto rs = db.openRecordset(QStringLiteral("SELECT * FROM [%1]").arg(table->name()), engine::RecordsetType::ForwardOnly);
        const int columns = rs->fields().count();
        std::vector<int> keyColumns;
        for (int c = 0; c < columns; ++c)
            if (keyFields.contains(rs->field(c)->name(), Qt::CaseInsensitive)) keyColumns.push_back(c);
        for (; !rs->eof(); rs->moveNext()) {
            QStringList cells;
            for (int c = 0; c < columns; ++c) {
                const engine::Value v = rs->fieldValue(c);
                // Each cell is written as its type name, a colon and its text, so the integer 1
                // and the text 1 differ. A null gets a marker with no type prefix, so it differs
                // from an empty string of any type.
                cells.append(v.isNull() ? QStringLiteral("\x01") : engine::Value::typeName(v.type()) + QLatin1Char(':') + engine::toText(v));
            }
            // Only this hash of the joined cells is kept, never the row itself.
            const size_t hash = qHash(cells.join(QChar(0x1f)));
            if (out.keyed) {
                QStringList key;
                for (int c : keyColumns) key.append(cells[static_cast<size_t>(c)]);
                out.byKey.insert(key.join(QChar(0x1f)), hash);
            } else {
                ++out.counts[hash];
            }
        }
        rs->close();
    }
    return rows;
}

// Row counts for one table between two captures.
struct Change {
    qint64 added = 0, changed = 0, deleted = 0;
};

// When both captures are keyed, rows are compared by key. A key that is gone counts as a deletion,
// a key whose row hash differs as a change, and a new key as an addition.
Change Compare(const TableRows& before, const TableRows& after) {
    Change c;
    if (before.keyed && after.keyed) {
        for (auto it = before.byKey.constBegin(); it != before.byKey.constEnd(); ++it) {
            const auto found = after.byKey.constFind(it.key());
            if (found == after.byKey.constEnd()) ++c.deleted;
            else if (*found != it.value()) ++c.changed;
        }
        for (auto it = after.byKey.constBegin(); it != after.byKey.constEnd(); ++it)
            if (!before.byKey.contains(it.key())) ++c.added;
        return c;
    }
    // Without a key a changed row shows as one row gone and one new; they are paired as changes.
    qint64 gone = 0, come = 0;
    // Worked example: before {A:2, B:1} and after {A:1, C:2} give gone = (2-1)+(1-0) = 2 and come
    // = 2 from C, so 2 changed, 0 deleted and 0 added.
    for (auto it = before.counts.constBegin(); it != before.counts.constEnd(); ++it) gone += std::max(0, it.value() - after.counts.value(it.key()));
    for (auto it = after.counts.constBegin(); it != after.counts.constEnd(); ++it) come += std::max(0, it.value() - before.counts.value(it.key()));
    c.changed = std::min(gone, come);
    c.deleted = gone - c.changed;
    c.added = come - c.changed;
    return c;
}

// Prints one line for each table that changed, was dropped or was created, prefixed by label. The
// function only ever sets any to true, so one flag gathers the results of every watched database
// and of the dry-run output.
void PrintChanges(QTextStream& out, const QString& label, const DatabaseRows& before, const DatabaseRows& after, bool& any) {
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        if (!after.contains(it.key())) {
            // A dropped table's row count is its number of keys when keyed, else the sum of its
            // multiset counts.
            const qint64 rows = it->keyed ? it->byKey.size() : [&] {
                qint64 n = 0;
                for (int count : it->counts) n += count;
                return n;
            }();
            out << label << ": " << it.key() << ": table dropped (" << rows << " row(s))" << Qt::endl;
            any = true;
            continue;
        }
        const Change c = Compare(*it, after[it.key()]);
        const qint64 total = c.added + c.changed + c.deleted;
        // Tables with no added, changed or deleted rows print nothing.
        if (total == 0) continue;
        out << label << ": " << it.key() << ": " << total << " row(s) affected (" << c.added << " added, " << c.changed << " changed, "
            << c.deleted << " deleted)" << Qt::endl;
        any = true;
    }
    for (auto it = after.constBegin(); it != after.constEnd(); ++it)
        if (!before.contains(it.key())) {
            out << label << ": " << it.key() << ": table created" << Qt::endl;
            any = true;
        }
}

// The files a utility may write: the current one and the Corvane files beside it, or the site's
// own files for Clear Connection. Held open through the dry run, so a utility that opens and closes
// one of them works inside the same transaction.
std::vector<std::pair<QString, std::shared_ptr<engine::Database>>> WatchedDatabases(engine::Workspace& workspace,
                                                                                   const std::shared_ptr<engine::Database>& current,
                                                                                   bool onCurrentDatabase) {
    // The current database comes first, labelled by the DATABASE value of its connect string or
    // else by its file name. The sibling files are looked for in its folder, and only for a file
    // database, whose connect string is empty or starts with ';' (as a ;pwd= password does).
    std::vector<std::pair<QString, std::shared_ptr<engine::Database>>> watched;
    QStringList files;
    if (onCurrentDatabase && current) {
        // A server's database by its name, a file by its file name.
        const QString database = engine::connectValue(current->connect(), QStringLiteral("DATABASE"));
        watched.emplace_back(database.isEmpty() ? QFileInfo(current->name()).fileName() : database, current);
        if (current->connect().isEmpty() || current->connect().startsWith(QLatin1Char(';'))) {
            const QDir folder = QFileInfo(current->name()).absoluteDir();
            for (const char* sibling : {"SLettqor.mdb", "CTPqor.mdb"}) files.append(folder.filePath(QLatin1String(sibling)));
        }
    } else {
        // For Clear Connection, the watched files are the main path with .mdb appended and the
        // local path.
        files << repairs::ClearConnectionMainPath() + QStringLiteral(".mdb") << repairs::ClearConnectionLocalPath();
    }
    for (const QString& file : files) {
        // Missing files are skipped, so the result can hold fewer entries than the list of files.
        if (!QFileInfo::exists(file)) continue;
        try {
            // Opened in the session's workspace, the one whose transaction the dry run begins and
            // rolls back.
            watched.emplace_back(QFileInfo(file).fileName(), workspace.openDatabase(file));
        } catch (const engine::EngineError&) {
            // A file that cannot be opened is one the utility cannot change either.
        }
    }
    return watched;
}

}  // namespace

int RunUtilityCommand(const CliOptions& options, QTextStream& out, QTextStream& err, platform::ScriptedPrompter& prompter,
                      engine::DBEngine& engine) {
    const QStringList& args = options.arguments;
    // --list is recognised only as the sole argument. It prints each name and caption separated by
    // a tab, and needs no login.
    if (args == QStringList{QStringLiteral("--list")}) {
        for (const Utility& u : Utilities()) out << u.name << '\t' << u.caption << '\n';
        out.flush();
        return kExitOk;
    }
    const Utility* utility = nullptr;
    // Any number of arguments other than one, or a name not in the table, falls through to the
    // usage message.
    if (args.size() == 1)
        for (const Utility& u : Utilities())
            if (args[0] == QLatin1String(u.name)) utility = &u;
    if (!utility) {
        err << "veranth-cli: use: run UTILITY (one of:";
        for (const Utility& u : Utilities()) err << ' ' << u.name;
        err << ") or run --list" << Qt::endl;
        return kExitUsage;
    }

    platform::NullStatusSink status;
    db::Session session(engine, prompter, status, platform::SettingsStore());
    // The site settings are put into the session before Login and before the database is opened.
    LoadSite(session);
    session.workspace = Login(options, engine);
    // Utilities that open their own files get no current database, so session.database stays null
    // for them and the close at the end skips it.
    if (utility->onCurrentDatabase) {
        session.database = OpenCommandDatabase(options, *session.workspace, out);
        session.connection.databaseOpen = true;
        session.connection.databaseName = session.database->name();
        // A connect string starting with ODBC, in any case, selects the ODBC data type; anything
        // else is treated as Access.
        session.connection.dataType = session.database->connect().startsWith(QLatin1String("ODBC"), Qt::CaseInsensitive)
                                          ? QLatin1String(db::kOdbcDataType)
                                          : QLatin1String(db::kAccessDataType);
        // The server's parts, as the logon records them, for utilities that connect on their own.
        if (session.connection.dataType == QLatin1String(db::kOdbcDataType)) db::ParseConnectString(session, session.database->connect());
    }
    // The observer is set after the login and the open, so prompts raised by those steps are not
    // echoed. It is cleared again before a normal return.
    prompter.SetObserver([&out](const platform::PromptRecord& r) { PrintPrompt(out, r); });

    repairs::AbortRequest abort;
    UtilityResult result;
    if (!options.dryRun) {
        result = utility->run(session, abort);
    } else {
        // The databases are captured before the transaction begins, then again after the run but
        // before the rollback, so the second capture sees the uncommitted changes.
        auto watched = WatchedDatabases(*session.workspace, session.database, utility->onCurrentDatabase);
        std::vector<DatabaseRows> before;
        for (auto& [label, db] : watched) before.push_back(Capture(*db));
        // Files the utility would write and what it would commit on a server through the direct
        // layer are printed as they come; the engine's files are compared after the run.
        platform::DryRunOutput output([&out](const QString& line) { out << line << Qt::endl; });
        // The dry-run output is swapped in before the transaction and cleared on both exit paths,
        // so the session is not left pointing at this local object.
        session.SetOutput(&output);
        session.workspace->beginTrans();
        try {
            result = utility->run(session, abort);
            // Lines the dry-run output has already shown count as changes. "No rows would change."
            // therefore appears only when neither that output nor any table comparison reported
            // anything.
            bool any = output.AnythingShown();
            for (size_t i = 0; i < watched.size(); ++i) PrintChanges(out, watched[i].first, before[i], Capture(*watched[i].second), any);
            if (!any) out << "No rows would change." << Qt::endl;
        } catch (...) {
            session.SetOutput(nullptr);
            session.workspace->rollback();
            throw;
        }
        session.SetOutput(nullptr);
        session.workspace->rollback();
        out << "(dry run: every change was rolled back)" << Qt::endl;
        // Only the extra watched files are closed here; the current database is closed just below.
        for (auto& [label, db] : watched)
            if (db != session.database && db->isOpen()) db->close();
    }
    prompter.SetObserver({});
    if (session.database && session.database->isOpen()) session.database->close();
    // A dry run reports a failing utility the same way, after its changes have been listed and
    // rolled back.
    if (result.failed()) {
        err << "Error " << result.number << ": " << result.description << Qt::endl;
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace veranth::cli
