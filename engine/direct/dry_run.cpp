/*
 * Keeps one connection inside a server transaction for the whole of a dry run, and turns its
 * writes into report lines instead of commits. The constructor opens that transaction.
 * statementRan and rowWritten queue writes in pending_. beginLevel, commitLevel and closing pass
 * that queue to the report callback and empty it. rollbackLevel drops the queue and undoes the
 * server work, either back to a savepoint or by rolling back the whole transaction.
 * wroteSinceStart_ decides whether a level needs a savepoint, and savepoint_ records which of the
 * two rollbacks the open level must use.
 */
#include "engine/direct/dry_run.h"

#include "engine/errors.h"

namespace veranth::engine::direct {

namespace {

constexpr auto kSavepoint = "veranth_dry_run";

}  // namespace

DryRunConnection::DryRunConnection(std::shared_ptr<odbc::DriverConnection> link, DryRunReport report)
    : link_(std::move(link)), report_(std::move(report)) {
    startServerTransaction();
}

DryRunConnection::~DryRunConnection() = default;

void DryRunConnection::startServerTransaction() {
    // A driver without transactions gets no server transaction here; beforeWrite refuses its
    // writes instead. Clearing wroteSinceStart_ lets the next level skip its savepoint, because a
    // full rollback would then lose nothing.
    if (link_->supportsTransactions()) link_->begin();
    wroteSinceStart_ = false;
}

QString DryRunConnection::savepointStatement(bool rollback) const {
    // The one server this layer is made for names them its own way; the rest follow the standard.
    const bool transactSql = link_->dbmsName().contains(QLatin1String("SQL Server"), Qt::CaseInsensitive);
    const QString name = QLatin1String(kSavepoint);
    // The name is fixed, so the statements read, for example, "SAVE TRANSACTION veranth_dry_run"
    // on SQL Server and "ROLLBACK TO SAVEPOINT veranth_dry_run" elsewhere.
    if (transactSql) return (rollback ? QStringLiteral("ROLLBACK TRANSACTION ") : QStringLiteral("SAVE TRANSACTION ")) + name;
    return (rollback ? QStringLiteral("ROLLBACK TO SAVEPOINT ") : QStringLiteral("SAVEPOINT ")) + name;
}

void DryRunConnection::beginLevel() {
    // Writes made before the level are flushed first, worded as run outside a transaction, so they
    // never mix with the level's own committed lines.
    reportPending(QStringLiteral("(dry run: would run on the server)"));
    savepoint_ = false;
    // A savepoint matters only when earlier work must survive the level's rollback; with none,
    // rolling back the whole server transaction undoes exactly the level.
    if (wroteSinceStart_ && link_->supportsTransactions()) {
        try {
            odbc::Statement(link_).execute(savepointStatement(false));
            savepoint_ = true;
        } catch (const EngineError&) {
            // Without a savepoint the level's rollback takes back the whole server transaction:
            // more than a real run would, never less.
        }
    }
    levelOpen_ = true;
}

void DryRunConnection::commitLevel() {
    reportPending(QStringLiteral("(dry run: would commit on the server)"));
    levelOpen_ = false;
}

void DryRunConnection::rollbackLevel() {
    // The level's writes are dropped unreported, since a real rollback would leave nothing of
    // them.
    pending_.clear();
    levelOpen_ = false;
    if (!link_->supportsTransactions()) return;
    // Undoes back to the savepoint only, keeping earlier writes and the server transaction itself.
    if (savepoint_) {
        odbc::Statement(link_).execute(savepointStatement(true));
        return;
    }
    link_->rollback();
    // A fresh transaction is begun so that later writes are still held back.
    startServerTransaction();
}

void DryRunConnection::closing() {
    // A level still open is rolled back by the close, in a real run too.
    if (!levelOpen_) reportPending(QStringLiteral("(dry run: would run on the server)"));
    pending_.clear();
}

void DryRunConnection::beforeWrite() const {
    if (!link_->supportsTransactions())
        throw EngineError::withDescription(err::kInvalidOperation,
                                           QStringLiteral("A dry run cannot write through this connection: its driver has no "
                                                          "transactions, so the change could not be taken back."));
}

void DryRunConnection::statementRan(const QString& sql, std::int64_t rows) {
    wroteSinceStart_ = true;
    pending_.push_back({QString(), sql, rows});
}

void DryRunConnection::rowWritten(const QString& table) {
    wroteSinceStart_ = true;
    // Row writes to one table merge into a single entry: two rowWritten("T") calls give one line
    // ending "T: 2 row update(s)". Statement entries have sql set and are never merged.
    for (Write& w : pending_)
        if (w.sql.isEmpty() && w.table == table) {
            ++w.rows;
            return;
        }
    pending_.push_back({table, QString(), 1});
}

void DryRunConnection::reportPending(const QString& prefix) {
    const QString database = link_->databaseName().isEmpty() ? QStringLiteral("the database") : link_->databaseName();
    for (const Write& w : pending_) {
        QString line = prefix + QLatin1Char(' ') + database + QStringLiteral(": ");
        // A negative statement count is not printed; only the statement text is reported.
        if (!w.table.isEmpty()) line += w.table + QStringLiteral(": ") + QString::number(w.rows) + QStringLiteral(" row update(s)");
        else if (w.rows < 0) line += w.sql;
        else line += w.sql + QStringLiteral(" (") + QString::number(w.rows) + QStringLiteral(" row(s) affected)");
        if (report_) report_(line);
    }
    pending_.clear();
}

}  // namespace veranth::engine::direct
