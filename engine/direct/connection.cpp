/*
 * Runs statements over an ODBC driver link and manages its transaction. When a dry-run report is
 * given, writes and transaction levels go through a DryRunConnection instead, and that object is
 * shared with every Resultset opened here. The public BeginTrans, CommitTrans and RollbackTrans
 * check the transaction state first, then call the unchecked level methods that the environment
 * also calls directly.
 */
#include "engine/direct/connection.h"

#include "engine/direct/resultset.h"
#include "engine/errors.h"

namespace veranth::engine::direct {

Connection::Connection(std::shared_ptr<odbc::DriverConnection> link, QString name, DryRunReport dryRun)
    : link_(std::move(link)), name_(std::move(name)) {
    // dry_ is created only when the report converts to true; otherwise it stays null, and each
    // transaction step goes to the link.
    if (dryRun) dry_ = std::make_shared<DryRunConnection>(link_, std::move(dryRun));
}

Connection::~Connection() { close(); }

void Connection::execute(const QString& sql, int) {
    // The dry run is told before the statement runs and again afterwards, together with the count
    // it produced.
    if (dry_) dry_->beforeWrite();
    odbc::Statement statement(link_);
    statement.setQueryTimeout(queryTimeout_);
    const bool rows = statement.execute(sql);
    // A statement that returned rows records -1 instead of a row count.
    rowsAffected_ = rows ? -1 : statement.rowCount();
    if (dry_) dry_->statementRan(sql, rowsAffected_);
}

std::shared_ptr<Resultset> Connection::openResultset(const QString& sql, int cursorType, int lockType) {
    // dry_ may be null; the resultset receives it either way.
    return std::make_shared<Resultset>(link_, sql, cursorType, lockType, queryTimeout_, dry_);
}

void Connection::beginTrans() {
    // A second BeginTrans on an open transaction is refused rather than nested.
    if (inTransaction()) throw EngineError(err::kInvalidOperation, QStringLiteral("A transaction is already open on this connection."));
    beginLevel();
}

void Connection::commitTrans() {
    if (!inTransaction()) throw EngineError(err::kNoTransaction);
    commitLevel();
}

void Connection::rollbackTrans() {
    if (!inTransaction()) throw EngineError(err::kNoTransaction);
    rollbackLevel();
}

void Connection::beginLevel() {
    if (dry_) dry_->beginLevel();
    else link_->begin();
}

void Connection::commitLevel() {
    if (dry_) dry_->commitLevel();
    else link_->commit();
}

void Connection::rollbackLevel() {
    if (dry_) dry_->rollbackLevel();
    else link_->rollback();
}

void Connection::close() {
    // The dry run is told only while the link is still open, so a close() followed by the
    // destructor's close() reports just once.
    if (dry_ && link_->isOpen()) dry_->closing();
    link_->close();
}

}  // namespace veranth::engine::direct
