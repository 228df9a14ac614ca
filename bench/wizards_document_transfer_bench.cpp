// The document transfer in copy mode with links, over 20,000 small attachments of 2,000 clients
// in a mapped share, against a hand-written loop that makes the same folders and copies (file
// times kept) and issues the same UPDATE statements, written for SQLite, through the sqlite3 C API
// in one transaction on a copy of the same file. Both run in each iteration; the counters give
// both times and the ratio.
#include "against_raw.h"
#include "db/session.h"
#include "engine/dbengine.h"
#include "platform/path_map.h"
#include "platform/scripted_prompter.h"
#include "platform/status_sink.h"
#include "tests/fixtures/corvane_schema.h"
#include "wizards/document_transfer.h"
#include "wizards/document_transfer_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace veranth;

namespace {

using bench::AgainstRaw;
// 2,000 clients with 10 files each gives the 20,000 attachments the benchmark expects transferred.
constexpr int kClients = 2000;
constexpr int kFilesPerClient = 10;
// The share prefix stored in Images.Path; the benchmark's PathMap maps it to the local share
// folder.
const QString kWindowsShare = QStringLiteral("\\\\fs\\docs");

// Clients, their diary entries and one attachment per entry; the files in share/old/cN/.
QString pristineFile(const QString& folder, const QString& share) {
    const QString path = folder + QStringLiteral("/Transfer.mdb");
    engine::DBEngine engine;
    auto db = fixtures::createCorvaneDatabase(engine, fixtures::CorvaneFile::Main, path);
    const auto run = [&db](const QString& sql) { db->execute(sql, engine::exec_option::kSqlPassThrough); };
    const QString series = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    run(series.arg(kClients) + QStringLiteral("INSERT INTO Clients (ClientRef, Surname, Initials) SELECT i, 'Client' || i, 'J' FROM n"));
    // Diary entry i belongs to client 1 + (i - 1) / 10, so entries 1 to 10 go to client 1 and
    // entries 11 to 20 to client 2.
    run(series.arg(kClients * kFilesPerClient) +
        QStringLiteral("INSERT INTO DiaryEntries (DiaryRef, ClientRef, ToDoBy) SELECT i, 1 + (i - 1) / %1, 38000 + i FROM n").arg(kFilesPerClient));
    run(series.arg(kClients * kFilesPerClient) +
        QStringLiteral("INSERT INTO Images (ImageRef, Path, DocumentName, LetterDate, DiaryRef) "
                       "SELECT i, '%1\\old\\c' || (1 + (i - 1) / %2) || '\\', 'd' || i || '.doc', 38000 + i, i FROM n")
            .arg(kWindowsShare)
            .arg(kFilesPerClient));
    db->close();
    // Writes one 2,048-byte file per image row: client 2's first file is share/old/c2/d11.doc,
    // which matches that row's Path and DocumentName.
    for (int c = 1; c <= kClients; ++c) {
        const QString dir = share + QStringLiteral("/old/c%1").arg(c);
        QDir().mkpath(dir);
        for (int k = 1; k <= kFilesPerClient; ++k) {
            QFile f(dir + QStringLiteral("/d%1.doc").arg((c - 1) * kFilesPerClient + k));
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray(2048, 'x'));
        }
    }
    return path;
}

// ---- The hand-written loop ------------------------------------------------------------------

void copyKeepingTime(const std::string& from, const std::string& to) {
    // Copies in 64 KiB chunks and stops at a short write. O_EXCL makes the copy fail if the target
    // already exists.
    const int in = ::open(from.c_str(), O_RDONLY);
    struct stat st {};
    ::fstat(in, &st);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    char buffer[65536];
    for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;)
        if (::write(out, buffer, static_cast<size_t>(n)) != n) break;
    // The source's access and modification times are set after the data is written, since writing
    // would otherwise change them.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    ::close(out);
    ::close(in);
}

// Doubles each single quote, so O'Neil becomes 'O''Neil'.
std::string sqlQuoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

void rawTransfer(const QString& path, const QString& share, const QString& destination) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* select = nullptr;
    // Rows come ordered by client and then letter date, so each client's images arrive together
    // and the client's folder is made once. Rows with a NULL Path are left out.
    sqlite3_prepare_v2(db,
                       "SELECT i.ImageRef, i.Path, i.DocumentName, c.ClientRef, c.Surname, c.Initials FROM Images i "
                       "LEFT JOIN DiaryEntries de ON i.DiaryRef = de.DiaryRef LEFT JOIN Clients c ON de.ClientRef = c.ClientRef "
                       "WHERE i.Path IS NOT NULL ORDER BY c.ClientRef, i.LetterDate",
                       -1, &select, nullptr);
    const std::string prefix = kWindowsShare.toStdString(), local = share.toStdString(), target = destination.toStdString();
    // -1 makes the first row always start a client folder.
    long long previous = -1;
    std::string folder, storedFolder;
    while (sqlite3_step(select) == SQLITE_ROW) {
        const long long client = sqlite3_column_int64(select, 3);
        std::string source = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
        if (client != previous) {
            // The folder name is Surname, Initials and the reference in brackets, such as "Client2
            // J [2]". It is made on disk under the destination and stored under the share's new
            // folder, which matches the destination the benchmark passes.
            const std::string clientFolder = std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, 4))) + " " +
                                             reinterpret_cast<const char*>(sqlite3_column_text(select, 5)) + " [" + std::to_string(client) + "]";
            folder = target + "/" + clientFolder + "/";
            storedFolder = prefix + "\\new\\" + clientFolder + "\\";
            ::mkdir(folder.c_str(), 0777);
            previous = client;
        }
        source = local + source.substr(prefix.size());
        for (char& ch : source)
            if (ch == '\\') ch = '/';
        copyKeepingTime(source + name, folder + name);
        // Points the row at the client's new stored folder and stamps LastUpdated; all updates
        // share the one transaction opened above.
        const std::string update = "UPDATE Images SET Path = " + sqlQuoted(storedFolder) + ", DocumentName = " + sqlQuoted(name) +
                                   ", LastUpdated = julianday('now') - 2415018.5 WHERE ImageRef = " +
                                   std::to_string(sqlite3_column_int64(select, 0));
        sqlite3_exec(db, update.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(select);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void BM_DocumentTransferCopyWithLinks(benchmark::State& state) {
    QTemporaryDir dir;
    const QString share = dir.path() + QStringLiteral("/share");
    const QString pristine = pristineFile(dir.path(), share);
    const QString engineCopy = dir.path() + QStringLiteral("/Engine.mdb"), rawCopy = dir.path() + QStringLiteral("/Raw.mdb");
    const QString destination = share + QStringLiteral("/new");
    const platform::PathMap map({{kWindowsShare, share}});
    AgainstRaw timing;
    for (auto _ : state) {
        // Both database copies are restored from the pristine file in each iteration.
        for (const QString& f : {engineCopy, rawCopy}) {
            QFile::remove(f);
            QFile::copy(pristine, f);
        }
        // The destination is emptied before each side runs, because the raw copies open their
        // targets with O_EXCL and would fail on files left by the engine run.
        QDir(destination).removeRecursively();
        QDir().mkpath(destination);
        {
            engine::DBEngine engine;
            platform::ScriptedPrompter prompter;
            platform::NullStatusSink status;
            db::Session session(engine, prompter, status, platform::SettingsStore(dir.path() + QStringLiteral("/config")));
            session.workspace = engine.defaultWorkspace();
            session.database = session.workspace->openDatabase(engineCopy);
            wizards::TransferOptions options;
            options.destination = destination;
            options.maintainLinks = true;
            auto files = wizards::MakeDiskFiles();
            wizards::TransferResult result;
            // Only the transfer call is timed; its time becomes the iteration's manual time.
            state.SetIterationTime(timing.timeEngine([&] { result = wizards::RunDocumentTransfer(session, options, map, *files); }));
            // Anything short of all 20,000 files transferred skips the run and reports the count
            // and description.
            if (!result.started || result.transferred != kClients * kFilesPerClient)
                state.SkipWithError(("transferred " + std::to_string(result.transferred) + ": " + result.description.toStdString()).c_str());
            session.database->close();
        }
        // Emptied again so the raw loop starts from the same empty destination.
        QDir(destination).removeRecursively();
        QDir().mkpath(destination);
        timing.timeRaw([&] { rawTransfer(rawCopy, share, destination); });
    }
    timing.report(state);
}
// The reported time comes from SetIterationTime.
BENCHMARK(BM_DocumentTransferCopyWithLinks)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
