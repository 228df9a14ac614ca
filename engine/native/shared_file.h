#pragma once

#include "engine/errors.h"
#include "engine/native/kind_bridge.h"
#include "engine/native/sqlite_db.h"

#include <QHash>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace veranth::engine::native {

// Something reading a statement lazily that must not see later writes (a snapshot, a
// forward-only set). Before any write on the file it reads the rest of its rows.
class StaticReader {
public:
    virtual ~StaticReader() = default;
    virtual void readRest() = 0;
};

// Work on the file done away from the UI thread, on a connection of its own, that a write
// through the file's connection must stop first: it would hold the write up, or miss it.
class WriteWatcher {
public:
    virtual ~WriteWatcher() = default;
    virtual void writeStarting() = 0;
};

// One SQLite handle serving several native files, each attached to it under a schema of its own.
// A transaction on the handle is one SQLite transaction over every file it writes, which SQLite
// commits to all of them or to none (the rollback journals name one super-journal, whose removal
// is the single moment of commit): a repair that writes three files commits three or none, a
// lock on one of them or a kill at any moment included.
class FileGroup {
public:
    // A group whose handle has the file as its main schema; its directory holds the
    // super-journal of every commit over several files.
    explicit FileGroup(std::unique_ptr<Connection> root);
    ~FileGroup();
    FileGroup(const FileGroup&) = delete;
    FileGroup& operator=(const FileGroup&) = delete;

    Connection& root() { return *root_; }

    // A file of the group by its canonical path: attached under a new schema, or the schema it
    // has already. Each call is one use, ended by release(). Throws when the file cannot be
    // opened (3024, 3049, ...) or the handle has no room left.
    std::unique_ptr<Connection> use(const QString& canonicalPath);
    // The main file's first use, by the object that opened the group.
    std::unique_ptr<Connection> useRoot();
    void release(const QString& schema);
    // Whether the file can join: a handle takes only so many files, and never its main file a
    // second time (SQLite cannot commit a file reached under two schemas of one handle).
    bool canUse(const QString& canonicalPath) const;

    // Called before every write through the handle: static readers take their rows first,
    // watchers stop.
    void beforeWrite();
    void addReader(StaticReader* reader) { readers_[reader] = reader; }
    void removeReader(StaticReader* reader) { readers_.erase(reader); }
    void addWatcher(WriteWatcher* watcher) { watchers_[watcher] = watcher; }
    void removeWatcher(WriteWatcher* watcher) { watchers_.erase(watcher); }

    // Nested transaction levels, as SQLite savepoints. Ending the outermost level commits every
    // file the transaction wrote at once; a commit that cannot be made (a file locked by another
    // process past the busy timeout, a file gone or made read-only) rolls all of them back and
    // names the file.
    int level() const { return level_; }
    // The files on disk the open transaction has written.
    QStringList changedFiles() const;
    void beginLevel();
    void commitLevel();
    void rollbackLevel();

    // One change made as a unit (a statement, a change of design) inside whatever transaction is
    // open: a savepoint, or the transaction itself when none is open, committed the same way.
    void beginChange() { openSavepoint(); }
    void endChange() { releaseSavepoint(); }
    void undoChange() { rollbackSavepoint(); }

    // Virtual tables of other kinds live in the handle's temp schema: their names are numbered
    // across the handle.
    int nextBridgeNumber() { return ++bridges_; }

    // Counts the rollbacks on the handle: a rolled-back change may have held a change of design
    // of any of its files.
    int rollbacks() const { return rollbacks_; }

private:
    struct Member {
        QString path;
        QString schema;
        int uses = 0;
        std::uint64_t device = 0, inode = 0;  // which file the path named when it joined
        bool onDisk = false;                  // not a database in memory
        bool replaced = false;                // its path names another file now
        bool writable = false;                // when it joined: one made read-only since is not written
    };
    Member* memberOf(const QString& canonicalPath);
    std::unique_ptr<Connection> viewOf(Member& member);
    void detachUnused();
    void openSavepoint();
    void releaseSavepoint();
    void rollbackSavepoint();
    void commit();
    // The files the open transaction has written, as the members they are.
    std::vector<const Member*> writtenFiles() const;
    // Refuses the commit, before anything is written, when a written file is gone, replaced or
    // read-only.
    void checkBeforeCommit(const std::vector<const Member*>& written) const;
    [[noreturn]] void failedCommit(const EngineError& error, const std::vector<const Member*>& written);

    std::unique_ptr<Connection> root_;
    std::vector<Member> members_;
    int attachedCount_ = 0;
    int nextSchema_ = 0;
    int bridges_ = 0;
    int level_ = 0;
    int savepoints_ = 0;  // open on the handle; the first is the SQLite transaction
    int rollbacks_ = 0;
    std::map<StaticReader*, StaticReader*> readers_;
    std::map<WriteWatcher*, WriteWatcher*> watchers_;
};

// One open native file, shared by every Database object of the process on that file, so a
// data control and a utility on the same file never wait for each other.
class SharedFile {
public:
    // A file with a handle of its own (a read-only file, a private database in memory).
    explicit SharedFile(std::unique_ptr<Connection> connection);
    // A file reached through a group's handle.
    SharedFile(std::shared_ptr<FileGroup> group, std::unique_ptr<Connection> view);
    ~SharedFile();
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;

    Connection& connection() { return *view_; }
    const QString& path() const { return view_->path(); }
    // The file's schema on the handle: every table of the file is named with it.
    const QString& schema() const { return view_->schema(); }
    FileGroup& group() { return *group_; }
    const std::shared_ptr<FileGroup>& sharedGroup() const { return group_; }

    // Called before every write: static readers take their rows first, watchers stop.
    void beforeWrite() { group_->beforeWrite(); }
    void addReader(StaticReader* reader) { group_->addReader(reader); }
    void removeReader(StaticReader* reader) { group_->removeReader(reader); }
    void addWatcher(WriteWatcher* watcher) { group_->addWatcher(watcher); }
    void removeWatcher(WriteWatcher* watcher) { group_->removeWatcher(watcher); }

    // Nested transaction levels of the handle this file is reached through.
    int level() const { return group_->level(); }
    void beginLevel() { group_->beginLevel(); }
    void commitLevel() { group_->commitLevel(); }
    void rollbackLevel() { group_->rollbackLevel(); }

    // The schema under which another native file is reached on this file's handle, so its
    // tables can be read and written in the same statements and transactions. The file stays
    // reachable while this one is open.
    QString attach(const QString& canonicalPath);

    // Another kind of database this connection reaches through virtual tables, opened by `open`
    // the first time `key` is asked for and kept while the file is open.
    BridgedDatabase& bridge(const QString& key, const std::function<std::shared_ptr<Database>()>& open);
    BridgedDatabase* bridgeOfSchema(const QString& schema);

    // Bumped by every schema change made through the engine, so catalogs reload.
    int schemaGeneration() const { return generation_ + group_->rollbacks(); }
    void schemaChanged() { ++generation_; }
    // Whether another process (another workstation, the command-line companion) changed the
    // file's design since its catalog was read here; if so the generation is bumped, so every
    // catalog of the file reloads. Without `certain` it looks only at what SQLite has already
    // noticed of other processes' commits, which costs no reading of the file.
    bool noticeOtherChanges(bool certain);
    // The design just read is the one this process knows.
    void catalogRead();

private:
    struct DesignVersion {
        std::int64_t schema = 0;    // SQLite's schema cookie: tables, columns, indexes
        QString catalog;            // the engine's own count of catalog changes: queries, properties
        bool operator==(const DesignVersion&) const = default;
    };
    DesignVersion designVersion();
    unsigned dataVersion();

    std::shared_ptr<FileGroup> group_;
    std::unique_ptr<Connection> view_;
    bool member_ = false;  // the view is a use of the group, released with the file
    int generation_ = 0;
    std::optional<DesignVersion> known_;
    unsigned knownData_ = 0;
    QHash<QString, QString> attached_;  // canonical path -> schema, each a use of the group
    std::map<QString, std::unique_ptr<BridgedDatabase>> bridges_;
};

// The files open in one engine, by canonical path. Files opened for writing share one handle,
// so a transaction over several of them commits as one.
class FileRegistry {
public:
    // The shared file for the path, opening it when no Database has it open. A file
    // opened read-only first is reopened for writing when a writer asks for it.
    std::shared_ptr<SharedFile> open(const QString& canonicalPath, bool readOnly);
    bool isOpen(const QString& canonicalPath) const;

private:
    std::shared_ptr<SharedFile> openWritable(const QString& canonicalPath);

    QHash<QString, std::weak_ptr<SharedFile>> files_;
    std::weak_ptr<FileGroup> group_;
};

}  // namespace veranth::engine::native
