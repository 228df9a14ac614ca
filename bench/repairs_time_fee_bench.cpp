// Reset Time Fee Charges over 100,000 entries of 1,000 users whose entries overlap, through the
// utility, against a hand-written loop that issues the same statements, written for SQLite, through
// the sqlite3 C API on a copy of the same file. Both run in each iteration; the counters give both
// times and the ratio.
#include "against_raw.h"
#include "db/session.h"
#include "engine/dbengine.h"
#include "platform/scripted_prompter.h"
#include "platform/status_sink.h"
#include "repairs/time_fees.h"
#include "tests/fixtures/corvane_schema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <string>
#include <vector>

using namespace veranth;

namespace {

using bench::AgainstRaw;
// The thread's own processor time: on a machine shared with other work the wall clock of the two
// loops, run one after the other, is stretched by different loads, so both are reported.
constexpr int kUsers = 1000;
// kUsers times kEntriesPerUser gives 1,000 × 100 = 100,000 entries, and pristineFile gives entry i
// the user 12500000 + i / 100, so each user holds 100 consecutive entries.
constexpr int kEntriesPerUser = 100;

// Entries 40 minutes apart lasting 45, so each overlaps the next by 5 minutes; dates are day
// serials and amounts 1/10000 units, as the native storage holds them.
QString pristineFile(const QString& folder) {
    const QString path = folder + QStringLiteral("/TimeFees.mdb");
    engine::DBEngine engine;
    auto db = fixtures::createCorvaneDatabase(engine, fixtures::CorvaneFile::Main, path);
    // The single charge every generated entry points at; rawReset reads its HourlyCharge and
    // Rounding back for each entry it shortens.
    db->execute(QStringLiteral("INSERT INTO TimeFeeCharges (TimeFeeChargeRef, HourlyCharge, Rounding) VALUES (600, 1200000, 15)"),
                engine::exec_option::kSqlPassThrough);
    // The series runs i from 0 to 99,999 with %2 = 100. The integer (i % 100) / 10 moves to the
    // next day every ten entries, and i % 10 spaces ten entries 40 minutes apart within a day. So
    // i = 0 runs from minute 540 to 585 and i = 1 from 580 to 625. The tenth entry ends at 945 and
    // the next day starts again at 540, so overlaps stay within a day.
    db->execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "INSERT INTO TimeFeeEntries (TimeFeeRef, TimeFeeChargeRef, UserRef, ChargeStart, ChargeEnd, AmountToCharge) "
                               "SELECT 12000001 + i, 600, 12500000 + i / %2, 38000 + (i % %2) / 10 + (540 + (i % 10) * 40) / 1440.0, "
                               "38000 + (i % %2) / 10 + (585 + (i % 10) * 40) / 1440.0, 900000 FROM n")
                    .arg(kUsers * kEntriesPerUser - 1)
                    .arg(kEntriesPerUser),
                engine::exec_option::kSqlPassThrough);
    // Closed before the path is returned, since every iteration copies this file.
    db->close();
    return path;
}

// ---- The hand-written loop ------------------------------------------------------------------

struct Raw {
    sqlite3* db = nullptr;
    explicit Raw(const QString& path) { sqlite3_open(path.toUtf8().constData(), &db); }
    ~Raw() { sqlite3_close(db); }
    void exec(const std::string& sql) { sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
    // The first row's columns as doubles.
    std::vector<double> row(const std::string& sql) {
        // Returns an empty vector when there is no row. A SUM over no matching rows still yields
        // one row, and its NULL reads as 0.0, which is how rawReset sees no overlap.
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
        std::vector<double> out;
        if (sqlite3_step(s) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(s); ++c) out.push_back(sqlite3_column_double(s, c));
        sqlite3_finalize(s);
        return out;
    }
};

std::string num(double v) {
    char buffer[40];
    // %.17g gives enough digits for the double to come back unchanged when SQLite parses the
    // statement text.
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}
// Whole minutes of a day serial, as DateDiff("n") counts them.
const char* kMinutes = "(CAST(round(%s * 86400) AS INTEGER) / 60)";
// Wraps a column name or a num literal in kMinutes. The serial is rounded to whole seconds before
// the division by 60, so 38000.375 gives 3,283,232,400 seconds and then 54,720,540 minutes.
std::string minutes(const std::string& x) {
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, kMinutes, x.c_str());
    return buffer;
}
// The same rounding in C++, so the kept minutes agree with the minutes the SQL side sums.
long long minuteOf(double serial) { return std::llround(serial * 86400) / 60; }

void rawReset(const QString& path) {
    Raw raw(path);
    raw.exec("BEGIN");
    struct WalkRow {
        long long ref, user;
        double start;
    };
    // The walk order, by user and then start, is read once before any update.
    std::vector<WalkRow> walk;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(raw.db, "SELECT TimeFeeRef, UserRef, ChargeStart FROM TimeFeeEntries ORDER BY UserRef, ChargeStart", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) walk.push_back({sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), sqlite3_column_double(s, 2)});
    sqlite3_finalize(s);
    for (size_t i = 0; i < walk.size(); ++i) {
        // Each entry is read again by key, because updates made for earlier entries may have moved
        // it.
        const auto e = raw.row("SELECT TimeFeeRef, TimeFeeChargeRef, UserRef, ChargeStart, ChargeEnd FROM TimeFeeEntries WHERE TimeFeeRef = " +
                               std::to_string(walk[i].ref));
        const std::string user = std::to_string(static_cast<long long>(e[2])), S = num(e[3]), E = num(e[4]);
        // Adds up, over this user's entries that start strictly between S and E, the minutes each
        // one covers inside this entry: its whole length if it ends before E, otherwise up to E.
        // For a day's first entry (540 to 585), the next one (580 to 625) adds 585 - 580 = 5.
        const auto o = raw.row("SELECT SUM(CASE WHEN ChargeEnd < " + E + " THEN " + minutes("ChargeEnd") + " - " + minutes("ChargeStart") +
                               " ELSE " + minutes(E) + " - " + minutes("ChargeStart") + " END) FROM TimeFeeEntries WHERE UserRef = " + user +
                               " AND ChargeStart > " + S + " AND ChargeStart < " + E);
        const long long overlap = o.empty() ? 0 : static_cast<long long>(o[0]);
        if (overlap == 0) continue;
        // The entry's length less the overlap, never below zero: 45 - 5 = 40.
        const long long kept = std::max(0LL, minuteOf(e[4]) - minuteOf(e[3]) - overlap);
        // The start's whole seconds plus the kept minutes, 540 + 40 = 580, which is where the next
        // entry begins.
        const double newEnd = (std::llround(e[3] * 86400) + kept * 60) / 86400.0;
        const auto charge = raw.row("SELECT HourlyCharge, Rounding FROM TimeFeeCharges WHERE TimeFeeChargeRef = " +
                                    std::to_string(static_cast<long long>(e[1])));
        const long long rounding = static_cast<long long>(charge[1]);
        // Kept minutes round up to a multiple of Rounding: 40 with Rounding 15 gives 45, and the
        // amount becomes HourlyCharge × 45 / 60.
        const long long charged = (kept + rounding - 1) / rounding * rounding;
        const std::string En = num(newEnd);
        raw.exec("UPDATE TimeFeeEntries SET ChargeEnd = " + En + ", AmountToCharge = " +
                 std::to_string(static_cast<long long>(charge[0]) * charged / 60) + " WHERE TimeFeeRef = " + std::to_string(walk[i].ref));
        // Only a following entry of the same user is shifted.
        if (i + 1 >= walk.size() || walk[i + 1].user != walk[i].user) continue;
        const std::string N = num(walk[i + 1].start);
        // The next walked entry, if it still starts inside this one, moves to start at the new end
        // and keeps its length in whole minutes.
        raw.exec("UPDATE TimeFeeEntries SET ChargeStart = " + En + ", ChargeEnd = " + En + " + (" + minutes("ChargeEnd") + " - " +
                 minutes("ChargeStart") + ") / 1440.0 WHERE ChargeStart < " + En + " AND ChargeStart > " + S + " AND UserRef = " + user +
                 " AND TimeFeeRef = " + std::to_string(walk[i + 1].ref));
        // Then each of the user's entries that starts between S and the new end moves to the new
        // end plus its minute offset from N, the next entry's start as the walk read it.
        raw.exec("UPDATE TimeFeeEntries SET ChargeStart = " + En + " + (" + minutes("ChargeStart") + " - " + minutes(N) +
                 ") / 1440.0, ChargeEnd = " + En + " + (" + minutes("ChargeStart") + " - " + minutes(N) + ") / 1440.0 + (" +
                 minutes("ChargeEnd") + " - " + minutes("ChargeStart") + ") / 1440.0 WHERE ChargeStart < " + En +
                 " AND ChargeStart > " + S + " AND UserRef = " + user);
    }
    raw.exec("COMMIT");
}

// Each iteration restores both copies from the pristine file, so the utility and the raw loop
// start from the same data.
void BM_ResetTimeFeeCharges(benchmark::State& state) {
    QTemporaryDir dir;
    const QString pristine = pristineFile(dir.path());
    const QString engineCopy = dir.path() + QStringLiteral("/Engine.mdb"), rawCopy = dir.path() + QStringLiteral("/Raw.mdb");
    AgainstRaw timing;
    for (auto _ : state) {
        QFile::remove(engineCopy);
        QFile::remove(rawCopy);
        QFile::copy(pristine, engineCopy);
        QFile::copy(pristine, rawCopy);
        {
            engine::DBEngine engine;
            platform::ScriptedPrompter prompter;
            platform::NullStatusSink status;
            db::Session session(engine, prompter, status, platform::SettingsStore(dir.path() + QStringLiteral("/config")));
            session.workspace = engine.defaultWorkspace();
            session.database = session.workspace->openDatabase(engineCopy);
            repairs::UtilityResult result;
            // Only the utility call is timed; the value timeEngine returns becomes the iteration's
            // manual time.
            state.SetIterationTime(timing.timeEngine([&] { result = repairs::ResetTimeFeeCharges(session, true); }));
            if (result.failed()) state.SkipWithError(result.description.toStdString().c_str());
            session.database->close();
        }
        // The raw loop runs on its own copy after the engine's database is closed.
        timing.timeRaw([&] { rawReset(rawCopy); });
    }
    timing.report(state);
}
// UseManualTime reports the time passed to SetIterationTime.
BENCHMARK(BM_ResetTimeFeeCharges)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
