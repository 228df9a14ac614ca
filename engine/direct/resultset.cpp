/*
 * Runs a statement and presents its rows with a current row, in one of two ways. A forward-only
 * set keeps its statement and holds only the latest fetched row. Every other cursor reads all rows
 * at open into rows_ and then moves position_ over them. Such a set is updatable when its lock
 * type allows it and its SQL reads one table. edit copies the current row into buffer_, and
 * setValue marks columns in changed_. update writes those columns with an UPDATE whose WHERE
 * repeats every comparable value as it was read. written_ remembers past updates so that a
 * duplicate row is not taken for a lost one.
 */
#include "engine/direct/resultset.h"

#include "engine/errors.h"

#include <QRegularExpression>

namespace veranth::engine::direct {

namespace {

// The one table a plain "SELECT ... FROM table [WHERE ...] [ORDER BY ...]" reads, as written.
QString singleBaseTable(const QString& sql) {
    // Accepts SELECT, a column list, FROM, one name made of parts joined by dots (each bracketed,
    // double-quoted or plain), then an optional WHERE or ORDER tail and semicolon. "SELECT a FROM
    // dbo.[Order Lines] WHERE a > 1" yields "dbo.[Order Lines]", while a comma list of tables or a
    // GROUP BY fails to match.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*SELECT\s+.+?\s+FROM\s+((?:\[[^\]]+\]|"[^"]+"|[\w$#@]+)(?:\.(?:\[[^\]]+\]|"[^"]+"|[\w$#@]+))*)\s*(?:(?:WHERE|ORDER)\b.*)?;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = pattern.match(sql);
    if (!m.hasMatch()) return QString();
    static const QRegularExpression join(QStringLiteral(R"(\bJOIN\b)"), QRegularExpression::CaseInsensitiveOption);
    // The word JOIN anywhere in the statement rules out updating, even after a pattern match.
    if (join.match(sql).hasMatch()) return QString();
    return m.captured(1);
}

bool comparable(const odbc::ColumnInfo& c) {
    // Long text and binary columns are left out of the WHERE that update uses to find the row.
    return c.type != FieldType::Memo && c.type != FieldType::LongBinary && c.type != FieldType::Binary;
}

}  // namespace

Resultset::Resultset(std::shared_ptr<odbc::DriverConnection> link, const QString& sql, int cursorType, int lockType,
                     int queryTimeout, std::shared_ptr<DryRunConnection> dryRun)
    : link_(std::move(link)), dry_(std::move(dryRun)), forwardOnly_(cursorType == cursor::kForwardOnly) {
    statement_ = std::make_unique<odbc::Statement>(link_);
    statement_->setQueryTimeout(queryTimeout);
    statement_->execute(sql);
    columns_ = statement_->columns();
    // Forward-only sets start by fetching one row, so eof is right at once for an empty result.
    if (forwardOnly_) {
        position_ = 0;
        fetchNext();
    } else {
        // Every other cursor reads the whole result now, which lets it move both ways and count
        // all rows.
        while (statement_->fetch()) {
            std::vector<Value> row;
            row.reserve(columns_.size());
            for (int i = 0; i < columnCount(); ++i) row.push_back(statement_->value(i));
            rows_.push_back(std::move(row));
        }
        read_ = static_cast<std::int64_t>(rows_.size());
        exhausted_ = true;
        // The statement is released once the rows are read; only update goes back to the server.
        statement_.reset();
        position_ = 0;
        // Forward-only sets never get here, so they are never updatable.
        if (lockType != lock::kReadOnly && lockType != lock::kBatch) {
            baseTable_ = singleBaseTable(sql);
            updatable_ = !baseTable_.isEmpty() && !columns_.empty();
        }
    }
}

Resultset::~Resultset() = default;

bool Resultset::fetchNext() {
    // Clearing first leaves rows_ empty after the last row, and eof and bof read that as no
    // current row.
    rows_.clear();
    if (exhausted_ || !statement_) return false;
    if (!statement_->fetch()) {
        exhausted_ = true;
        statement_->closeCursor();
        return false;
    }
    std::vector<Value> row;
    row.reserve(columns_.size());
    for (int i = 0; i < columnCount(); ++i) row.push_back(statement_->value(i));
    rows_.push_back(std::move(row));
    ++read_;
    return true;
}

QString Resultset::columnName(int column) const {
    if (column < 0 || column >= columnCount()) throw EngineError(err::kItemNotFound, QString::number(column));
    return columns_[static_cast<size_t>(column)].name;
}

int Resultset::columnIndex(const QString& name) const {
    for (int i = 0; i < columnCount(); ++i)
        if (columns_[static_cast<size_t>(i)].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    throw EngineError(err::kItemNotFound, name);
}

// A forward-only set is at BOF only when it read no row at all. Otherwise BOF means an empty set
// or position -1.
bool Resultset::bof() const { return forwardOnly_ ? rows_.empty() && read_ == 0 : rows_.empty() || position_ < 0; }

bool Resultset::eof() const {
    if (forwardOnly_) return rows_.empty();
    return rows_.empty() || position_ >= static_cast<std::int64_t>(rows_.size());
}

std::int64_t Resultset::rowCount() const { return read_; }

void Resultset::requireCurrent() const {
    if (!open_) throw EngineError(err::kInvalidOperation, QStringLiteral("The result set is closed."));
    if (eof() || (!forwardOnly_ && position_ < 0)) throw EngineError(err::kNoCurrentRecord);
}

const std::vector<Value>& Resultset::current() const {
    requireCurrent();
    return forwardOnly_ ? rows_.front() : rows_[static_cast<size_t>(position_)];
}

void Resultset::moveNext() {
    // Moving discards an unsaved edit.
    if (editing_) cancelUpdate();
    if (forwardOnly_) {
        if (rows_.empty()) throw EngineError(err::kNoCurrentRecord);
        fetchNext();
        return;
    }
    if (eof()) throw EngineError(err::kNoCurrentRecord);
    ++position_;
}

void Resultset::movePrevious() {
    if (forwardOnly_) throw EngineError(err::kNotSupported, QStringLiteral("A forward-only result set moves forward only."));
    if (editing_) cancelUpdate();
    if (position_ < 0) throw EngineError(err::kNoCurrentRecord);
    // From row 0 this reaches -1, which is BOF; a further call throws.
    --position_;
}

void Resultset::moveFirst() {
    if (forwardOnly_) throw EngineError(err::kNotSupported, QStringLiteral("A forward-only result set moves forward only."));
    if (editing_) cancelUpdate();
    // On an empty set, position 0 is also EOF, so no row becomes current.
    position_ = 0;
}

void Resultset::moveLast() {
    if (forwardOnly_) throw EngineError(err::kNotSupported, QStringLiteral("A forward-only result set moves forward only."));
    if (editing_) cancelUpdate();
    position_ = rows_.empty() ? 0 : static_cast<std::int64_t>(rows_.size()) - 1;
}

Value Resultset::value(int column) const {
    const auto& row = current();
    // current() runs first, so a missing current row is reported before a bad column number.
    if (column < 0 || column >= columnCount()) throw EngineError(err::kItemNotFound, QString::number(column));
    // During an edit, reads see the unsaved buffer.
    if (editing_) return buffer_[static_cast<size_t>(column)];
    return row[static_cast<size_t>(column)];
}

void Resultset::edit() {
    requireCurrent();
    if (!updatable_)
        throw EngineError(err::kRecordsetNotUpdatable,
                          QStringLiteral("Open it with a dynamic or keyset cursor and value locking, on one table."));
    buffer_ = current();
    // No column counts as changed until setValue marks it, and update writes only marked columns.
    changed_.assign(columns_.size(), false);
    editing_ = true;
}

void Resultset::setValue(int column, const Value& value) {
    if (column < 0 || column >= columnCount()) throw EngineError(err::kItemNotFound, QString::number(column));
    if (!editing_) throw EngineError(err::kUpdateWithoutEdit);
    buffer_[static_cast<size_t>(column)] = value;
    changed_[static_cast<size_t>(column)] = true;
}

void Resultset::cancelUpdate() {
    editing_ = false;
    buffer_.clear();
    changed_.clear();
}

void Resultset::update() {
    if (!editing_) throw EngineError(err::kUpdateWithoutEdit);
    std::vector<Value>& row = rows_[static_cast<size_t>(position_)];
    const QString q = link_->identifierQuote();
    auto quoted = [&](const QString& name) {
        QString inner = name;
        // An identifier quote inside a name is doubled: with quote " the name a"b becomes "a""b".
        inner.replace(q, q + q);
        return q + inner + q;
    };
    QStringList sets, where;
    odbc::Statement statement(link_);
    // Parameters are bound in placeholder order: the SET values first, then the WHERE values
    // below.
    for (int i = 0; i < columnCount(); ++i) {
        if (!changed_[static_cast<size_t>(i)]) continue;
        sets << quoted(columns_[static_cast<size_t>(i)].name) + QStringLiteral(" = ?");
        statement.parameters().bind(buffer_[static_cast<size_t>(i)], columns_[static_cast<size_t>(i)].type);
    }
    // Nothing was changed, so no statement is sent.
    if (sets.isEmpty()) {
        cancelUpdate();
        return;
    }
    for (int i = 0; i < columnCount(); ++i) {
        const auto& c = columns_[static_cast<size_t>(i)];
        if (!comparable(c)) continue;
        const Value& before = row[static_cast<size_t>(i)];
        // A NULL read value is matched with IS NULL, since "= ?" with a NULL never matches.
        if (before.isMissing()) {
            where << quoted(c.name) + QStringLiteral(" IS NULL");
        } else {
            where << quoted(c.name) + QStringLiteral(" = ?");
            statement.parameters().bind(before, c.type);
        }
    }
    // In a dry run this refuses the write before the statement reaches the server.
    if (dry_) dry_->beforeWrite();
    QString sql = QStringLiteral("UPDATE ") + baseTable_ + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    statement.execute(sql);
    const std::int64_t n = statement.rowCount();
    // Two identical rows (1,'a') both change when the first is updated to (1,'b'). Updating the
    // second the same way then affects 0 rows. written_ holds that exact before/after pair, so it
    // is accepted.
    if (n == 0) {
        bool alreadyWritten = false;
        for (const Written& w : written_)
            if (w.before == row && w.after == buffer_) alreadyWritten = true;
        if (!alreadyWritten)
            throw EngineError::withDescription(
                err::kOdbcCallFailed,
                QStringLiteral("ODBC--call failed. The row was changed or deleted since it was read; nothing was "
                               "updated."));
    }
    if (dry_) dry_->rowWritten(baseTable_);
    written_.push_back({row, buffer_});
    // The stored row takes the new values, so a later update of it compares against what was
    // written.
    row = buffer_;
    cancelUpdate();
}

void Resultset::close() {
    statement_.reset();
    rows_.clear();
    open_ = false;
    editing_ = false;
}

}  // namespace veranth::engine::direct
