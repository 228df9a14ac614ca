/*
 * Times the engine's recordsets against the raw SQLite C API on the same database files. Each
 * benchmark opens its data before the loop. In every iteration it first times the engine's work
 * with a steady clock and passes that figure to SetIterationTime, then times the equivalent raw
 * work on its own connection. Both running totals go to report after the loop, which turns them
 * into per-iteration counters beside the reported engine time.
 */
#include "engine_bench_files.h"

#include "engine/conversions.h"

#include <benchmark/benchmark.h>

#include <QFile>

// Each benchmark times the engine doing the work and, in the same iteration, the raw SQLite
// C API doing the same work; the time reported is the engine's, the counters give the raw
// time and the ratio engine / raw.
using namespace veranth;
using namespace veranth::bench;

namespace {

// Averages both totals over the iteration count here, since each Counter is given the plain value.
// For example, 0.6 s of engine time and 0.3 s raw over 20 iterations give engine_ms 30, raw_ms 15
// and ratio 2. The ratio is 0 when no raw time was recorded, instead of a division by zero.
void report(benchmark::State& state, double engineSeconds, double rawSeconds) {
    state.counters["raw_ms"] = benchmark::Counter(rawSeconds * 1000.0 / static_cast<double>(state.iterations()));
    state.counters["engine_ms"] = benchmark::Counter(engineSeconds * 1000.0 / static_cast<double>(state.iterations()));
    state.counters["ratio"] = rawSeconds > 0 ? engineSeconds / rawSeconds : 0;
}

// Opening the first row of a dynaset over a ten-million-row table: no full scan.
void BM_DynasetFirstRow(benchmark::State& state) {
    // Getting the file path, and any work that takes, happens before the loop, so it is never
    // timed.
    const QString path = bigTableFile(10'000'000);
    engine::DBEngine engine;
    auto db = engine.openDatabase(path);
    // The raw connection reads the very file the engine opened, so both sides work on the same
    // rows.
    RawDb raw(path);
    double engineSeconds = 0, rawSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        // Only the open and one field read fall inside the engine's span. rs is destroyed at the
        // end of the loop body, after the raw span has closed, so its teardown counts toward
        // neither figure.
        auto rs = db->openRecordset(QStringLiteral("SELECT * FROM Big"), engine::RecordsetType::Dynaset);
        benchmark::DoNotOptimize(rs->field(1)->value());
        const double e = secondsSince(start);
        engineSeconds += e;
        state.SetIterationTime(e);

        start = Clock::now();
        sqlite3_stmt* stmt = nullptr;
        // rowid is selected first, so column 2 here is the table's second column, the one the
        // engine reads as field(1).
        sqlite3_prepare_v2(raw.db, "SELECT rowid, * FROM Big", -1, &stmt, nullptr);
        sqlite3_step(stmt);
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, 2));
        sqlite3_finalize(stmt);
        rawSeconds += secondsSince(start);
    }
    report(state, engineSeconds, rawSeconds);
}
// With UseManualTime the reported time is only what SetIterationTime received, the engine's.
// Iterations(20) fixes the count, so report averages over exactly 20 runs.
BENCHMARK(BM_DynasetFirstRow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Reading every field of a million rows through a forward-only recordset.
void BM_ForwardOnlyReadAll(benchmark::State& state) {
    const QString path = bigTableFile(1'000'000);
    engine::DBEngine engine;
    auto db = engine.openDatabase(path);
    RawDb raw(path);
    double engineSeconds = 0, rawSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto rs = db->openRecordset(QStringLiteral("Big"), engine::RecordsetType::ForwardOnly);
        // Field handles are fetched once before the row loop, so the per-row cost timed is only
        // value() on each of them.
        const int fields = rs->fields().count();
        std::vector<std::shared_ptr<engine::Field>> columns;
        for (int i = 0; i < fields; ++i) columns.push_back(rs->field(i));
        long long rows = 0;
        for (; !rs->eof(); rs->moveNext()) {
            for (const auto& f : columns) benchmark::DoNotOptimize(f->value());
            ++rows;
        }
        const double e = secondsSince(start);
        engineSeconds += e;
        state.SetIterationTime(e);

        start = Clock::now();
        sqlite3_stmt* stmt = nullptr;
        // The columns are listed in table order, so each row gives the raw side the same four
        // values the engine reads.
        sqlite3_prepare_v2(raw.db, "SELECT ID, Name, Amount, Stamp FROM Big", -1, &stmt, nullptr);
        long long rawRows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int(stmt, 0));
            // The engine hands out text as QString: the baseline makes one too.
            benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                                                       sqlite3_column_bytes(stmt, 1)));
            benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 2));
            benchmark::DoNotOptimize(sqlite3_column_double(stmt, 3));
            ++rawRows;
        }
        sqlite3_finalize(stmt);
        rawSeconds += secondsSince(start);
        // Unequal row counts mark the run as failed instead of reporting a ratio between different
        // amounts of work.
        if (rows != rawRows) state.SkipWithError("row counts differ");
    }
    report(state, engineSeconds, rawSeconds);
}
BENCHMARK(BM_ForwardOnlyReadAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// MoveLast then MoveFirst on a dynaset of a million rows.
void BM_DynasetMoveLastFirst(benchmark::State& state) {
    const QString path = bigTableFile(1'000'000);
    engine::DBEngine engine;
    auto db = engine.openDatabase(path);
    RawDb raw(path);
    double engineSeconds = 0, rawSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        // The engine's span covers opening the dynaset, both moves and one field read, so whatever
        // moveLast has to traverse counts toward it.
        auto rs = db->openRecordset(QStringLiteral("Big"), engine::RecordsetType::Dynaset);
        rs->moveLast();
        rs->moveFirst();
        benchmark::DoNotOptimize(rs->field(0)->value());
        const double e = secondsSince(start);
        engineSeconds += e;
        state.SetIterationTime(e);

        start = Clock::now();
        sqlite3_stmt* stmt = nullptr;
        // The baseline is one pass that gathers every rowid into a vector, a full key scan for the
        // engine's moveLast/moveFirst to be set against.
        sqlite3_prepare_v2(raw.db, "SELECT rowid FROM Big", -1, &stmt, nullptr);
        std::vector<long long> keys;
        while (sqlite3_step(stmt) == SQLITE_ROW) keys.push_back(sqlite3_column_int64(stmt, 0));
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(keys.data());
        rawSeconds += secondsSince(start);
    }
    report(state, engineSeconds, rawSeconds);
}
BENCHMARK(BM_DynasetMoveLastFirst)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A hundred thousand AddNew/Update in one transaction.
void BM_AddNewInTransaction(benchmark::State& state) {
    constexpr int kRows = 100'000;
    double engineSeconds = 0, rawSeconds = 0;
    for (auto _ : state) {
        // Both files are deleted and recreated in every iteration, so each run inserts into an
        // empty table. This setup comes before the engine's clock starts.
        const QString enginePath = benchDir() + QStringLiteral("/addnew_engine.mdb");
        const QString rawPath = benchDir() + QStringLiteral("/addnew_raw.mdb");
        QFile::remove(enginePath);
        QFile::remove(rawPath);
        engine::DBEngine engine;
        // The engine creates both files with the same Rows schema, so the raw inserts land in a
        // table identical to the one the engine fills.
        for (const QString& p : {enginePath, rawPath}) {
            auto db = engine.createDatabase(p);
            auto t = db->createTableDef(QStringLiteral("Rows"));
            t->fields().append(t->createField(QStringLiteral("ID"), engine::FieldType::Long));
            t->fields().append(t->createField(QStringLiteral("Name"), engine::FieldType::Text, 40));
            t->fields().append(t->createField(QStringLiteral("Amount"), engine::FieldType::Currency));
            db->tableDefs().append(t);
            db->close();
        }
        auto db = engine.openDatabase(enginePath);
        auto start = Clock::now();
        // The transaction is begun on the engine object rather than on db, and it covers opening
        // the recordset and every addNew/update pair.
        engine.beginTrans();
        auto rs = db->openRecordset(QStringLiteral("Rows"), engine::RecordsetType::Dynaset);
        auto id = rs->field(0), name = rs->field(1), amount = rs->field(2);
        for (int i = 0; i < kRows; ++i) {
            rs->addNew();
            id->setValue(engine::Value::longValue(i));
            name->setValue(engine::Value(QStringLiteral("Row %1").arg(i)));
            // The currency is built from the integer i * 125, the same integer the raw side binds,
            // so i = 8 gives 1000 on both sides.
            amount->setValue(engine::Value::currency(engine::Currency{i * 125LL}));
            rs->update();
        }
        engine.commitTrans();
        const double e = secondsSince(start);
        engineSeconds += e;
        state.SetIterationTime(e);

        // The raw connection is opened before its clock starts, like the engine's database, which
        // was opened before start.
        RawDb raw(rawPath);
        start = Clock::now();
        sqlite3_exec(raw.db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw.db, "INSERT INTO Rows (ID, Name, Amount) VALUES (?, ?, ?)", -1, &stmt, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const QByteArray text = QStringLiteral("Row %1").arg(i).toUtf8();
            sqlite3_bind_int(stmt, 1, i);
            // SQLITE_TRANSIENT makes SQLite copy the text. That copy is needed because the
            // QByteArray is destroyed at the end of each pass.
            sqlite3_bind_text(stmt, 2, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(stmt, 3, i * 125LL);
            sqlite3_step(stmt);
            // Reset lets the statement run again. The bindings are kept, but each one is
            // overwritten for the next row.
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
        rawSeconds += secondsSince(start);
    }
    report(state, engineSeconds, rawSeconds);
}
BENCHMARK(BM_AddNewInTransaction)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One transaction updating a hundred thousand rows in each of three files, committed to all three
// at once; the raw baseline does the same on one connection with the other two files attached.
void BM_ThreeFileTransaction(benchmark::State& state) {
    constexpr long long kRows = 100'000;
    const QString source = bigTableFile(kRows);
    // Each call deletes and recopies three files from the one source, so every iteration's update
    // starts from the original Amount values and not from the previous run's.
    const auto copies = [&](const QString& prefix) {
        QStringList paths;
        for (const char* name : {"a", "b", "c"}) {
            const QString p = benchDir() + QStringLiteral("/three_%1_%2.mdb").arg(prefix, QLatin1String(name));
            QFile::remove(p);
            QFile::copy(source, p);
            paths << p;
        }
        return paths;
    };
    double engineSeconds = 0, rawSeconds = 0;
    for (auto _ : state) {
        const QStringList enginePaths = copies(QStringLiteral("engine"));
        const QStringList rawPaths = copies(QStringLiteral("raw"));
        {
            engine::DBEngine engine;
            std::vector<std::shared_ptr<engine::Database>> dbs;
            for (const QString& p : enginePaths) dbs.push_back(engine.openDatabase(p));
            const auto start = Clock::now();
            // One engine-level transaction spans all three databases, and a single commitTrans
            // commits the three updates together.
            engine.beginTrans();
            for (auto& db : dbs) db->execute(QStringLiteral("UPDATE Big SET Amount = Amount + 1"));
            engine.commitTrans();
            const double e = secondsSince(start);
            engineSeconds += e;
            state.SetIterationTime(e);
        }
        RawDb raw(rawPaths[0]);
        // A rollback journal with full sync here, plus full sync on each attached file below, lets
        // SQLite commit the one transaction atomically across all three files. SQLite does not
        // give that atomicity across attached files in WAL mode.
        sqlite3_exec(raw.db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        for (int i = 1; i < 3; ++i) {
            // i = 1 and 2 attach the second and third copies as f1 and f2, the schema names the
            // UPDATE statements address.
            const QByteArray attach = QStringLiteral("ATTACH '%1' AS f%2; PRAGMA f%2.synchronous=FULL").arg(rawPaths[i]).arg(i).toUtf8();
            sqlite3_exec(raw.db, attach.constData(), nullptr, nullptr, nullptr);
        }
        const auto start = Clock::now();
        sqlite3_exec(raw.db,
                     "BEGIN; UPDATE main.Big SET Amount = Amount + 1; UPDATE f1.Big SET Amount = Amount + 1; "
                     "UPDATE f2.Big SET Amount = Amount + 1; COMMIT",
                     nullptr, nullptr, nullptr);
        rawSeconds += secondsSince(start);
    }
    report(state, engineSeconds, rawSeconds);
}
BENCHMARK(BM_ThreeFileTransaction)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// BENCHMARK_MAIN supplies main, which parses the benchmark flags and runs every registered
// benchmark.
BENCHMARK_MAIN();
