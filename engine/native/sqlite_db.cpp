/*
 * Wraps SQLite for the engine: Connection opens a file, installs the engine's collation, LIKE and
 * dialect functions, and turns every failure code into an EngineError through fail. Connections
 * made by attachedView share one Handle, so the SQLite handle and its StatementPool close only
 * when the last of them goes. prepare takes an idle statement from the pool by its UTF-8 text, or
 * prepares a new one, and the Statement gives it back reset when it is released. Statements bind
 * values either in a field type's storage form or by their own kind, and read columns the same two
 * ways.
 */
#include "engine/native/sqlite_db.h"

#include "engine/conversions.h"
#include "engine/errors.h"
#include "engine/like.h"
#include "engine/sql/dialect_functions.h"
#include "engine/value_ops.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace veranth::engine::native {

namespace {

// A null pointer, such as SQLite gives for a NULL column or an absent name, becomes an empty
// string instead of failing.
QString utf8(const char* text) { return QString::fromUtf8(text ? text : ""); }

bool isAscii(const void* data, int length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (int i = 0; i < length; ++i)
        if (bytes[i] & 0x80) return false;
    return true;
}

// Only 'A' to 'Z' are folded, by adding 32, so 'Q' gives 'q'; every other byte compares as it is.
int asciiFold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// The collation of every stored text. Pure ASCII takes a fast path that orders exactly as
// compareText does (case folding of ASCII is lower-casing), so indexes stay consistent.
int compareCollated(void*, int lengthA, const void* a, int lengthB, const void* b) {
    // Any byte with the high bit set sends both texts to compareText; a text of only ASCII bytes
    // never needs a QString. For "Abc" against "abd", 'A' and 'a' both fold to 97, 'b' matches,
    // and 'c' minus 'd' gives -1. When one text is a prefix of the other, the shorter sorts first:
    // "ab" against "abc" gives 2 minus 3, which is -1.
    if (isAscii(a, lengthA) && isAscii(b, lengthB)) {
        const auto* x = static_cast<const unsigned char*>(a);
        const auto* y = static_cast<const unsigned char*>(b);
        const int n = std::min(lengthA, lengthB);
        for (int i = 0; i < n; ++i) {
            const int d = asciiFold(x[i]) - asciiFold(y[i]);
            if (d != 0) return d;
        }
        return lengthA - lengthB;
    }
    return compareText(QString::fromUtf8(static_cast<const char*>(a), lengthA),
                       QString::fromUtf8(static_cast<const char*>(b), lengthB));
}

void likeFunction(sqlite3_context* context, int, sqlite3_value** args) {
    // A NULL on either side gives NULL, never false, as SQL's three-valued LIKE needs.
    if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const QString text = utf8(reinterpret_cast<const char*>(sqlite3_value_text(args[0])));
    const QString pattern = utf8(reinterpret_cast<const char*>(sqlite3_value_text(args[1])));
    // True is -1, the same value the engine stores for a true Boolean.
    sqlite3_result_int(context, likeMatch(text, pattern) ? -1 : 0);
}

// Names inside SQLite's messages, e.g. "UNIQUE constraint failed: Clients.Code".
QString firstNameAfter(const QString& message, const QString& marker) {
    const qsizetype at = message.indexOf(marker);
    if (at < 0) return QString();
    // For "UNIQUE constraint failed: Clients.Code" with the marker "failed:", rest is
    // "Clients.Code". The name ends at the first space, comma or dot, so the result is "Clients".
    QString rest = message.mid(at + marker.size()).trimmed();
    const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("[\\s,.]")));
    return end < 0 ? rest : rest.left(end);
}

}  // namespace

std::unique_ptr<Connection> Connection::open(const QString& path, bool readOnly, bool create) {
    sqlite3* db = nullptr;
    // One connection is only ever used by one thread at a time, so SQLite's own per-call
    // locking is left out (the file locks between processes stay).
    const int flags = SQLITE_OPEN_NOMUTEX |
                      (readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0)));
    // Without SQLITE_OPEN_CREATE, a path that names no file fails with SQLITE_CANTOPEN, which fail
    // reports as file not found.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    // The handle is wrapped before the result code is checked so that fail can read its message.
    // When fail throws, destroying the wrapper closes the handle.
    std::unique_ptr<Connection> connection(new Connection(std::make_shared<Handle>(db), path, QStringLiteral("main"), readOnly));
    if (rc != SQLITE_OK) connection->fail(rc, path);
    // Extended result codes let fail tell a NOT NULL constraint apart from the other constraint
    // failures.
    sqlite3_extended_result_codes(db, 1);
    // kCollation and kLikeFunction are registered on each handle, because SQL that names them
    // fails on any handle that lacks them.
    sqlite3_create_collation_v2(db, kCollation, SQLITE_UTF8, nullptr, compareCollated, nullptr);
    sqlite3_create_function_v2(db, kLikeFunction, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, likeFunction,
                               nullptr, nullptr, nullptr);
    sql::registerDialectFunctions(db);
    // A busy file waits a little for another process's write to finish, then reports 3260.
    sqlite3_busy_timeout(db, 3000);
    // Reading the schema is the first touch of the file: a foreign or damaged file fails here.
    connection->exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    // A read-only file is left in whatever journal mode it already has, since changing the mode
    // would mean writing to it.
    if (!readOnly) {
        // Rollback journal, never WAL: WAL needs shared memory that network file systems
        // cannot provide safely, and Corvane files live on shared folders. FULL sync keeps a
        // committed transaction on disk through a power cut.
        connection->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        connection->exec(QStringLiteral("PRAGMA synchronous=FULL"));
    }
    return connection;
}

Connection::Handle::~Handle() {
    // Idle statements are finalized first, while the database they belong to is still open.
    // Statements still in use hold the pool, and give finalizes them when they come back, because
    // close leaves db_ null.
    pool->close();
    sqlite3_close_v2(db);
}

Connection::~Connection() = default;

std::unique_ptr<Connection> Connection::attachedView(const QString& path, const QString& schema, bool readOnly) const {
    // The view shares handle_, so the handle stays open until this view and the connection that
    // opened it are both gone.
    return std::unique_ptr<Connection>(new Connection(handle_, path, schema, readOnly));
}

// For schema "main" and table Clients the result is "main"."Clients".
QString Connection::qualified(const QString& name) const { return quoteName(schema_) + QLatin1Char('.') + quoteName(name); }

sqlite3_stmt* StatementPool::take(const QByteArray& sql) {
    if (!db_) return nullptr;
    // Taking the statement out of idle_ keeps any other caller from getting the same statement
    // while this one uses it.
    sqlite3_stmt* stmt = idle_.take(sql);
    // The key is also removed from order_, so order_ keeps exactly the keys of idle_.
    if (stmt) order_.erase(std::find(order_.begin(), order_.end(), sql));
    return stmt;
}

void StatementPool::give(const QByteArray& sql, sqlite3_stmt* stmt) {
    // The statement is reset and its bindings cleared even when it is about to be finalized, so a
    // kept statement never carries values from its last use.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // When the same text is already idle, because two users took copies at once, the second copy
    // to come back is finalized.
    if (!db_ || idle_.contains(sql)) {
        sqlite3_finalize(stmt);
        return;
    }
    // When 64 statements are kept, the oldest by return time is finalized before this one is
    // added, so the pool never holds more than kKept.
    if (static_cast<int>(order_.size()) >= kKept) {
        sqlite3_finalize(idle_.take(order_.front()));
        order_.pop_front();
    }
    idle_.insert(sql, stmt);
    order_.push_back(sql);
}

void StatementPool::close() {
    for (sqlite3_stmt* stmt : std::as_const(idle_)) sqlite3_finalize(stmt);
    idle_.clear();
    order_.clear();
    db_ = nullptr;
}

void Connection::exec(const QString& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(handle_->db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    // The error text from sqlite3_exec is freed without being read; fail takes the message from
    // sqlite3_errmsg instead.
    sqlite3_free(message);
    if (rc != SQLITE_OK) fail(rc, sql);
}

Statement Connection::prepare(const QString& sql) {
    // The UTF-8 text is the pool key, and it travels with the Statement so release can give the
    // statement back under the same key.
    QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = handle_->pool->take(text);
    if (!stmt) {
        const int rc = sqlite3_prepare_v2(handle_->db, text.constData(), static_cast<int>(text.size()), &stmt, nullptr);
        if (rc != SQLITE_OK) fail(rc, sql);
    }
    return Statement(*this, stmt, handle_->pool, std::move(text));
}

std::int64_t Connection::lastInsertRowid() const { return sqlite3_last_insert_rowid(handle_->db); }

int Connection::changes() const { return sqlite3_changes(handle_->db); }

void Connection::fail(int code, const QString& context) const {
    // The error message is read before any other call on the handle, because other calls can
    // replace it.
    const QString message = handle_->db ? utf8(sqlite3_errmsg(handle_->db)) : QString();
    // A dialect function that failed carries the engine's own error inside SQLite's message.
    if (auto own = sql::engineErrorFromSqliteMessage(message)) throw *own;
    // The low byte is the primary code, so every extended constraint code lands in
    // SQLITE_CONSTRAINT. For example, SQLITE_CONSTRAINT_NOTNULL's low byte is SQLITE_CONSTRAINT.
    switch (code & 0xFF) {
    case SQLITE_CONSTRAINT:
        if (code == SQLITE_CONSTRAINT_NOTNULL)
            throw EngineError(err::kRequiredIsNull, firstNameAfter(message, QStringLiteral("failed:")));
        // Every other constraint failure is reported as a duplicate key, naming the text before
        // the first dot of the name firstNameAfter finds.
        throw EngineError(err::kDuplicateKey, firstNameAfter(message, QStringLiteral("failed:")).section('.', 0, 0));
    case SQLITE_BUSY:
    case SQLITE_LOCKED: throw EngineError(err::kLocked, path_);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: throw EngineError(err::kDamagedDatabase, path_, message);
    case SQLITE_FULL: throw EngineError(err::kDiskFull);
    case SQLITE_READONLY: throw EngineError(err::kReadOnly, path_);
    case SQLITE_CANTOPEN: throw EngineError(err::kFileNotFound, path_);
    default: break;
    }
    // From "no such table: Orders", mid(14) skips the 14 characters of "no such table:" and leaves
    // "Orders" after trimming.
    if (message.startsWith(QStringLiteral("no such table:")))
        throw EngineError(err::kInputTableNotFound, message.mid(14).trimmed());
    // From "table Orders already exists", the second word, "Orders", is the name reported.
    if (message.contains(QStringLiteral("already exists")) && message.startsWith(QStringLiteral("table")))
        throw EngineError(err::kTableExists, message.section(' ', 1, 1));
    // Here mid(15) skips the 15 characters of "no such column:", so the name that is not a field
    // follows.
    if (message.startsWith(QStringLiteral("no such column:")))
        throw EngineError::withDescription(
            err::kTooFewParameters,
            QStringLiteral("Too few parameters. Expected 1. ('%1' is not a field of the source.)")
                .arg(message.mid(15).trimmed()));
    if (message.contains(QStringLiteral("syntax error")))
        throw EngineError::withDescription(err::kSyntaxErrorInExpression,
                                           QStringLiteral("Syntax error (%1) in '%2'.").arg(message, context));
    throw EngineError(err::kInvalidOperation, message);
}

Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_), stmt_(other.stmt_), pool_(std::move(other.pool_)), sql_(std::move(other.sql_)) {
    // The moved-from Statement is left with no statement, so its destructor neither finalizes it
    // nor gives it back.
    other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // Whatever statement this object held goes back to its pool, or is finalized, before it
        // takes over the other one.
        release();
        connection_ = other.connection_;
        stmt_ = other.stmt_;
        pool_ = std::move(other.pool_);
        sql_ = std::move(other.sql_);
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement() { release(); }

void Statement::release() {
    if (!stmt_) return;
    // A Statement made without a pool owns its statement outright and finalizes it.
    if (pool_) pool_->give(sql_, stmt_);
    else sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

void Statement::bindInt64(int index, std::int64_t v) { sqlite3_bind_int64(stmt_, index, v); }

void Statement::bindText(int index, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which are needed because bytes is destroyed
    // when this function returns.
    sqlite3_bind_text(stmt_, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

void Statement::bindNull(int index) { sqlite3_bind_null(stmt_, index); }

void Statement::bind(int index, const Value& value, FieldType storage) {
    // A Missing value is bound as NULL whatever the field type is.
    if (value.isMissing()) return bindNull(index);
    switch (storage) {
    case FieldType::Boolean: return bindInt64(index, toBoolean(value) ? -1 : 0);
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long: return bindInt64(index, toLong(value));
    // A Currency field stores its scaled integer, not a double, so it keeps its exact value.
    case FieldType::Currency: return bindInt64(index, toCurrency(value).scaled);
    case FieldType::Single:
    case FieldType::Double: sqlite3_bind_double(stmt_, index, toDouble(value)); return;
    case FieldType::Date: sqlite3_bind_double(stmt_, index, toDate(value)); return;
    case FieldType::Text:
    case FieldType::Memo: return bindText(index, toText(value));
    case FieldType::Binary:
    case FieldType::LongBinary: {
        const QByteArray bytes = convertTo(value, ValueType::Binary).rawBinary();
        sqlite3_bind_blob(stmt_, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    }
}

void Statement::bind(int index, const Value& value) {
    switch (value.type()) {
    case ValueType::Empty:
    case ValueType::Null: return bindNull(index);
    case ValueType::Boolean: return bindInt64(index, value.rawBool() ? -1 : 0);
    case ValueType::Byte:
    case ValueType::Integer:
    case ValueType::Long: return bindInt64(index, value.rawInteger());
    // Unlike the storage form, a Currency value bound by its own kind goes in as a double.
    case ValueType::Currency: sqlite3_bind_double(stmt_, index, value.rawCurrency().toDouble()); return;
    case ValueType::Single:
    case ValueType::Double:
    case ValueType::Date: sqlite3_bind_double(stmt_, index, value.rawDouble()); return;
    case ValueType::String: return bindText(index, value.rawString());
    // A binary value is bound as a blob, through the storage path for LongBinary.
    case ValueType::Binary: return bind(index, value, FieldType::LongBinary);
    }
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The statement is reset before the error is raised, so it can go back to the pool ready for
    // its next use. sqlite3_sql still returns its text after a reset.
    sqlite3_reset(stmt_);
    connection_->fail(rc, utf8(sqlite3_sql(stmt_)));
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

QString Statement::columnName(int column) const { return utf8(sqlite3_column_name(stmt_, column)); }

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::int64_t Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

QString Statement::text(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(stmt_, column));
}

Value Statement::dynamicValue(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_NULL: return Value::null();
    case SQLITE_INTEGER: {
        const auto n = int64(column);
        // An integer that fits 32 bits becomes a Long. A wider one, such as 3000000000, becomes a
        // Double rather than being cut short.
        if (n >= INT32_MIN && n <= INT32_MAX) return Value::longValue(static_cast<std::int32_t>(n));
        return Value::doubleValue(static_cast<double>(n));
    }
    case SQLITE_FLOAT: return Value::doubleValue(real(column));
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return Value::binary(QByteArray(data, sqlite3_column_bytes(stmt_, column)));
    }
    // The default case covers SQLITE_TEXT, the one remaining storage class.
    default: return Value(text(column));
    }
}

Value Statement::value(int column, FieldType storage) const {
    const int stored = sqlite3_column_type(stmt_, column);
    if (stored == SQLITE_NULL) return Value::null();
    const bool integer = stored == SQLITE_INTEGER;
    switch (storage) {
    // Any nonzero integer reads as true, so both -1 and 1 give true.
    case FieldType::Boolean: return Value::boolean(int64(column) != 0);
    case FieldType::Byte:
        // Only the low bits are kept when the value is narrowed, so a stored 300 reads as a Byte
        // of 44.
        if (integer) return Value::byte(static_cast<std::uint8_t>(int64(column)));
        break;
    case FieldType::Integer:
        if (integer) return Value::integer(static_cast<std::int16_t>(int64(column)));
        break;
    case FieldType::Long:
        if (integer) {
            // Files made by other tools may hold wider integers than a Long: keep them whole.
            const auto n = int64(column);
            if (n >= INT32_MIN && n <= INT32_MAX) return Value::longValue(static_cast<std::int32_t>(n));
            return Value::doubleValue(static_cast<double>(n));
        }
        break;
    case FieldType::Currency:
        if (integer) return Value::currency(Currency{int64(column)});
        break;
    case FieldType::Single:
        // An integer or a blob stored in a floating-point field is read through SQLite's
        // conversion to a double; only text goes to coerceForField.
        if (stored != SQLITE_TEXT) return Value::single(static_cast<float>(real(column)));
        break;
    case FieldType::Double:
        if (stored != SQLITE_TEXT) return Value::doubleValue(real(column));
        break;
    case FieldType::Date:
        if (stored != SQLITE_TEXT) return Value::date(real(column));
        break;
    case FieldType::Text:
    // Text and Memo fields always read as text, whatever storage class SQLite holds.
    case FieldType::Memo: return Value(text(column));
    case FieldType::Binary:
    // Text in a binary field becomes its UTF-8 bytes, and every other storage class is returned as
    // dynamicValue reads it.
    case FieldType::LongBinary: return dynamicValue(column).isText() ? Value::binary(text(column).toUtf8())
                                                                     : dynamicValue(column);
    }
    // Data written by other tools in another storage class: convert it when it can be,
    // otherwise show it as it is rather than fail the whole row.
    const Value raw = dynamicValue(column);
    // If coerceForField throws an EngineError, the raw value is returned in its place, so one odd
    // cell does not fail the whole row.
    try {
        return coerceForField(raw, storage, columnName(column));
    } catch (const EngineError&) {
        return raw;
    }
}

FieldType Statement::declaredType(int column) const {
    // An expression column has no declared type. utf8 then gives an empty string, which maps to
    // Memo.
    return fieldTypeFromDeclared(utf8(sqlite3_column_decltype(stmt_, column)));
}

FieldType fieldTypeFromDeclared(const QString& declared) {
    // The checks run in order, and the first match wins. "DATETIME" is a Date because DATE is
    // tested before INT. "BIGINT" is a Long. A declared type containing CURRENCY or MONEY becomes
    // Double.
    const QString t = declared.toUpper();
    if (t.contains(QStringLiteral("BOOL")) || t == QStringLiteral("BIT")) return FieldType::Boolean;
    if (t.contains(QStringLiteral("CURRENCY")) || t.contains(QStringLiteral("MONEY"))) return FieldType::Double;
    if (t.contains(QStringLiteral("DATE")) || t.contains(QStringLiteral("TIME"))) return FieldType::Date;
    if (t.contains(QStringLiteral("INT"))) return FieldType::Long;
    if (t.contains(QStringLiteral("CHAR")) || t.contains(QStringLiteral("TEXT")) || t.contains(QStringLiteral("CLOB")))
        return t.contains(QStringLiteral("(")) && !t.contains(QStringLiteral("TEXT")) ? FieldType::Text : FieldType::Memo;
    // An empty declared type is Memo; one containing BLOB is LongBinary.
    if (t.contains(QStringLiteral("BLOB")) || t.isEmpty()) return t.isEmpty() ? FieldType::Memo : FieldType::LongBinary;
    if (t.contains(QStringLiteral("REAL")) || t.contains(QStringLiteral("FLOA")) || t.contains(QStringLiteral("DOUB")) ||
        t.contains(QStringLiteral("NUM")) || t.contains(QStringLiteral("DEC")))
        return FieldType::Double;
    return FieldType::Memo;
}

QString quoteName(const QString& name) {
    QString doubled = name;
    // The name a"b becomes "a""b", so a quote inside a name cannot end the quoted name early.
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

}  // namespace veranth::engine::native
