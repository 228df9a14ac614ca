#include "engine/native/shared_file.h"

#include "engine/errors.h"
#include "engine/native/catalog.h"

#include <QFile>

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

namespace veranth::engine::native {

namespace {

const QString kMain = QStringLiteral("main");

struct Identity {
    bool exists = false;
    std::uint64_t device = 0, inode = 0;
    bool writable = false;
};

Identity identityOf(const QString& path) {
    struct stat st {};
    const QByteArray local = QFile::encodeName(path);
    if (::stat(local.constData(), &st) != 0) return {};
    // Write bits as well as access(): a program running as root may write any file, yet a file
    // whose owner made it read-only is not to be changed.
    const bool writable = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access(local.constData(), W_OK) == 0;
    return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), writable};
}

QString sqlText(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Whether another process holds a lock on the file now: a handle of our own takes no lock on it
// at this moment, so an exclusive lock refused at once is someone else's.
bool lockedElsewhere(const QString& path) {
    sqlite3* probe = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &probe, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(probe);
        return false;
    }
    sqlite3_busy_timeout(probe, 0);
    const int rc = sqlite3_exec(probe, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) sqlite3_exec(probe, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(probe);
    return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED;
}

}  // namespace

// ---- FileGroup -----------------------------------------------------------------------------

FileGroup::FileGroup(std::unique_ptr<Connection> root) : root_(std::move(root)) {
    const Identity id = identityOf(root_->path());
    members_.push_back({root_->path(), kMain, 0, id.device, id.inode, id.exists, false, id.writable});
}

FileGroup::~FileGroup() = default;

FileGroup::Member* FileGroup::memberOf(const QString& canonicalPath) {
    for (Member& m : members_)
        if (m.path == canonicalPath && !m.replaced) return &m;
    return nullptr;
}

std::unique_ptr<Connection> FileGroup::viewOf(Member& member) {
    return root_->attachedView(member.path, member.schema, member.schema == kMain && root_->isReadOnly());
}

std::unique_ptr<Connection> FileGroup::useRoot() {
    ++members_.front().uses;
    return viewOf(members_.front());
}

bool FileGroup::canUse(const QString& canonicalPath) const {
    for (const Member& m : members_) {
        if (m.path != canonicalPath || m.replaced) continue;
        const Identity id = identityOf(canonicalPath);
        if (id.exists && id.device == m.device && id.inode == m.inode) return true;
        // The path names another file now; the main schema cannot be given up for it.
        if (m.schema == kMain) return false;
    }
    return attachedCount_ < sqlite3_limit(root_->handle(), SQLITE_LIMIT_ATTACHED, -1);
}

std::unique_ptr<Connection> FileGroup::use(const QString& canonicalPath) {
    const Identity id = identityOf(canonicalPath);
    if (Member* m = memberOf(canonicalPath)) {
        if (id.exists && id.device == m->device && id.inode == m->inode) {
            ++m->uses;
            return viewOf(*m);
        }
        if (m->schema == kMain)
            throw EngineError(err::kFileInUse, canonicalPath);
        m->replaced = true;  // the old file leaves once unused
    }
    const int limit = sqlite3_limit(root_->handle(), SQLITE_LIMIT_ATTACHED, -1);
    if (attachedCount_ >= limit)
        throw EngineError(err::kInvalidOperation,
                          QStringLiteral("At most %1 database files can be used together; close one before using '%2'.")
                              .arg(limit + 1)
                              .arg(canonicalPath));
    const QString schema = QStringLiteral("attached_%1").arg(++nextSchema_);
    // Run through a view of the new file, so a failure names it.
    auto view = root_->attachedView(canonicalPath, schema, false);
    view->exec(QStringLiteral("ATTACH DATABASE %1 AS %2").arg(sqlText(canonicalPath), quoteName(schema)));
    ++attachedCount_;
    members_.push_back({canonicalPath, schema, 1, id.device, id.inode, id.exists, false, id.writable});
    try {
        // Rollback journal, never WAL, as for a file opened alone; a file another program keeps in
        // WAL cannot be switched while it is in use there, and is refused a commit with others.
        view->exec(QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(quoteName(schema)));
        view->exec(QStringLiteral("PRAGMA %1.synchronous=FULL").arg(quoteName(schema)));
    } catch (const EngineError&) {
    }
    return view;
}

void FileGroup::release(const QString& schema) {
    for (Member& m : members_)
        if (m.schema == schema && m.uses > 0) {
            --m.uses;
            break;
        }
    detachUnused();
}

// A file no longer used leaves the handle, unless a transaction still holds its changes: it then
// leaves when the transaction ends, its changes committed or rolled back with the others.
void FileGroup::detachUnused() {
    if (savepoints_ > 0 || sqlite3_get_autocommit(root_->handle()) == 0) return;
    for (auto it = members_.begin(); it != members_.end();) {
        if (it->uses > 0 || it->schema == kMain) {
            ++it;
            continue;
        }
        try {
            root_->exec(QStringLiteral("DETACH DATABASE %1").arg(quoteName(it->schema)));
        } catch (const EngineError&) {
            ++it;  // still read by a statement: tried again later
            continue;
        }
        --attachedCount_;
        it = members_.erase(it);
    }
}

void FileGroup::beforeWrite() {
    // readRest() may unregister the reader, so walk a copy.
    const auto readers = readers_;
    for (const auto& [reader, _] : readers) reader->readRest();
    const auto watchers = watchers_;
    for (const auto& [watcher, _] : watchers) watcher->writeStarting();
}

void FileGroup::openSavepoint() {
    root_->exec(QStringLiteral("SAVEPOINT veranth_%1").arg(savepoints_ + 1));
    ++savepoints_;
}

void FileGroup::releaseSavepoint() {
    if (savepoints_ == 1) return commit();
    root_->exec(QStringLiteral("RELEASE veranth_%1").arg(savepoints_));
    --savepoints_;
}

void FileGroup::rollbackSavepoint() {
    ++rollbacks_;
    if (savepoints_ == 1) {
        // ROLLBACK ends the transaction without the exclusive lock that releasing an emptied
        // savepoint would still take, so another process reading the file cannot hold it up.
        root_->exec(QStringLiteral("ROLLBACK"));
        savepoints_ = 0;
        detachUnused();
        return;
    }
    root_->exec(QStringLiteral("ROLLBACK TO veranth_%1").arg(savepoints_));
    root_->exec(QStringLiteral("RELEASE veranth_%1").arg(savepoints_));
    --savepoints_;
}

std::vector<const FileGroup::Member*> FileGroup::writtenFiles() const {
    std::vector<const Member*> written;
    for (const Member& m : members_)
        if (sqlite3_txn_state(root_->handle(), m.schema.toUtf8().constData()) == SQLITE_TXN_WRITE) written.push_back(&m);
    return written;
}

QStringList FileGroup::changedFiles() const {
    QStringList paths;
    for (const Member* m : writtenFiles())
        if (m->onDisk) paths << m->path;
    return paths;
}

void FileGroup::checkBeforeCommit(const std::vector<const Member*>& written) const {
    for (const Member* m : written) {
        if (!m->onDisk) continue;
        const Identity id = identityOf(m->path);
        if (m->replaced || !id.exists || id.device != m->device || id.inode != m->inode)
            throw EngineError::withDescription(
                err::kFileNotFound,
                QStringLiteral("The file '%1' was removed or replaced while it was open, so the changes could not be "
                               "saved to it. Nothing was changed in any file.")
                    .arg(m->path));
        if (m->writable && !id.writable) throw EngineError(err::kReadOnly, m->path);
    }
    if (written.size() < 2) return;
    for (const Member* m : written) {
        Statement mode = root_->prepare(QStringLiteral("PRAGMA %1.journal_mode").arg(quoteName(m->schema)));
        if (mode.step() && mode.text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
            throw EngineError(err::kInvalidOperation,
                              QStringLiteral("The file '%1' is kept in write-ahead-log mode by another program, so its "
                                             "changes cannot be committed together with those of other files. "
                                             "Nothing was changed.")
                                  .arg(m->path));
    }
}

void FileGroup::commit() {
    const std::vector<const Member*> written = writtenFiles();
    try {
        checkBeforeCommit(written);
        // A count running on a connection of its own holds a read lock the commit would wait for.
        beforeWrite();
        root_->exec(QStringLiteral("RELEASE veranth_1"));
    } catch (const EngineError& e) {
        failedCommit(e, written);
    }
    savepoints_ = 0;
    detachUnused();
}

void FileGroup::failedCommit(const EngineError& error, const std::vector<const Member*>& written) {
    QStringList paths;
    for (const Member* m : written) paths << m->path;
    // Nothing of a failed commit stays: every file keeps what it had before the transaction.
    ++rollbacks_;
    try {
        root_->exec(QStringLiteral("ROLLBACK"));
    } catch (const EngineError&) {
    }
    savepoints_ = 0;
    detachUnused();
    if (error.number() != err::kLocked) throw error;
    // SQLite does not say which file kept the commit waiting: the one still locked now is.
    for (const QString& path : paths)
        if (lockedElsewhere(path))
            throw EngineError::withDescription(
                err::kLocked, QStringLiteral("Couldn't update '%1'; it is locked by another user or process. "
                                             "Nothing was changed in any file. Try again in a moment.")
                                  .arg(path));
    throw EngineError::withDescription(
        err::kLocked, QStringLiteral("Couldn't update '%1'; one of them is locked by another user or process. "
                                     "Nothing was changed in any file. Try again in a moment.")
                          .arg(paths.join(QStringLiteral("', '"))));
}

void FileGroup::beginLevel() {
    beforeWrite();
    openSavepoint();
    ++level_;
}

void FileGroup::commitLevel() {
    if (level_ == 0) throw EngineError(err::kNoTransaction);
    --level_;
    releaseSavepoint();
}

void FileGroup::rollbackLevel() {
    if (level_ == 0) throw EngineError(err::kNoTransaction);
    beforeWrite();
    --level_;
    rollbackSavepoint();
}

// ---- SharedFile ----------------------------------------------------------------------------

SharedFile::SharedFile(std::unique_ptr<Connection> connection) {
    group_ = std::make_shared<FileGroup>(std::move(connection));
    view_ = group_->useRoot();
    member_ = true;
}

SharedFile::SharedFile(std::shared_ptr<FileGroup> group, std::unique_ptr<Connection> view)
    : group_(std::move(group)), view_(std::move(view)), member_(true) {}

SharedFile::~SharedFile() {
    bridges_.clear();  // their virtual tables leave the handle first
    for (const QString& schema : std::as_const(attached_)) group_->release(schema);
    if (member_) group_->release(view_->schema());
}

QString SharedFile::attach(const QString& canonicalPath) {
    if (canonicalPath == path()) return schema();
    if (auto it = attached_.constFind(canonicalPath); it != attached_.constEnd()) return *it;
    const QString schema = group_->use(canonicalPath)->schema();
    attached_.insert(canonicalPath, schema);
    return schema;
}

unsigned SharedFile::dataVersion() {
    unsigned version = 0;
    sqlite3_file_control(view_->handle(), view_->schema().toUtf8().constData(), SQLITE_FCNTL_DATA_VERSION, &version);
    return version;
}

SharedFile::DesignVersion SharedFile::designVersion() {
    DesignVersion v;
    Statement cookie = view_->prepare(QStringLiteral("PRAGMA %1.schema_version").arg(quoteName(schema())));
    if (cookie.step()) v.schema = cookie.int64(0);
    v.catalog = catalog::setting(*view_, QLatin1String(catalog::kDesignVersionKey));
    return v;
}

bool SharedFile::noticeOtherChanges(bool certain) {
    if (!certain && (!known_ || dataVersion() == knownData_)) return false;
    const DesignVersion now = designVersion();
    knownData_ = dataVersion();
    const bool changed = known_ && !(*known_ == now);
    known_ = now;
    if (changed) ++generation_;
    return changed;
}

void SharedFile::catalogRead() {
    known_ = designVersion();
    knownData_ = dataVersion();
}

BridgedDatabase& SharedFile::bridge(const QString& key, const std::function<std::shared_ptr<Database>()>& open) {
    auto& bridged = bridges_[key];
    if (!bridged) bridged = std::make_unique<BridgedDatabase>(*view_, open(), group_->nextBridgeNumber());
    return *bridged;
}

BridgedDatabase* SharedFile::bridgeOfSchema(const QString& schema) {
    for (auto& [key, bridged] : bridges_)
        if (bridged && bridged->schema() == schema) return bridged.get();
    return nullptr;
}

// ---- FileRegistry --------------------------------------------------------------------------

std::shared_ptr<SharedFile> FileRegistry::open(const QString& canonicalPath, bool readOnly) {
    if (auto existing = files_.value(canonicalPath).lock()) {
        if (readOnly || !existing->connection().isReadOnly()) return existing;
    }
    std::shared_ptr<SharedFile> file;
    if (readOnly) file = std::make_shared<SharedFile>(Connection::open(canonicalPath, true, false));
    else file = openWritable(canonicalPath);
    files_.insert(canonicalPath, file);
    return file;
}

std::shared_ptr<SharedFile> FileRegistry::openWritable(const QString& canonicalPath) {
    auto group = group_.lock();
    if (group && group->canUse(canonicalPath)) return std::make_shared<SharedFile>(group, group->use(canonicalPath));
    // The first writable file, or one the shared handle cannot take: a handle of its own. The
    // first becomes the handle the later ones join.
    auto file = std::make_shared<SharedFile>(Connection::open(canonicalPath, false, false));
    if (!group) group_ = file->sharedGroup();
    return file;
}

bool FileRegistry::isOpen(const QString& canonicalPath) const { return !files_.value(canonicalPath).expired(); }

}  // namespace veranth::engine::native
