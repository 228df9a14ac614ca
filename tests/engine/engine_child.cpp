// A second process for the engine's tests, doing what another workstation or a crashing program
// does to the files:
//   hold-read FILE SECONDS      holds a read transaction on FILE (prints "holding" once it has it)
//   commit-three DIR STOP       changes a.mdb, b.mdb and c.mdb of DIR in one transaction and
//                               commits; with STOP > 0 the process dies just before the STOP-th
//                               write, sync, truncation or removal of a file during the commit,
//                               otherwise it prints how many there were
//   create-table FILE NAME      makes a table NAME (and a query NAME_q) in FILE through the engine
#include "engine/dbengine.h"
#include "engine/errors.h"
#include "engine/querydef.h"
#include "engine/workspace.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

// ---- A file system that dies on cue ------------------------------------------------------------

sqlite3_vfs* realVfs = nullptr;
// Forwards to the default file system of the SQLite library and is registered as the new default,
// so files the engine opens from then on go through it.
sqlite3_vfs dyingVfs;
// stopAt is the event number at which the process dies; events counts writes, truncations, syncs
// and deletions made while armed is true.
int stopAt = 0;     // 0: never
bool armed = false;
int events = 0;

// Counts only while armed, so opening and the updates before the commit are not counted. At event
// stopAt it calls _exit(3), which skips destructors, exit handlers and flushing of stdio, so the
// files stay as a killed process leaves them. With stopAt 5 the fifth event's real call never
// happens.
void event() {
    if (!armed) return;
    if (++events == stopAt) _exit(3);  // no clean-up of any kind, as when the process is killed
}

// SQLite gives each open file szOsFile bytes; this header comes first and the real file system's
// own object lies right after it, reached through real.
struct DyingFile {
    sqlite3_file base;
    sqlite3_file* real;
};

// Casting back is valid because base is the first member of DyingFile.
sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<DyingFile*>(f)->real; }

int fileClose(sqlite3_file* f) {
    // Forwards only if the real open set methods, which a failed open does not.
    const int rc = realOf(f)->pMethods ? realOf(f)->pMethods->xClose(realOf(f)) : SQLITE_OK;
    return rc;
}
int fileRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return realOf(f)->pMethods->xRead(realOf(f), buffer, amount, offset);
}
int fileWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    // Counted before the real write, so dying at event n means the nth write never reached the
    // file.
    event();
    return realOf(f)->pMethods->xWrite(realOf(f), buffer, amount, offset);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) {
    event();
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int fileSync(sqlite3_file* f, int flags) {
    event();
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
int fileLock(sqlite3_file* f, int lock) { return realOf(f)->pMethods->xLock(realOf(f), lock); }
int fileUnlock(sqlite3_file* f, int lock) { return realOf(f)->pMethods->xUnlock(realOf(f), lock); }
int fileCheckReserved(sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); }
int fileControl(sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); }
int fileSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int fileDeviceCharacteristics(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }

// Version 1: no shared memory or memory mapping, which the rollback journal never needs.
const sqlite3_io_methods dyingMethods = {1,         fileClose,   fileRead,       fileWrite,         fileTruncate,
                                         fileSync,  fileSize,    fileLock,       fileUnlock,        fileCheckReserved,
                                         fileControl, fileSectorSize, fileDeviceCharacteristics,
                                         nullptr,   nullptr,     nullptr,        nullptr,           nullptr,
                                         nullptr};

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<DyingFile*>(f);
    // The real file object is placed just past the header, inside the same block.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    const int rc = realVfs->xOpen(realVfs, name, file->real, flags, outFlags);
    // Methods are given only when the real open succeeded, so SQLite does not close a file that
    // never opened.
    file->base.pMethods = file->real->pMethods ? &dyingMethods : nullptr;
    return rc;
}
int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) {
    // Removing a file, such as a journal, also counts as an event.
    event();
    return realVfs->xDelete(realVfs, name, syncDir);
}
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return realVfs->xAccess(realVfs, name, flags, out); }
int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return realVfs->xFullPathname(realVfs, name, size, out);
}
int vfsRandomness(sqlite3_vfs*, int size, char* out) { return realVfs->xRandomness(realVfs, size, out); }
int vfsSleep(sqlite3_vfs*, int micro) { return realVfs->xSleep(realVfs, micro); }
int vfsCurrentTime(sqlite3_vfs*, double* out) { return realVfs->xCurrentTime(realVfs, out); }
int vfsLastError(sqlite3_vfs*, int size, char* out) { return realVfs->xGetLastError(realVfs, size, out); }

void installDyingVfs() {
    realVfs = sqlite3_vfs_find(nullptr);
    std::memset(&dyingVfs, 0, sizeof dyingVfs);
    // Version 1 needs only the entries set below; the rest stay zero from the memset.
    dyingVfs.iVersion = 1;
    // Room for the header plus the real file object that follows it.
    dyingVfs.szOsFile = static_cast<int>(sizeof(DyingFile)) + realVfs->szOsFile;
    dyingVfs.mxPathname = realVfs->mxPathname;
    dyingVfs.zName = "veranth_dying";
    dyingVfs.xOpen = vfsOpen;
    dyingVfs.xDelete = vfsDelete;
    dyingVfs.xAccess = vfsAccess;
    dyingVfs.xFullPathname = vfsFullPathname;
    dyingVfs.xRandomness = vfsRandomness;
    dyingVfs.xSleep = vfsSleep;
    dyingVfs.xCurrentTime = vfsCurrentTime;
    dyingVfs.xGetLastError = vfsLastError;
    // The second argument makes this the default file system; it must run before the engine opens
    // any file.
    sqlite3_vfs_register(&dyingVfs, 1);
}

// ---- The modes -----------------------------------------------------------------------------------

int holdRead(const char* path, int seconds) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 2;
    // BEGIN alone takes no lock in SQLite; the SELECT takes the shared lock that the transaction
    // then holds until COMMIT. Returns 2 if either step fails.
    if (sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
    // Printed and flushed only once the lock is held, so the parent knows when to go on.
    std::printf("holding\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

int commitThree(const QString& dir, int stop) {
    installDyingVfs();
    stopAt = stop;
    using namespace veranth::engine;
    DBEngine engine;
    auto ws = engine.defaultWorkspace();
    std::vector<std::shared_ptr<Database>> files;
    for (const char* name : {"a.mdb", "b.mdb", "c.mdb"}) files.push_back(ws->openDatabase(dir + QLatin1Char('/') + QLatin1String(name)));
    ws->beginTrans();
    for (auto& db : files) db->execute(QStringLiteral("UPDATE T SET V = 2"));
    // Armed only around commitTrans, so the events are exactly the commit's. With STOP 0 the count
    // never matches, because events starts at 1, and the total printed tells the parent how many
    // points to try.
    armed = true;
    ws->commitTrans();
    armed = false;
    std::printf("%d\n", events);
    return 0;
}

int createTable(const QString& path, const QString& name) {
    using namespace veranth::engine;
    DBEngine engine;
    auto db = engine.openDatabase(path);
    // Made by a second process, while a test's own process may have the same file open.
    db->execute(QStringLiteral("CREATE TABLE %1 (X LONG)").arg(name));
    db->createQueryDef(name + QStringLiteral("_q"), QStringLiteral("SELECT X FROM %1").arg(name));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // With no arguments the mode is empty and falls through to the usage message.
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    try {
        // Each mode needs exactly three arguments after its name; atoi gives 0 for a non-number.
        if (mode == QLatin1String("hold-read") && argc == 4) return holdRead(argv[2], std::atoi(argv[3]));
        if (mode == QLatin1String("commit-three") && argc == 4) return commitThree(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
        if (mode == QLatin1String("create-table") && argc == 4)
            return createTable(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    } catch (const veranth::engine::EngineError& e) {
        std::fprintf(stderr, "Error %d: %s\n", e.number(), e.description().toUtf8().constData());
        return 1;
    }
    std::fprintf(stderr, "usage: engine_child hold-read FILE SECONDS | commit-three DIR STOP | create-table FILE NAME\n");
    return 2;
}
