#include "engine/dbengine.h"
#include "engine/odbc/driver_connection.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <chrono>
#include <cstdio>

// The ODBC paths against the PostgreSQL server the tests use (tests/odbc/pg_server.sh start;
// then export its VERANTH_TEST_PG_* lines): a snapshot read of 100,000 rows timed against a
// plain fetch loop over the same statement in the same iteration (counter "ratio"; the aim is
// at most 1.5), and the first row of a dynaset on a 1,000,000-row table (the aim is under
// 200 ms). Without a server every benchmark is skipped.
using namespace veranth;

namespace {

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

QString driver() {
    const QString given = qEnvironmentVariable("VERANTH_BENCH_PG_DRIVER");
    if (!given.isEmpty()) return given;
    // The driver's file itself, so no odbcinst.ini entry is needed.
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so", "/usr/lib/aarch64-linux-gnu/odbc/psqlodbcw.so"})
        if (QFileInfo::exists(QLatin1String(path))) return QLatin1String(path);
    return {};
}

QString serverConnect(const QString& database) {
    const QString port = qEnvironmentVariable("VERANTH_TEST_PG_PORT", QStringLiteral("5432"));
    return QStringLiteral("Driver={%1};Server=%2;Port=%3;Database=%4;UID=%5;PWD=%6;")
        .arg(driver(), qEnvironmentVariable("VERANTH_TEST_PG_SOCKET"), port, database,
             qEnvironmentVariable("VERANTH_TEST_PG_USER", QStringLiteral("postgres")), qEnvironmentVariable("VERANTH_TEST_PG_PASSWORD"));
}

// One database for the run, with Fees (100,000 rows) and Entries (1,000,000 rows), dropped at exit.
class BenchServer {
public:
    static BenchServer* get() {
        static BenchServer server;
        return server.ready_ ? &server : nullptr;
    }
    QString connect() const { return serverConnect(name_); }
    ~BenchServer() {
        if (!ready_) return;
        try {
            engine::odbc::Statement(admin()).execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
        } catch (...) {
        }
    }

private:
    BenchServer() {
        if (qEnvironmentVariable("VERANTH_TEST_PG_SOCKET").isEmpty() || driver().isEmpty()) return;
        name_ = QStringLiteral("vbench_%1").arg(QCoreApplication::applicationPid());
        try {
            engine::odbc::Statement(admin()).execute(QStringLiteral("CREATE DATABASE %1").arg(name_));
            auto link = engine::odbc::DriverConnection::open(connect(), {});
            const char* setup[] = {
                "CREATE TABLE Fees (FeeRef integer PRIMARY KEY, Client varchar(30), Amount double precision, FeeDate timestamp)",
                "INSERT INTO Fees SELECT g, 'Client ' || g, g * 1.25, timestamp '2004-01-01' + g * interval '1 minute' "
                "FROM generate_series(1, 100000) g",
                "CREATE TABLE Entries (EntryRef integer PRIMARY KEY, AccountRef integer, Amount double precision)",
                "INSERT INTO Entries SELECT g, g % 977, g * 0.5 FROM generate_series(1, 1000000) g",
                "ANALYZE",
            };
            for (const char* sql : setup) engine::odbc::Statement(link).execute(QLatin1String(sql));
            ready_ = true;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "odbc bench: no server database: %s\n", e.what());
        }
    }
    static std::shared_ptr<engine::odbc::DriverConnection> admin() {
        return engine::odbc::DriverConnection::open(serverConnect(QStringLiteral("postgres")), {});
    }
    QString name_;
    bool ready_ = false;
};

const QString kFees = QStringLiteral("SELECT FeeRef, Client, Amount, FeeDate FROM Fees");

void BM_SnapshotAgainstFetchLoop(benchmark::State& state) {
    BenchServer* server = BenchServer::get();
    if (!server) return state.SkipWithError("no PostgreSQL server (VERANTH_TEST_PG_SOCKET) or psqlodbc driver");
    engine::DBEngine engine;
    auto db = engine.defaultWorkspace()->openDatabase(QString(), true, true, QStringLiteral("ODBC;") + server->connect());
    auto link = engine::odbc::DriverConnection::open(server->connect(), {});
    double engineSeconds = 0, loopSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            engine::odbc::Statement s(link);
            s.execute(kFees);
            while (s.fetch())
                for (int c = 0; c < 4; ++c) benchmark::DoNotOptimize(s.value(c));
        }
        loopSeconds += secondsSince(start);

        start = Clock::now();
        auto rs = db->openRecordset(kFees, engine::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext())
            for (int c = 0; c < 4; ++c) benchmark::DoNotOptimize(rs->field(c)->value());
        rs->close();
        engineSeconds += secondsSince(start);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["loop_ms"] = loopSeconds * 1000.0 / n;
    state.counters["snapshot_ms"] = engineSeconds * 1000.0 / n;
    state.counters["ratio"] = loopSeconds > 0 ? engineSeconds / loopSeconds : 0;
}
BENCHMARK(BM_SnapshotAgainstFetchLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DynasetFirstRowOfAMillion(benchmark::State& state) {
    BenchServer* server = BenchServer::get();
    if (!server) return state.SkipWithError("no PostgreSQL server (VERANTH_TEST_PG_SOCKET) or psqlodbc driver");
    engine::DBEngine engine;
    // psqlodbc reads a whole result when a statement runs unless told to fetch through a
    // cursor; a dynaset reads its keys as they are needed only when the driver lets it.
    auto db = engine.defaultWorkspace()->openDatabase(QString(), true, false,
                                                      QStringLiteral("ODBC;") + server->connect() + QStringLiteral("UseDeclareFetch=1;Fetch=200;"));
    db->tableDefs();
    for (auto _ : state) {
        auto rs = db->openRecordset(QStringLiteral("Entries"), engine::RecordsetType::Dynaset);
        benchmark::DoNotOptimize(rs->field(0)->value());
        rs->close();
    }
}
BENCHMARK(BM_DynasetFirstRowOfAMillion)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
