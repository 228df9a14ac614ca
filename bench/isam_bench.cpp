/*
 * Times writing and reading a million generated rows through the engine's file drivers, each
 * beside a baseline run in the same iteration. The rows come from one lazily built list shared by
 * the driver fill and by every library loop, so both sides handle identical values. DBF and
 * workbook runs go through exportRows and importRows, steered by a Format record holding the
 * connect string, file name, row count and baseline loops. CSV runs execute SELECT INTO on a
 * native file built once by nativeSource and are compared with the sqlite3 shell run as a child
 * process, with processor time reported as well.
 */
#include "engine/conversions.h"
#include "engine/dbengine.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <freexl.h>
#include <shapefil.h>
#include <xlsxwriter.h>

#include <sys/resource.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>

// Export and import of a million rows through the file drivers, each timed in the same
// iteration against what a program would use without them: the SQLite shell's own CSV
// output and import for text, a plain loop over the shapefile library for DBF, the workbook
// libraries for .xlsx writing and .xls reading (no Debian library writes .xls or reads .xlsx:
// those report the driver's time alone). The time reported is the driver's; the counters
// give the other's time and the ratio driver / other.
using namespace veranth;

namespace {

using Clock = std::chrono::steady_clock;
// The row count for every format except .xls, whose Format record caps it lower.
constexpr int kRows = 1'000'000;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Processor time of this thread and of the finished child processes (the shell). On a machine
// shared with other work, the wall clocks of two runs made one after the other are stretched by
// different loads; their processor times are not, so the CSV figures report both.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    // Converts a timeval of seconds and microseconds to seconds. For example, 1 s and 250000 µs
    // give 1.25.
    const auto seconds = [](const timeval& v) { return static_cast<double>(v.tv_sec) + static_cast<double>(v.tv_usec) / 1e6; };
    // Sums this thread's processor time with the user and system time of child processes that have
    // finished and been waited for. For example, 2.5 s of thread time with a child's 1.2 s user
    // and 0.3 s system gives 4.0. Callers take the difference around a run.
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9 + seconds(children.ru_utime) + seconds(children.ru_stime);
}

// Loop time is 0 for formats without a baseline loop (.xls export, .xlsx import), and the ratio is
// then reported as 0 instead of dividing by zero.
void report(benchmark::State& state, double driverSeconds, double loopSeconds) {
    const auto n = static_cast<double>(state.iterations());
    state.counters["loop_ms"] = benchmark::Counter(loopSeconds * 1000.0 / n);
    state.counters["driver_ms"] = benchmark::Counter(driverSeconds * 1000.0 / n);
    state.counters["ratio"] = loopSeconds > 0 ? driverSeconds / loopSeconds : 0;
}

// Same averaging as report, over processor time. Used only by the CSV benchmarks, whose baseline
// is the shell process.
void reportCpu(benchmark::State& state, double driverCpu, double shellCpu) {
    const auto n = static_cast<double>(state.iterations());
    state.counters["loop_cpu_ms"] = benchmark::Counter(shellCpu * 1000.0 / n);
    state.counters["driver_cpu_ms"] = benchmark::Counter(driverCpu * 1000.0 / n);
    state.counters["cpu_ratio"] = shellCpu > 0 ? driverCpu / shellCpu : 0;
}

// One generated source row. amount is a Currency whose scaled integer the library loops divide by
// 10000, and stamp is the engine's date serial.
struct Row {
    std::int32_t id;
    QString name;
    engine::Currency amount;
    double stamp;
};

const std::vector<Row>& rows() {
    // Built on the first call only, since the static local is initialized once, then reused by
    // every fill and loop. For example, i = 3 gives "Client 3", Currency{37035} and
    // dateSerial(2004, 1, 1) + 3. The i % 3650 makes stamps cycle over 3650 days.
    static const std::vector<Row> all = [] {
        std::vector<Row> r;
        r.reserve(kRows);
        for (int i = 0; i < kRows; ++i)
            r.push_back({i, QStringLiteral("Client %1").arg(i), engine::Currency{static_cast<std::int64_t>(i) * 12345},
                         engine::dateSerial(2004, 1, 1) + i % 3650});
        return r;
    }();
    return all;
}

// Returns an open database holding an empty four-field table named name, with any earlier output
// removed first.
std::shared_ptr<engine::Database> freshTable(engine::DBEngine& e, const QString& target, bool isFolder, const QString& connect,
                                             const QString& name) {
    // Folder formats use a whole folder as the database, so it is emptied and recreated.
    // Single-file formats delete the file and make sure its parent folder exists.
    if (isFolder) {
        QDir(target).removeRecursively();
        QDir().mkpath(target);
    } else {
        QFile::remove(target);
        QDir().mkpath(QFileInfo(target).path());
    }
    auto db = e.openDatabase(target, 0, false, connect);
    auto t = db->createTableDef(name);
    t->fields().append(t->createField(QStringLiteral("ID"), engine::FieldType::Long));
    t->fields().append(t->createField(QStringLiteral("Name"), engine::FieldType::Text, 30));
    t->fields().append(t->createField(QStringLiteral("Amount"), engine::FieldType::Currency));
    t->fields().append(t->createField(QStringLiteral("Stamp"), engine::FieldType::Date));
    db->tableDefs().append(t);
    return db;
}

void fillTable(engine::Database& db, const QString& table, int count) {
    // Opened append-only. Field handles are fetched once, and count must not exceed kRows, since
    // rows() is indexed directly.
    auto rs = db.openRecordset(table, engine::RecordsetType::Dynaset, engine::rs_option::kAppendOnly);
    auto id = rs->field(0), name = rs->field(1), amount = rs->field(2), stamp = rs->field(3);
    for (int i = 0; i < count; ++i) {
        const Row& r = rows()[static_cast<size_t>(i)];
        rs->addNew();
        id->setValue(engine::Value::longValue(r.id));
        name->setValue(engine::Value(r.name));
        amount->setValue(engine::Value::currency(r.amount));
        stamp->setValue(engine::Value::date(r.stamp));
        rs->update();
    }
}

double exportThroughDriver(const QString& target, bool isFolder, const QString& connect, const QString& table, int count) {
    engine::DBEngine e;
    auto db = freshTable(e, target, isFolder, connect, table);
    const auto start = Clock::now();
    // The clock starts after the table is created, so it covers the fill and the close, and any
    // writing done on close is counted.
    fillTable(*db, table, count);
    db->close();
    return secondsSince(start);
}

// Opens the driver database and reads every field of every row forward-only. It returns the number
// of rows seen, which importRows checks against the expected count.
long long importThroughDriver(const QString& folder, const QString& connect, const QString& table) {
    engine::DBEngine e;
    auto db = e.openDatabase(folder, 0, true, connect);
    auto rs = db->openRecordset(table, engine::RecordsetType::ForwardOnly);
    std::vector<std::shared_ptr<engine::Field>> fields;
    for (int i = 0; i < rs->fields().count(); ++i) fields.push_back(rs->field(i));
    long long n = 0;
    for (; !rs->eof(); rs->moveNext(), ++n)
        for (const auto& f : fields) benchmark::DoNotOptimize(f->value());
    return n;
}

// The same table through the shapefile library's DBF calls, the plain loop a program using
// it would write: ID N(11), Name C(30), Amount N(20,4), Stamp D.
void writeDbfWithShapelib(const QString& path, int count) {
    // Uses the same four columns as the driver's table, each declared with a DBF width. Amount is
    // written as a double with four decimals, for example scaled 37035 as 3.7035. Names are
    // converted to Latin-1.
    DBFHandle dbf = DBFCreate(QFile::encodeName(path).constData());
    DBFAddField(dbf, "ID", FTInteger, 11, 0);
    DBFAddField(dbf, "Name", FTString, 30, 0);
    DBFAddField(dbf, "Amount", FTDouble, 20, 4);
    DBFAddNativeFieldType(dbf, "Stamp", 'D', 8, 0);
    for (int i = 0; i < count; ++i) {
        const Row& r = rows()[static_cast<size_t>(i)];
        DBFWriteIntegerAttribute(dbf, i, 0, r.id);
        DBFWriteStringAttribute(dbf, i, 1, r.name.toLatin1().constData());
        DBFWriteDoubleAttribute(dbf, i, 2, static_cast<double>(r.amount.scaled) / 10000.0);
        // The string call would store a date as "0": the field's eight digits go in directly.
        const engine::DateParts p = engine::splitDate(r.stamp);
        char date[9];
        // Nine bytes hold the eight digits and the terminating NUL. For example, 4 January 2004
        // becomes "20040104".
        std::snprintf(date, sizeof date, "%04d%02d%02d", p.year, p.month, p.day);
        DBFWriteAttributeDirectly(dbf, i, 3, date);
    }
    DBFClose(dbf);
}

long long readDbfWithShapelib(const QString& path) {
    DBFHandle dbf = DBFOpen(QFile::encodeName(path).constData(), "rb");
    const int count = DBFGetRecordCount(dbf);
    for (int i = 0; i < count; ++i) {
        benchmark::DoNotOptimize(DBFReadIntegerAttribute(dbf, i, 0));
        benchmark::DoNotOptimize(QString::fromLatin1(DBFReadStringAttribute(dbf, i, 1)));
        benchmark::DoNotOptimize(DBFReadDoubleAttribute(dbf, i, 2));
        const char* date = DBFReadStringAttribute(dbf, i, 3);
        // Rebuilds the date serial from the eight stored digits, so "20040104" gives
        // dateSerial(2004, 1, 4), the same work the driver does when reading a date.
        benchmark::DoNotOptimize(engine::dateSerial((date[0] - '0') * 1000 + (date[1] - '0') * 100 + (date[2] - '0') * 10 + (date[3] - '0'),
                                                    (date[4] - '0') * 10 + (date[5] - '0'), (date[6] - '0') * 10 + (date[7] - '0')));
    }
    DBFClose(dbf);
    // Returns the file's record count as the row total for importRows to check.
    return count;
}

// The SQLite shell's own CSV path, on the same native file: its time is the whole run of the
// shell given the commands, from start to exit.
double runShell(const QString& database, const QStringList& commands, double* cpu) {
    // The processor and wall clocks both start before the process is launched, so shell start-up
    // and exit are counted.
    QProcess shell;
    const double cpuStart = cpuSeconds();
    const auto start = Clock::now();
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), database});
    // Commands go to the shell's standard input one per line, with a trailing newline. Closing the
    // write channel gives end of input, so the shell exits after the last command.
    shell.write(commands.join(QLatin1Char('\n')).toUtf8() + '\n');
    shell.closeWriteChannel();
    // Waits with no time limit. Once the child is reaped, its processor time is included in
    // RUSAGE_CHILDREN for the difference below. A failure is only printed, and the elapsed time is
    // still returned.
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
        std::fprintf(stderr, "sqlite3 failed: %s\n", shell.readAllStandardError().constData());
    *cpu += cpuSeconds() - cpuStart;
    return secondsSince(start);
}

// A native file with the million rows, made once and not timed.
QString nativeSource(const QTemporaryDir& dir) {
    // The file lives in the caller's QTemporaryDir and is removed along with that folder.
    const QString file = dir.filePath(QStringLiteral("source.mdb"));
    engine::DBEngine e;
    auto db = e.createDatabase(file);
    auto t = db->createTableDef(QStringLiteral("Export"));
    t->fields().append(t->createField(QStringLiteral("ID"), engine::FieldType::Long));
    t->fields().append(t->createField(QStringLiteral("Name"), engine::FieldType::Text, 30));
    t->fields().append(t->createField(QStringLiteral("Amount"), engine::FieldType::Currency));
    t->fields().append(t->createField(QStringLiteral("Stamp"), engine::FieldType::Date));
    db->tableDefs().append(t);
    // The million inserts run inside one transaction, and the whole build happens before any
    // benchmark loop starts.
    e.beginTrans();
    fillTable(*db, QStringLiteral("Export"), kRows);
    e.commitTrans();
    db->close();
    return file;
}

// Export and import as the import and export windows run them: a statement on the native
// file that reads or writes the text table, against the shell's .output and .import.
void BM_CsvExport(benchmark::State& state) {
    QTemporaryDir dir;
    const QString source = nativeSource(dir);
    const QString driverFolder = dir.filePath(QStringLiteral("driver")), shellFile = dir.filePath(QStringLiteral("shell.csv"));
    double driverSeconds = 0, shellSeconds = 0, driverCpu = 0, shellCpu = 0;
    for (auto _ : state) {
        // The driver's folder and the shell's output file are cleared in every iteration, so
        // neither run appends to or overwrites the previous one.
        QDir(driverFolder).removeRecursively();
        QDir().mkpath(driverFolder);
        QFile::remove(shellFile);
        engine::DBEngine e;
        auto db = e.openDatabase(source);
        const double cpuStart = cpuSeconds();
        const auto start = Clock::now();
        // The bracketed prefix names the text driver and its folder as the target database, and
        // the statement creates the Export#csv table there from the native Export table. Closing
        // the database falls inside the timed span.
        db->execute(QStringLiteral("SELECT * INTO [Text;database=%1].[Export#csv] FROM Export").arg(driverFolder));
        db->close();
        const double d = secondsSince(start);
        driverCpu += cpuSeconds() - cpuStart;
        driverSeconds += d;
        state.SetIterationTime(d);
        // The shell writes CSV with a header row to its own file from the same native table. The
        // shell's time is its whole process run, measured by runShell.
        shellSeconds += runShell(source, {QStringLiteral(".headers on"), QStringLiteral(".mode csv"),
                                          QStringLiteral(".output %1").arg(shellFile), QStringLiteral("SELECT * FROM Export;")},
                                 &shellCpu);
    }
    report(state, driverSeconds, shellSeconds);
    reportCpu(state, driverCpu, shellCpu);
}

void BM_CsvImport(benchmark::State& state) {
    QTemporaryDir dir;
    const QString source = nativeSource(dir);
    const QString folder = dir.filePath(QStringLiteral("csv"));
    QDir().mkpath(folder);
    {
        engine::DBEngine e;
        auto db = e.openDatabase(source);
        db->execute(QStringLiteral("SELECT * INTO [Text;database=%1].[Export#csv] FROM Export").arg(folder));
    }
    const QString csv = QDir(folder).filePath(QStringLiteral("Export.csv"));
    double driverSeconds = 0, shellSeconds = 0, driverCpu = 0, shellCpu = 0;
    for (auto _ : state) {
        // A fresh native target and a fresh shell database in every iteration, so each import
        // creates its table from nothing.
        const QString target = dir.filePath(QStringLiteral("target.mdb")), shellTarget = dir.filePath(QStringLiteral("shell.db"));
        QFile::remove(target);
        QFile::remove(shellTarget);
        engine::DBEngine e;
        auto db = e.createDatabase(target);
        const double cpuStart = cpuSeconds();
        const auto start = Clock::now();
        db->execute(QStringLiteral("SELECT * INTO Imported FROM [Text;database=%1].[Export#csv]").arg(folder));
        // The count of rows the statement inserted, taken before close and checked against kRows
        // once the shell has run.
        const long long n = db->recordsAffected();
        db->close();
        const double d = secondsSince(start);
        driverCpu += cpuSeconds() - cpuStart;
        driverSeconds += d;
        state.SetIterationTime(d);
        shellSeconds += runShell(shellTarget, {QStringLiteral(".mode csv"), QStringLiteral(".import %1 Imported").arg(csv)}, &shellCpu);
        if (n != kRows) state.SkipWithError("a row went missing");
    }
    report(state, driverSeconds, shellSeconds);
    reportCpu(state, driverCpu, shellCpu);
}

// Writes the rows to a file of the given kind in a plain loop; returns nothing to compare
// against when no library writes that format.
using WriteLoop = void (*)(const QString&, int);
using ReadLoop = long long (*)(const QString&);

// The same cells through the workbook writer library, the way a program using it writes them.
void writeXlsxWithLibrary(const QString& path, int count) {
    // A header row at row 0 and data from row 1. Amount is written as scaled / 10000, and Stamp as
    // its serial number shown through a yyyy-mm-dd format.
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Export");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    const char* names[] = {"ID", "Name", "Amount", "Stamp"};
    for (lxw_col_t c = 0; c < 4; ++c) worksheet_write_string(sheet, 0, c, names[c], nullptr);
    for (int i = 0; i < count; ++i) {
        const Row& r = rows()[static_cast<size_t>(i)];
        const auto row = static_cast<lxw_row_t>(i + 1);
        worksheet_write_number(sheet, row, 0, r.id, nullptr);
        worksheet_write_string(sheet, row, 1, r.name.toUtf8().constData(), nullptr);
        worksheet_write_number(sheet, row, 2, static_cast<double>(r.amount.scaled) / 10000.0, nullptr);
        worksheet_write_number(sheet, row, 3, r.stamp, date);
    }
    workbook_close(book);
}

// Every cell of the first sheet through the .xls reader library.
long long readXlsWithLibrary(const QString& path) {
    // Every cell is read as text or as a number, depending on its type. Row 0, the header, is
    // skipped.
    const void* handle = nullptr;
    // A file that fails to open returns 0 rows, which importRows then reports as missing rows.
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK) return 0;
    freexl_select_active_worksheet(handle, 0);
    unsigned int rowCount = 0;
    unsigned short columns = 0;
    freexl_worksheet_dimensions(handle, &rowCount, &columns);
    for (unsigned int r = 1; r < rowCount; ++r)
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            freexl_get_cell_value(handle, r, c, &cell);
            if (cell.type == FREEXL_CELL_TEXT || cell.type == FREEXL_CELL_SST_TEXT) benchmark::DoNotOptimize(QString::fromUtf8(cell.value.text_value));
            else benchmark::DoNotOptimize(cell.value.double_value);
        }
    freexl_close(handle);
    // Returns the data rows without the header. For example, 65536 sheet rows give 65535, kXls's
    // row count.
    return rowCount > 0 ? rowCount - 1 : 0;
}

// Describes one format for exportRows and importRows. A null loop means there is no library
// baseline in that direction, and rows is the number written and expected back.
struct Format {
    const char* connect;
    const char* table;
    const char* file;  // in the folder, or the workbook itself
    bool isFolder;
    int rows;
    WriteLoop writeLoop;
    ReadLoop readLoop;
};

// A .xls sheet holds 65,536 rows, the header row among them.
const Format kDbf{"dBase IV;", "Export", "Export.dbf", true, kRows, writeDbfWithShapelib, readDbfWithShapelib};
// Both workbook formats share the connect string. They differ in file name, row count and which
// direction has a library baseline.
const Format kXls{"Excel 5.0;", "Export", "book.xls", false, 65535, nullptr, readXlsWithLibrary};
const Format kXlsx{"Excel 5.0;", "Export", "book.xlsx", false, kRows, writeXlsxWithLibrary, nullptr};

// Folder formats get the side's folder itself, and workbook formats get the file inside it. For
// example, kDbf gives <tmp>/driver, and kXls gives <tmp>/driver/book.xls.
QString databaseOf(const QTemporaryDir& dir, const char* side, const Format& format) {
    const QString folder = dir.filePath(QString::fromLatin1(side));
    return format.isFolder ? folder : folder + QLatin1Char('/') + QString::fromLatin1(format.file);
}

void exportRows(benchmark::State& state, const Format& format) {
    QTemporaryDir dir;
    const QString target = databaseOf(dir, "driver", format);
    const QString loopFile = dir.filePath(QStringLiteral("loop/") + QString::fromLatin1(format.file));
    QDir().mkpath(dir.filePath(QStringLiteral("loop")));
    // Builds the shared rows before the loop, so their generation is not part of the first timed
    // iteration.
    rows();
    double driverSeconds = 0, loopSeconds = 0;
    for (auto _ : state) {
        const double d = exportThroughDriver(target, format.isFolder, QString::fromLatin1(format.connect), QString::fromLatin1(format.table),
                                             format.rows);
        driverSeconds += d;
        state.SetIterationTime(d);
        // The library loop runs after the driver and writes to its own file in loop/. Without one,
        // loopSeconds stays 0.
        if (format.writeLoop) {
            const auto start = Clock::now();
            format.writeLoop(loopFile, format.rows);
            loopSeconds += secondsSince(start);
        }
    }
    report(state, driverSeconds, loopSeconds);
}

void importRows(benchmark::State& state, const Format& format) {
    QTemporaryDir dir;
    const QString source = databaseOf(dir, "driver", format);
    // The driver writes the source once, untimed, so every iteration reads the same file.
    exportThroughDriver(source, format.isFolder, QString::fromLatin1(format.connect), QString::fromLatin1(format.table), format.rows);
    // The library needs the data file itself: Export.dbf inside the folder for dBase, or the
    // workbook path for single-file formats.
    const QString file = format.isFolder ? QDir(source).filePath(QString::fromLatin1(format.file)) : source;
    double driverSeconds = 0, loopSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const long long n = importThroughDriver(source, QString::fromLatin1(format.connect), QString::fromLatin1(format.table));
        const double d = secondsSince(start);
        driverSeconds += d;
        state.SetIterationTime(d);
        // m starts at the expected count, so a format with no read loop passes the check on the
        // driver's count alone.
        long long m = format.rows;
        if (format.readLoop) {
            start = Clock::now();
            m = format.readLoop(file);
            loopSeconds += secondsSince(start);
        }
        if (n != format.rows || m != format.rows) state.SkipWithError("a row went missing");
    }
    report(state, driverSeconds, loopSeconds);
}

void BM_DbfExport(benchmark::State& state) { exportRows(state, kDbf); }
void BM_DbfImport(benchmark::State& state) { importRows(state, kDbf); }
void BM_XlsExport(benchmark::State& state) { exportRows(state, kXls); }
void BM_XlsImport(benchmark::State& state) { importRows(state, kXls); }
void BM_XlsxExport(benchmark::State& state) { exportRows(state, kXlsx); }
void BM_XlsxImport(benchmark::State& state) { importRows(state, kXlsx); }

// Benchmarks run in registration order, DBF, CSV, XLS then XLSX. Two fixed iterations each keep
// the per-iteration averages over exactly two runs.
BENCHMARK(BM_DbfExport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DbfImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CsvExport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CsvImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_XlsExport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_XlsImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_XlsxExport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_XlsxImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

// Supplies main, which parses the benchmark flags and runs every registered benchmark.
BENCHMARK_MAIN();
