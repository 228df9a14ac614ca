/*
 * Creates, compacts and repairs native database files as whole files, through connections opened
 * straight on the file rather than through an open database object. Compacting writes a copy with
 * VACUUM INTO, checks its integrity and each table's row count against the source, and only then
 * renames it over the source when compacting in place; any failure removes the copy and leaves the
 * source as it was. Repair runs the integrity check and, when it finds problems, rebuilds a new
 * file table by table from whatever rows can still be read, replays the indexes, keeps the old
 * file as NAME.bak and renames the rebuilt file over it. Both refuse a file this process holds
 * open.
 */
#include "engine/native/maintenance.h"

#include "engine/errors.h"
#include "engine/native/catalog.h"
#include "engine/native/file_names.h"
#include "engine/native/sqlite_db.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>

namespace veranth::engine::native {

namespace {

// The backslash escape makes the underscore literal: in LIKE a bare '_' matches any one character,
// so without it a user table named like "sqliteX..." would be skipped as well.
QStringList tableNames(Connection& c) {
    QStringList names;
    Statement s = c.prepare(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    while (s.step()) names << s.text(0);
    return names;
}

// count(*) always yields exactly one row, so a single step is enough.
std::int64_t rowCount(Connection& c, const QString& table) {
    Statement s = c.prepare(QStringLiteral("SELECT count(*) FROM %1").arg(quoteName(table)));
    s.step();
    return s.int64(0);
}

// integrity_check returns a single "ok" row when nothing is wrong, else one row per problem; the
// non-"ok" rows are joined with "; ", so an empty result means the file passed.
QString integrityProblems(Connection& c) {
    Statement s = c.prepare(QStringLiteral("PRAGMA integrity_check"));
    QStringList problems;
    while (s.step())
        if (s.text(0) != QLatin1String("ok")) problems << s.text(0);
    return problems.join(QStringLiteral("; "));
}

// Replaces `target` by `replacement` in one step (rename over it on the same file system).
void replaceFile(const QString& replacement, const QString& target) {
    // On POSIX, rename replaces an existing target in one step when both are on the same file
    // system; any nonzero result, such as a target on another device, is reported as file in use.
    if (std::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(target).constData()) != 0)
        throw EngineError(err::kFileInUse, target);
}

QString withExtensionIfMissing(const QString& name) { return newDatabaseFile(name); }

// Whether this process holds the file open, through any connection: a database of any engine,
// a file attached to another one's connection, a driver's own. A file replaced under an open
// connection leaves that connection on a file that is gone, where every write fails.
bool openInThisProcess(const QString& path) {
    // Files are compared by device and inode, not by path, so a link or another spelling of the
    // same path still counts; a path that cannot be stat'ed counts as not open.
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0) return false;
    // Each entry of /proc/self/fd links to a descriptor this process holds, and stat follows the
    // link to the file itself; where /proc cannot be opened the check reports not open.
    DIR* descriptors = ::opendir("/proc/self/fd");
    if (!descriptors) return false;
    bool open = false;
    while (const dirent* entry = ::readdir(descriptors)) {
        struct stat held {};
        const QByteArray link = QByteArrayLiteral("/proc/self/fd/") + entry->d_name;
        // The "." and ".." entries are skipped; the descriptor opendir itself holds is a directory
        // and cannot match a database file's inode.
        if (entry->d_name[0] != '.' && ::stat(link.constData(), &held) == 0 && held.st_dev == file.st_dev && held.st_ino == file.st_ino) {
            open = true;
            break;
        }
    }
    ::closedir(descriptors);
    return open;
}

void requireNotOpenHere(const QString& path) {
    if (openInThisProcess(path)) throw EngineError(err::kFileInUse, path);
}

}  // namespace

// Refuses an existing file instead of overwriting it; the catalog is written through a connection
// that closes when it goes out of scope at return.
QString createDatabaseFile(const QString& name) {
    const QString path = newDatabaseFile(name);
    if (QFileInfo::exists(path)) throw EngineError(err::kDatabaseExists, path);
    auto connection = Connection::open(path, false, true);
    catalog::create(*connection);
    return path;
}

void compactDatabaseFile(const QString& source, const QString& destination) {
    const QString sourcePath = resolveDatabaseFile(source);
    if (sourcePath.isEmpty()) throw EngineError(err::kFileNotFound, source);
    requireNativeFile(sourcePath, sourcePath);
    requireNotOpenHere(sourcePath);
    // An empty destination means compact in place.
    const QString destinationPath = withExtensionIfMissing(destination.isEmpty() ? source : destination);
    // Compared as absolute paths, so "db.x" and "./db.x" count as the same file and compact in
    // place.
    const bool inPlace = QFileInfo(destinationPath).absoluteFilePath() == QFileInfo(sourcePath).absoluteFilePath();
    if (!inPlace && QFileInfo::exists(destinationPath)) throw EngineError(err::kDatabaseExists, destinationPath);
    // In place, the copy goes to SOURCE.compacting beside the source and replaces it only after
    // every check below has passed.
    const QString target = inPlace ? sourcePath + QStringLiteral(".compacting") : destinationPath;
    if (inPlace) QFile::remove(target);  // left by a run that stopped half-way

    auto from = Connection::open(sourcePath, true, false);
    try {
        // VACUUM INTO writes a defragmented copy of the whole database to the bound path and
        // leaves the source untouched; it fails if the target already holds data, which is why a
        // leftover .compacting file is removed first.
        Statement vacuum = from->prepare(QStringLiteral("VACUUM INTO ?"));
        vacuum.bindText(1, target);
        vacuum.step();
        // The copy must hold every row of the original before anything is replaced.
        auto copy = Connection::open(target, true, false);
        if (const QString problems = integrityProblems(*copy); !problems.isEmpty())
            throw EngineError(err::kDamagedDatabase, target, QStringLiteral("The compacted copy failed its check: ") + problems);
        // Every table must keep exactly its row count: a table with 1200 rows in the source and
        // 1199 in the copy stops the compaction with kDamagedDatabase naming that table.
        for (const QString& table : tableNames(*from))
            if (rowCount(*from, table) != rowCount(*copy, table))
                throw EngineError(err::kDamagedDatabase, target,
                                  QStringLiteral("The compacted copy lost rows of '%1'; the original is unchanged.").arg(table));
    } catch (...) {
        // Any failure, the checks' included, removes the copy, so only the untouched source
        // remains and no half-written destination is left behind.
        QFile::remove(target);
        throw;
    }
    // The copy's connection closed at the end of the try block; the source's is closed here, so
    // neither still holds the file that the rename replaces.
    from.reset();
    if (inPlace) replaceFile(target, sourcePath);
}

// A file that opens but fails its check yields the problem list; a failure while the check runs
// after a successful open is treated as the problem list too, while a failure to open at all means
// repair gives up. A clean file returns a report with wasDamaged false and nothing changed.
RepairReport repairDatabaseFile(const QString& name) {
    const QString path = resolveDatabaseFile(name);
    if (path.isEmpty()) throw EngineError(err::kFileNotFound, name);
    requireNativeFile(path, path);
    requireNotOpenHere(path);
    RepairReport report;
    std::unique_ptr<Connection> damaged;
    QString problems;
    try {
        damaged = Connection::open(path, true, false);
        problems = integrityProblems(*damaged);
    } catch (const EngineError& e) {
        if (!damaged)
            throw EngineError(err::kDamagedDatabase, path,
                              QStringLiteral("Its first page cannot be read, so it cannot be rebuilt: ") + e.description());
        problems = e.description();
    }
    if (problems.isEmpty()) return report;
    report.wasDamaged = true;

    // The rebuild goes to PATH.rebuilding, removed first in case an earlier run stopped half-way;
    // the original stays untouched until the rebuilt file has passed its own check.
    const QString rebuilt = path + QStringLiteral(".rebuilding");
    QFile::remove(rebuilt);
    {
        auto target = Connection::open(rebuilt, false, true);
        QStringList indexSql;
        // Objects with no sql, the automatic indexes of UNIQUE and PRIMARY KEY constraints, are
        // skipped because replaying CREATE TABLE makes them again; every non-table object is
        // replayed only after all rows are in.
        Statement objects = damaged->prepare(
            QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
        std::vector<std::pair<QString, QString>> tables;
        while (objects.step()) {
            if (objects.text(0) == QLatin1String("table")) tables.emplace_back(objects.text(1), objects.text(2));
            else indexSql << objects.text(2);
        }
        // One transaction for the whole rebuild, so the rows are written in a single commit rather
        // than one per insert.
        target->exec(QStringLiteral("BEGIN"));
        for (const auto& entry : tables) {
            // Plain names, not structured bindings: the row copier below captures them.
            const QString& table = entry.first;
            target->exec(entry.second);
            std::int64_t copied = 0;
            // The highest rowid the forward pass copied; starting at the smallest int64 means that
            // if the forward pass fails on its first row, the backward pass reads every row.
            std::int64_t lastGood = std::numeric_limits<std::int64_t>::min();
            // Inserts each read row into the same table of the rebuilt file under its own rowid,
            // with column names taken from the result; copied grows by changes(), so a row already
            // present is ignored and not counted.
            auto copyRows = [&](const QString& select, bool tail) {
                Statement read = damaged->prepare(select);
                if (tail) read.bindInt64(1, lastGood);
                const int columns = read.columnCount() - 1;  // the first one is the rowid
                // The rowid is kept, so a row met by both passes is written once.
                QStringList names{QStringLiteral("rowid")}, marks{QStringLiteral("?")};
                for (int i = 1; i <= columns; ++i) {
                    names << quoteName(read.columnName(i));
                    marks << QStringLiteral("?");
                }
                Statement insert = target->prepare(QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
                                                       .arg(quoteName(table), names.join(QStringLiteral(", ")),
                                                            marks.join(QStringLiteral(", "))));
                while (read.step()) {
                    insert.reset();
                    // dynamicValue carries each value as stored, so its SQLite type is kept.
                    for (int i = 0; i <= columns; ++i) insert.bind(i + 1, read.dynamicValue(i));
                    insert.step();
                    copied += target->changes();
                    if (!tail) lastGood = std::max(lastGood, read.int64(0));
                }
            };
            // Two passes: forward by rowid until a read fails, then backward from the highest
            // rowid down to just above the last good one, so rows on both sides of a damaged page
            // can come back. If reading fails after rowid 399, the forward pass has copied up to
            // 399 and the backward pass reads from the top down to 400.
            try {
                copyRows(QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(quoteName(table)), false);
            } catch (const EngineError&) {
                // The number in the message counts rows copied so far, not rowids.
                report.lost << QStringLiteral("%1: rows after the %2th could not be read in order").arg(table).arg(copied);
                try {
                    copyRows(QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid > ? ORDER BY rowid DESC").arg(quoteName(table)), true);
                } catch (const EngineError&) {
                    report.lost << QStringLiteral("%1: some rows at the end could not be read").arg(table);
                }
            }
            report.rowsRecovered += copied;
            report.tablesRecovered << QStringLiteral("%1 (%2 rows)").arg(table).arg(copied);
        }
        // Creating an index can fail, for instance a UNIQUE one whose recovered rows now hold
        // duplicates; each failure goes into the report and the rebuild goes on without that
        // index.
        for (const QString& sql : indexSql) {
            try {
                target->exec(sql);
            } catch (const EngineError& e) {
                report.lost << QStringLiteral("index not rebuilt (%1): %2").arg(e.description(), sql);
            }
        }
        target->exec(QStringLiteral("COMMIT"));
        // A rebuilt file that still fails the check stops the repair before the original is
        // touched.
        if (const QString left = integrityProblems(*target); !left.isEmpty())
            throw EngineError(err::kDamagedDatabase, path, QStringLiteral("The rebuilt copy is still damaged: ") + left);
    }
    // The damaged file's connection is closed before that file is copied and replaced.
    damaged.reset();
    const QString backup = path + QStringLiteral(".bak");
    // QFile::copy does not overwrite, so an older PATH.bak is removed first; the original is kept
    // there before the rebuilt file is renamed over it.
    QFile::remove(backup);
    if (!QFile::copy(path, backup)) throw EngineError(err::kFileInUse, backup);
    replaceFile(rebuilt, path);
    return report;
}

}  // namespace veranth::engine::native
