/*
 * Implements the two row sources behind recordsets on a native file. KeysetBackend serves one
 * stored table. A key list maps recordset positions to rowids: RowidKeys when the selection has no
 * ORDER BY, SortedKeys when it has one. Each row is then read, inserted, changed or deleted by
 * rowid through statements on the file's shared connection. MaterialisedBackend runs any SELECT
 * once and buffers its rows as they are stepped, dropping passed rows when forward-only; it
 * refuses writes, indexes and seeks. Both make filtered or sorted copies through reopen, which
 * relies on translateFilterAndSort.
 */
#include "engine/native/row_backends.h"

#include "engine/conversions.h"
#include "engine/errors.h"
#include "engine/native/catalog.h"
#include "engine/native/key_lists.h"
#include "engine/native/rowid_keys.h"
#include "engine/sql/parser.h"
#include "engine/sql/printer.h"
#include "engine/write_rules.h"

#include <sqlite3.h>

#include <cstring>

namespace veranth::engine::native {

namespace {

// A bookmark is the eight raw bytes of the number in the machine's own byte order; decodeIndex
// reads them back the same way.
QByteArray encodeIndex(std::int64_t n) { return QByteArray(reinterpret_cast<const char*>(&n), sizeof n); }

std::optional<std::int64_t> decodeIndex(const QByteArray& b) {
    // Bytes of any other length are refused rather than read as a partial number.
    if (b.size() != sizeof(std::int64_t)) return std::nullopt;
    std::int64_t n = 0;
    std::memcpy(&n, b.constData(), sizeof n);
    return n;
}

// Field names match case-insensitively and the first match wins; an unknown name gives nullptr.
const FieldInfo* findField(const std::vector<FieldInfo>& fields, const QString& name) {
    for (const auto& f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

// Text fields sort with the engine's collation and other types with SQLite's default ordering, so
// a descending text field yields its quoted name, COLLATE with the collation name, then DESC.
QString orderTerm(const FieldInfo& f, bool descending) {
    return quoteName(f.name) + (isTextual(f.type) ? QStringLiteral(" COLLATE ") + QLatin1String(kCollation) : QString()) +
           (descending ? QStringLiteral(" DESC") : QString());
}

}  // namespace

// Values bind to consecutive placeholders from `first`: with first = 3 and two values, they go to
// ?3 and ?4. A value carrying a field type is bound as that type; one without binds as it stands.
void bindAll(Statement& statement, const BoundValues& values, int first) {
    for (size_t i = 0; i < values.size(); ++i) {
        const int index = first + static_cast<int>(i);
        if (values[i].second) statement.bind(index, values[i].first, *values[i].second);
        else statement.bind(index, values[i].first);
    }
}

// The recordset's field types guide the filter's conversion to SQL, and names that are not fields
// get no type. A blank filter leaves `where` empty.
WhereOrder translateFilterAndSort(const std::vector<FieldInfo>& fields, const QString& filter, const QString& sort) {
    WhereOrder out;
    const auto fieldType = [&](const QString& name) -> std::optional<FieldType> {
        if (const FieldInfo* f = findField(fields, name)) return f->type;
        return std::nullopt;
    };
    if (!filter.trimmed().isEmpty()) {
        const auto sql = Criteria::parse(filter).toSql(fieldType);
        out.where = sql.text;
        out.parameters = sql.parameters;
    }
    QStringList terms;
    // A blank sort returns the filter alone and keeps whatever order the caller already has.
    if (sort.trimmed().isEmpty()) return out;
    std::vector<sql::OrderItem> items;
    try {
        items = sql::parseOrderList(sort);
    } catch (const sql::SqlSyntaxError& error) {
        // A syntax error in the sort is raised as an engine error carrying the parser's own number
        // and message.
        throw EngineError::withDescription(error.errorNumber(), error.message());
    }
    // A Sort names fields of the recordset, or expressions of them, as an ORDER BY of its query would.
    for (const sql::OrderItem& item : items) {
        // An expression term is printed back and read as criteria with its values inlined, since
        // an ORDER BY term here binds no parameters. Every such term gets the collation, whatever
        // type it yields.
        if (item.expression->kind != sql::ExpressionKind::Name) {
            const QString term = Criteria::parse(sql::printExpression(*item.expression)).toInlineSql(fieldType);
            terms << term + QStringLiteral(" COLLATE ") + QLatin1String(kCollation) + (item.descending ? QStringLiteral(" DESC") : QString());
            continue;
        }
        const QString name = item.expression->as<sql::NameReference>().name();
        const FieldInfo* f = findField(fields, name);
        // A sort name that is not a field of the recordset is reported under the
        // too-few-parameters number, naming the column.
        if (!f)
            throw EngineError::withDescription(
                err::kTooFewParameters, QStringLiteral("The sort column '%1' is not a field of the recordset.").arg(name));
        terms << orderTerm(*f, item.descending);
    }
    out.orderBy = terms.join(QStringLiteral(", "));
    return out;
}

// ---- KeysetBackend -------------------------------------------------------------------------

KeysetBackend::KeysetBackend(std::shared_ptr<SharedFile> file, TableInfo table, WhereOrder selection, bool updatable,
                             QString whyNot, TablePlace place)
    : file_(std::move(file)), table_(std::move(table)), place_(std::move(place)), selection_(std::move(selection)),
      updatable_(updatable), whyNot_(std::move(whyNot)) {
    // With no place given, the table is taken from this file's schema under its own name.
    if (place_.schema.isEmpty()) place_.schema = file_->schema();
    if (place_.table.isEmpty()) place_.table = table_.name;
    KeySource source{file_, place_, selection_};
    // The choice of key list is fixed here, so a later change of order needs a new backend, which
    // reopen and withIndex build.
    if (selection_.orderBy.isEmpty()) keys_ = std::make_unique<RowidKeys>(std::move(source));
    else keys_ = std::make_unique<SortedKeys>(std::move(source));
}

KeysetBackend::~KeysetBackend() = default;

QString KeysetBackend::columnList() const {
    QStringList names;
    for (const auto& f : table_.fields) names << quoteName(f.name);
    return names.join(QStringLiteral(", "));
}

void KeysetBackend::startEmpty() { keys_->startEmpty(); }

bool KeysetBackend::ensure(std::int64_t index) { return keys_->ensure(index); }

std::int64_t KeysetBackend::knownCount() const { return keys_->knownCount(); }

bool KeysetBackend::complete() const { return keys_->complete(); }

bool KeysetBackend::startCounting() { return keys_->startCounting(); }

std::optional<std::int64_t> KeysetBackend::countedRows() { return keys_->countedRows(); }

bool KeysetBackend::isNear(std::int64_t index) { return keys_->isNear(index); }

bool KeysetBackend::approach(std::int64_t index, std::chrono::steady_clock::time_point until) {
    return keys_->approach(index, until);
}

// A position past the last row gives no current record; kGone marks a listed row that has been
// deleted since.
std::int64_t KeysetBackend::rowidOf(std::int64_t index) {
    if (!ensure(index)) throw EngineError(err::kNoCurrentRecord);
    const std::int64_t rowid = keys_->rowidAt(index);
    if (rowid == KeyList::kGone) throw EngineError(err::kRecordDeleted);  // deleted by another statement
    return rowid;
}

void KeysetBackend::readRow(std::int64_t index, std::vector<Value>& values) {
    const std::int64_t rowid = rowidOf(index);
    // The fetch is prepared on first use and reused. It is reset after every read so that no open
    // step is left on the shared connection between calls.
    if (!fetch_)
        fetch_.emplace(file_->connection().prepare(
            QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(columnList(), place_.sql())));
    fetch_->reset();
    fetch_->bindInt64(1, rowid);
    // No row for a listed rowid means it was deleted after the key list was built.
    if (!fetch_->step()) {
        fetch_->reset();
        throw EngineError(err::kRecordDeleted);  // deleted by another statement since it was listed
    }
    values.resize(table_.fields.size());
    for (size_t i = 0; i < table_.fields.size(); ++i) values[i] = fetch_->value(static_cast<int>(i), table_.fields[i].type);
    fetch_->reset();
}

// The bookmark holds the rowid, not the position, so it still finds its row after the key list
// changes; indexOfBookmark asks the key list where that rowid now stands.
QByteArray KeysetBackend::bookmarkOf(std::int64_t index) { return encodeIndex(rowidOf(index)); }

std::optional<std::int64_t> KeysetBackend::indexOfBookmark(const QByteArray& bookmark) {
    const auto rowid = decodeIndex(bookmark);
    if (!rowid) return std::nullopt;
    return keys_->indexOf(*rowid);
}

// The next counter is the larger of the stored AutoNext (1 when none is stored) and the column's
// maximum plus one (1 on an empty table). For example, AutoNext 5 with a maximum of 9 draws 10 and
// stores 11.
Value nextCounter(Connection& c, const TablePlace& place, const FieldInfo& field) {
    const QString columns = quoteName(place.schema) + QStringLiteral(".MSysColumns");
    Statement s = c.prepare(QStringLiteral(
        "SELECT max(IFNULL((SELECT AutoNext FROM %3 WHERE TableName = ? AND Name = ?), 1), "
        "IFNULL((SELECT max(%1) FROM %2), 0) + 1)").arg(quoteName(field.name), place.sql(), columns));
    s.bindText(1, place.table);
    s.bindText(2, field.name);
    s.step();
    const std::int64_t next = s.int64(0);
    // Storing next + 1 keeps the following draw above this one; when MSysColumns has no row for
    // the field, this update changes nothing.
    Statement save = c.prepare(QStringLiteral("UPDATE %1 SET AutoNext = ? WHERE TableName = ? AND Name = ?").arg(columns));
    save.bindInt64(1, next + 1);
    save.bindText(2, place.table);
    save.bindText(3, field.name);
    save.step();
    return Value::longValue(static_cast<std::int32_t>(next));
}

std::int64_t KeysetBackend::insert(const std::vector<Value>& given) {
    checkRow(table_, given);  // before a counter value is drawn for the row
    file_->beforeWrite();
    // A copy only when a counter fills a field the row left empty.
    std::optional<std::vector<Value>> counted;
    // Only counter fields left null get a drawn value; a counter value the caller supplied is
    // kept.
    for (size_t i = 0; i < table_.fields.size(); ++i)
        if (table_.fields[i].isAutoIncrement() && given[i].isNull()) {
            if (!counted) counted = given;
            (*counted)[i] = nextCounter(file_->connection(), place_, table_.fields[i]);
        }
    const std::vector<Value>& values = counted ? *counted : given;
    // The insert names every field, so `given` must hold one value per field in table order;
    // fields not given are bound as their null values.
    if (!insert_) {
        QStringList marks;
        for (size_t i = 0; i < table_.fields.size(); ++i) marks << QStringLiteral("?");
        insert_.emplace(file_->connection().prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                        .arg(place_.sql(), columnList(), marks.join(QStringLiteral(", ")))));
    }
    insert_->reset();
    for (size_t i = 0; i < table_.fields.size(); ++i) insert_->bind(static_cast<int>(i + 1), values[i], table_.fields[i].type);
    // The key list is told before the row is written; afterwards the new rowid is appended to it
    // and the row's position returned.
    keys_->beforeAppend();
    insert_->step();
    insert_->reset();
    return keys_->append(file_->connection().lastInsertRowid());
}

// The whole row is checked against the rules, but only fields flagged in `changed` go into SET.
// With none flagged, nothing is written, although a missing row still raises through rowidOf.
void KeysetBackend::update(std::int64_t index, const std::vector<Value>& values, const std::vector<bool>& changed) {
    const std::int64_t rowid = rowidOf(index);
    file_->beforeWrite();
    checkRow(table_, values);
    QStringList sets;
    std::vector<size_t> columns;
    for (size_t i = 0; i < table_.fields.size(); ++i)
        if (changed[i]) {
            sets << quoteName(table_.fields[i].name) + QStringLiteral(" = ?");
            columns.push_back(i);
        }
    if (columns.empty()) return;
    Statement s = file_->connection().prepare(
        QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(place_.sql(), sets.join(QStringLiteral(", "))));
    int n = 1;
    for (size_t column : columns) s.bind(n++, values[column], table_.fields[column].type);
    s.bindInt64(n, rowid);
    s.step();
    // Zero changes means the row was deleted between the listing and this update.
    if (file_->connection().changes() == 0) throw EngineError(err::kRecordDeleted);
}

void KeysetBackend::remove(std::int64_t index) {
    const std::int64_t rowid = rowidOf(index);
    file_->beforeWrite();
    Statement s = file_->connection().prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(place_.sql()));
    s.bindInt64(1, rowid);
    s.step();
    // The position is remembered and the rowid marked gone, so a later read at that position
    // reports the record as deleted.
    deleted_.insert(index);
    keys_->markDeleted(rowid);
}

// The new filter is ANDed onto the existing selection, and its parameters follow the existing ones
// in the same order as their placeholders. A new sort replaces the old order; with no sort, the
// old order stays.
std::shared_ptr<RecordsetBackend> KeysetBackend::reopen(const QString& filter, const QString& sort) {
    WhereOrder extra = translateFilterAndSort(table_.fields, filter, sort);
    WhereOrder combined = selection_;
    combined.where = andJoin(selection_.where, extra.where);
    combined.parameters.insert(combined.parameters.end(), extra.parameters.begin(), extra.parameters.end());
    if (!extra.orderBy.isEmpty()) combined.orderBy = extra.orderBy;
    auto fresh = std::make_shared<KeysetBackend>(file_, table_, combined, updatable_, whyNot_, place_);
    // The index is found again by name because index_ must point into the fresh backend's own
    // table_, not into this one's.
    if (index_)  // the fresh set has its own copy of the table's indexes
        for (const auto& i : fresh->table_.indexes)
            if (i.name == index_->name) fresh->index_ = &i;
    return fresh;
}

// Index names match case-insensitively and the last match wins. The selection's filter is kept and
// its order replaced by the index keys, in the same direction each key has.
std::shared_ptr<RecordsetBackend> KeysetBackend::withIndex(const QString& indexName) {
    const IndexInfo* chosen = nullptr;
    for (const auto& i : table_.indexes)
        if (i.name.compare(indexName, Qt::CaseInsensitive) == 0) chosen = &i;
    if (!chosen) throw EngineError(err::kItemNotFound, indexName);
    WhereOrder selection = selection_;
    QStringList terms;
    for (const auto& key : chosen->keys) {
        const FieldInfo* f = findField(table_.fields, key.field);
        if (!f) throw EngineError(err::kItemNotFound, key.field);
        terms << orderTerm(*f, key.descending);
    }
    selection.orderBy = terms.join(QStringLiteral(", "));
    auto fresh = std::make_shared<KeysetBackend>(file_, table_, selection, updatable_, whyNot_, place_);
    for (const auto& i : fresh->table_.indexes)
        if (i.name.compare(indexName, Qt::CaseInsensitive) == 0) fresh->index_ = &i;
    return fresh;
}

// Seek looks for the first row, in index order, that meets the comparison against the leading key
// fields. For example, op ">=" with two keys gives (a, b) >= (?, ?). "=" is written as separate
// equalities joined by AND.
std::optional<std::int64_t> KeysetBackend::seek(const QString& op, const std::vector<Value>& keys) {
    if (!index_) throw EngineError(err::kNoCurrentIndex);
    if (keys.empty() || keys.size() > index_->keys.size())
        throw EngineError(err::kInvalidArgumentEngine, QStringLiteral("Seek needs from 1 to %1 key values").arg(index_->keys.size()));
    std::vector<const FieldInfo*> keyFields;
    for (size_t i = 0; i < keys.size(); ++i) keyFields.push_back(findField(table_.fields, index_->keys[i].field));
    // The selection's own parameters come first because its WHERE comes before the seek condition
    // in the final text.
    BoundValues bound = selection_.parameters;
    QStringList left, right;
    for (size_t i = 0; i < keys.size(); ++i) {
        // Key values are converted to their fields' types, so that comparisons run on stored types
        // rather than on the caller's values.
        const Value converted = coerceForField(keys[i], keyFields[i]->type, keyFields[i]->name);
        left << quoteName(keyFields[i]->name);
        right << QStringLiteral("?");
        bound.emplace_back(converted, keyFields[i]->type);
    }
    QString condition;
    if (op == QLatin1String("=")) {
        QStringList parts;
        for (int i = 0; i < left.size(); ++i) parts << left[i] + QStringLiteral(" = ?");
        condition = parts.join(QStringLiteral(" AND "));
    } else {
        condition = QStringLiteral("(%1) %2 (%3)").arg(left.join(QStringLiteral(", ")), op, right.join(QStringLiteral(", ")));
    }
    // For "<" and "<=", the order runs backwards so that LIMIT 1 picks the nearest row below the
    // keys instead of the lowest.
    const bool backwards = op.startsWith(QLatin1Char('<'));
    QStringList order;
    for (const auto* f : keyFields) order << orderTerm(*f, backwards);
    // Rowid breaks ties between equal keys, so the same row is found each time.
    order << (backwards ? QStringLiteral("rowid DESC") : QStringLiteral("rowid"));
    Statement s = file_->connection().prepare(QStringLiteral("SELECT rowid FROM %1 WHERE %2 ORDER BY %3 LIMIT 1")
                                                  .arg(place_.sql(), andJoin(selection_.where, condition),
                                                       order.join(QStringLiteral(", "))));
    bindAll(s, bound);
    if (!s.step()) return std::nullopt;
    return indexOfBookmark(encodeIndex(s.int64(0)));
}

// ---- MaterialisedBackend -------------------------------------------------------------------

MaterialisedBackend::MaterialisedBackend(std::shared_ptr<SharedFile> file, QString sql, BoundValues parameters,
                                         std::optional<std::vector<FieldInfo>> knownFields, bool forwardOnly,
                                         std::vector<bool> typedColumns)
    : file_(std::move(file)), sql_(std::move(sql)), parameters_(std::move(parameters)), forwardOnly_(forwardOnly) {
    // The statement is prepared and bound at construction, so too few values fail here and not on
    // the first read.
    statement_.emplace(file_->connection().prepare(sql_));
    const int expected = sqlite3_bind_parameter_count(statement_->handle());
    if (expected > static_cast<int>(parameters_.size()))
        throw EngineError(err::kTooFewParameters, QString::number(expected - static_cast<int>(parameters_.size())));
    bindAll(*statement_, parameters_);
    // Known fields come from the translation; when no flags come with them, every column is
    // treated as typed. Otherwise fields are derived from SQLite's declared column types, and a
    // column with no declared type becomes Memo and is read dynamically.
    if (knownFields) {
        fields_ = *knownFields;
        typed_ = typedColumns.empty() ? std::vector<bool>(fields_.size(), true) : std::move(typedColumns);
    } else {
        for (int i = 0; i < statement_->columnCount(); ++i) {
            FieldInfo f;
            f.name = statement_->columnName(i);
            int size = 0;
            const char* declared = sqlite3_column_decltype(statement_->handle(), i);
            f.type = declared ? catalog::typeFromStorage(QString::fromUtf8(declared), &size) : FieldType::Memo;
            f.size = size > 0 ? size : defaultFieldSize(f.type);
            f.sourceTable = QString::fromUtf8(sqlite3_column_table_name(statement_->handle(), i));
            f.sourceField = QString::fromUtf8(sqlite3_column_origin_name(statement_->handle(), i));
            typed_.push_back(declared != nullptr);
            fields_.push_back(f);
        }
    }
    // The backend stays registered as a reader of the file until finish, which drops the statement
    // and unregisters once, at the end of the rows or at destruction.
    file_->addReader(this);
}

MaterialisedBackend::~MaterialisedBackend() { finish(); }

void MaterialisedBackend::finish() {
    if (statement_) {
        statement_.reset();
        file_->removeReader(this);
    }
}

bool MaterialisedBackend::readOne() {
    if (!statement_) return false;
    if (!statement_->step()) {
        finish();
        return false;
    }
    // The vector kept from a row dropped by a forward-only move is reused here, so its storage is
    // not allocated again.
    std::vector<Value> values = std::move(spare_);
    values.resize(fields_.size());
    for (size_t i = 0; i < fields_.size(); ++i) {
        const int column = static_cast<int>(i);
        values[i] = typed_[i] ? statement_->value(column, fields_[i].type) : statement_->dynamicValue(column);
    }
    spare_ = std::vector<Value>();
    rows_.push_back(std::move(values));
    return true;
}

void MaterialisedBackend::readRest() {
    while (readOne()) {
    }
}

bool MaterialisedBackend::ensure(std::int64_t index) {
    if (index < 0) return false;
    // Forward-only, the rows before `index` are dropped as base_ advances. For example, with base_
    // 0 and rows 0 to 2 buffered, ensure(2) drops rows 0 and 1 and leaves base_ at 2, so reading
    // position 1 later fails.
    if (forwardOnly_)
        while (!rows_.empty() && base_ < index) {
            spare_ = std::move(rows_.front());
            rows_.pop_front();
            ++base_;
        }
    // Rows are stepped until `index` is buffered or the statement runs out.
    while (index >= knownCount())
        if (!readOne()) break;
    return index < knownCount();
}

void MaterialisedBackend::readRow(std::int64_t index, std::vector<Value>& out) {
    if (index < base_) throw EngineError(err::kNotSupported, QStringLiteral("A forward-only recordset cannot go back."));
    if (!ensure(index)) throw EngineError(err::kNoCurrentRecord);
    out = rows_[static_cast<size_t>(index - base_)];
}

// The bookmark is the position itself; decoding it reads rows up to that position and refuses it
// if the rows end before it.
QByteArray MaterialisedBackend::bookmarkOf(std::int64_t index) { return encodeIndex(index); }

std::optional<std::int64_t> MaterialisedBackend::indexOfBookmark(const QByteArray& bookmark) {
    const auto index = decodeIndex(bookmark);
    if (!index || !ensure(*index)) return std::nullopt;
    return index;
}

QString MaterialisedBackend::whyNotUpdatable() const {
    return QStringLiteral("Its rows do not come from one stored table.");
}

std::int64_t MaterialisedBackend::insert(const std::vector<Value>&) {
    throw EngineError(err::kRecordsetNotUpdatable, whyNotUpdatable());
}

void MaterialisedBackend::update(std::int64_t, const std::vector<Value>&, const std::vector<bool>&) {
    throw EngineError(err::kRecordsetNotUpdatable, whyNotUpdatable());
}

void MaterialisedBackend::remove(std::int64_t) { throw EngineError(err::kRecordsetNotUpdatable, whyNotUpdatable()); }

std::shared_ptr<RecordsetBackend> MaterialisedBackend::reopen(const QString& filter, const QString& sort) {
    const WhereOrder extra = translateFilterAndSort(fields_, filter, sort);
    QString sql = sql_;
    BoundValues parameters = parameters_;
    // A filter or sort wraps the original query as a subquery. The extra parameters are appended
    // after the original ones, matching the order of their placeholders in the text.
    if (!extra.where.isEmpty() || !extra.orderBy.isEmpty()) {
        sql = QStringLiteral("SELECT * FROM (%1)").arg(sql_);
        if (!extra.where.isEmpty()) sql += QStringLiteral(" WHERE ") + extra.where;
        if (!extra.orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + extra.orderBy;
        parameters.insert(parameters.end(), extra.parameters.begin(), extra.parameters.end());
    }
    // The known fields are passed on so they are not derived again; the typed flags are copied
    // afterwards, since the constructor would otherwise mark every column as typed.
    auto fresh = std::make_shared<MaterialisedBackend>(file_, sql, parameters, fields_, forwardOnly_);
    fresh->typed_ = typed_;
    return fresh;
}

std::shared_ptr<RecordsetBackend> MaterialisedBackend::withIndex(const QString&) {
    throw EngineError(err::kNotSupported, QStringLiteral("Only a table-type recordset has an index."));
}

std::optional<std::int64_t> MaterialisedBackend::seek(const QString&, const std::vector<Value>&) {
    throw EngineError(err::kNotSupported, QStringLiteral("Seek needs a table-type recordset."));
}

}  // namespace veranth::engine::native
