/*
 * Opens databases, keeps weak handles to them and runs nested transactions across them. level_
 * counts the open levels, and joined_ holds the databases taking part, one for each transaction
 * key. beginTrans joins every open database and raises each to the new level, while commitTrans
 * and rollback both go through endLevel, which ends the top level on each joined database. Every
 * public operation runs inside context_->recorded.
 */
#include "engine/workspace.h"

#include "engine/connect_string.h"
#include "engine/errors.h"

namespace veranth::engine {

Workspace::Workspace(std::shared_ptr<EngineContext> context, QString name, QString userName)
    : context_(std::move(context)), name_(std::move(name)), userName_(std::move(userName)) {}

Workspace::~Workspace() = default;

std::shared_ptr<Database> Workspace::openDatabase(const QString& name, bool exclusive, bool readOnly,
                                                  const QString& connect) {
    return context_->recorded([&]() -> std::shared_ptr<Database> {
        auto db = context_->kindFor(connect)->open(context_, name, exclusive, readOnly, connect);
        while (db->transactionLevel() < level_) db->beginLevel();
        if (level_ > 0) join(db);
        databases_.push_back(db);
        return db;
    });
}

std::vector<std::shared_ptr<Database>> Workspace::databases() const {
    std::vector<std::shared_ptr<Database>> out;
    // Closed or destroyed databases are skipped, though their weak entries stay in databases_
    // until close.
    for (const auto& weak : databases_)
        if (auto db = weak.lock(); db && db->isOpen()) out.push_back(db);
    return out;
}

void Workspace::join(const std::shared_ptr<Database>& db) {
    // Databases that share a transaction key are joined once, so their shared transaction is never
    // begun or ended twice.
    for (const auto& joined : joined_)
        if (joined->transactionKey() == db->transactionKey()) return;
    joined_.push_back(db);
}

void Workspace::beginTrans() {
    context_->recorded([&] {
        for (const auto& db : databases()) join(db);
        for (const auto& db : joined_)
            if (db->transactionLevel() <= level_) db->beginLevel();
        ++level_;
    });
}

// Files written through different handles cannot be committed at one moment: such a transaction
// is refused whole rather than committed in parts.
void Workspace::requireOneCommit() const {
    QStringList first;
    for (const auto& db : joined_) {
        const QStringList files = db->changedFiles();
        if (files.isEmpty()) continue;
        if (first.isEmpty()) {
            first = files;
            continue;
        }
        throw EngineError(err::kInvalidOperation,
                          QStringLiteral("The changes to '%1' and to '%2' cannot be committed in one step (too many files "
                                         "are open at once, or one was replaced while open); nothing was changed. Close the "
                                         "files not needed and try again.")
                              .arg(first.join(QStringLiteral("', '")), files.join(QStringLiteral("', '"))));
    }
}

void Workspace::endLevel(bool commit) {
    if (level_ == 0) throw EngineError(err::kNoTransaction);
    // The check runs only for the outermost level; if it refuses, the whole level is rolled back
    // before the error goes on.
    if (commit && level_ == 1) {
        try {
            requireOneCommit();
        } catch (const EngineError&) {
            endLevel(false);
            throw;
        }
    }
    const int ending = level_;
    --level_;
    std::optional<EngineError> failure;
    for (const auto& db : joined_) {
        // A database below the ending level never took part in it.
        if (db->transactionLevel() < ending) continue;
        try {
            // Once one has failed to commit, the level is rolled back everywhere.
            if (commit && !failure) db->commitLevel();
            else db->rollbackLevel();
        } catch (const EngineError& e) {
            // The first failure is kept and raised only after every joined database has left the
            // level.
            if (!failure) failure = e;
        }
    }
    if (level_ == 0) joined_.clear();
    if (failure) throw *failure;
}

void Workspace::commitTrans() {
    context_->recorded([&] { endLevel(true); });
}

void Workspace::rollback() {
    context_->recorded([&] { endLevel(false); });
}

void Workspace::close() {
    // endLevel lowers level_ before it can throw, so this loop always ends even when rollbacks
    // fail.
    while (level_ > 0) {
        try {
            rollback();
        } catch (const EngineError&) {
        }
    }
    for (const auto& db : databases()) db->close();
    databases_.clear();
}

}  // namespace veranth::engine
