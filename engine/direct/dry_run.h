#pragma once

#include "engine/odbc/driver_connection.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace veranth::engine::direct {

// Where a dry run tells what a real run would have done on the server, one line at a time.
using DryRunReport = std::function<void(const QString& line)>;

// One connection's part in a dry run. The connection works inside a server transaction from the
// moment it opens until it closes, which rolls it back: nothing it sends is ever committed, not
// even a statement a real run would have committed on its own. A transaction begun on the
// connection or its environment is a level inside that: a savepoint where work went before it
// (so its rollback undoes what it did and no more), its commit a line saying what a real run
// would have committed. Writes outside a level are reported as what a real run would have
// committed statement by statement, when the next level begins or the connection closes.
//
// A driver without transactions cannot take anything back: writes through it are refused.
// On a server that ends a transaction at its first error (PostgreSQL does), a statement that
// fails outside a level leaves the connection unable to go on, where a real run could.
class DryRunConnection {
public:
    DryRunConnection(std::shared_ptr<odbc::DriverConnection> link, DryRunReport report);
    ~DryRunConnection();
    DryRunConnection(const DryRunConnection&) = delete;
    DryRunConnection& operator=(const DryRunConnection&) = delete;

    bool levelOpen() const { return levelOpen_; }
    void beginLevel();
    void commitLevel();
    void rollbackLevel();
    // Reports what is pending outside a level; the connection's close rolls everything back.
    void closing();

    // Refuses a write the server could not take back.
    void beforeWrite() const;
    // What a real run would have written: a statement and its count, or one row of a table.
    void statementRan(const QString& sql, std::int64_t rows);
    void rowWritten(const QString& table);

private:
    struct Write {
        QString table;  // rows of this table, or empty for a statement
        QString sql;
        std::int64_t rows = 0;
    };
    void reportPending(const QString& prefix);
    void startServerTransaction();
    QString savepointStatement(bool rollback) const;

    std::shared_ptr<odbc::DriverConnection> link_;
    DryRunReport report_;
    std::vector<Write> pending_;
    bool levelOpen_ = false;
    bool wroteSinceStart_ = false;  // anything a level's rollback must keep
    bool savepoint_ = false;        // the open level began with a savepoint
};

}  // namespace veranth::engine::direct
