#pragma once

#include "engine/database.h"
#include "engine/engine_context.h"

#include <memory>
#include <vector>

namespace veranth::engine {

// A session of one user. Its transactions span every database open in it: BeginTrans
// starts a level on each, CommitTrans and Rollback end the innermost level on all of
// them; levels nest. A database opened during a transaction joins it at the current level.
// Native files share one transaction, committed to all of them or to none; a database closed
// before the transaction ends keeps its changes in it, to be committed or rolled back with
// the rest.
class Workspace : public std::enable_shared_from_this<Workspace> {
public:
    Workspace(std::shared_ptr<EngineContext> context, QString name, QString userName);
    ~Workspace();

    const QString& name() const { return name_; }
    const QString& userName() const { return userName_; }

    // A native file by path (".mdb" added when missing) with connect "" or ";pwd=...".
    // ISAM prefixes and "ODBC;" are other kinds of database.
    std::shared_ptr<Database> openDatabase(const QString& name, bool exclusive = false, bool readOnly = false,
                                           const QString& connect = QString());
    std::vector<std::shared_ptr<Database>> databases() const;

    void beginTrans();
    void commitTrans();
    void rollback();
    int transactionLevel() const { return level_; }
    void close();

private:
    // One database for each transaction the workspace's levels are on (several objects on one
    // file, or several files on one handle, share one), held until the transaction ends.
    void join(const std::shared_ptr<Database>& db);
    // Ends the innermost level on every transaction; a failure rolls the others' level back too.
    void endLevel(bool commit);
    void requireOneCommit() const;

    std::shared_ptr<EngineContext> context_;
    QString name_;
    QString userName_;
    std::vector<std::weak_ptr<Database>> databases_;
    std::vector<std::shared_ptr<Database>> joined_;
    int level_ = 0;
};

}  // namespace veranth::engine
