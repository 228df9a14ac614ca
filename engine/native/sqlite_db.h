#pragma once

#include "engine/field_type.h"
#include "engine/value.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// Thin RAII layer over the SQLite C API. Every SQLite failure becomes an EngineError here,
// in one place, with the number a user of the engine expects.
namespace veranth::engine::native {

class Statement;

// Statements kept prepared after use, by their text. Loops run one statement shape many times
// with only its bound values changing; preparing it once spares SQLite's parsing and planning on
// every row. A statement is taken out while in use, so two users never share one.
class StatementPool {
public:
    explicit StatementPool(sqlite3* db) : db_(db) {}
    sqlite3_stmt* take(const QByteArray& sql);
    // Back after use: reset and kept, or finalized when the connection has closed or too many are kept.
    void give(const QByteArray& sql, sqlite3_stmt* stmt);
    void close();

private:
    static constexpr int kKept = 64;
    sqlite3* db_;
    QHash<QByteArray, sqlite3_stmt*> idle_;
    std::deque<QByteArray> order_;  // oldest first, for eviction
};

class Connection {
public:
    // Opens (or creates) the file and prepares it for the engine: collation, functions,
    // journal and locking settings. The file is the connection's "main" schema.
    static std::unique_ptr<Connection> open(const QString& path, bool readOnly, bool create);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The file at `path`, already attached to this connection's handle under `schema`: its SQL
    // runs on the same handle, so it shares this connection's transaction.
    std::unique_ptr<Connection> attachedView(const QString& path, const QString& schema, bool readOnly) const;

    void exec(const QString& sql);
    Statement prepare(const QString& sql);
    std::int64_t lastInsertRowid() const;
    int changes() const;
    bool isReadOnly() const { return readOnly_; }
    const QString& path() const { return path_; }
    sqlite3* handle() const { return handle_->db; }
    // The schema this file has on the handle ("main", or the name it was attached under), and a
    // name of it as SQLite text, "schema"."name". Several files share one handle, so every table
    // the engine names is named with its schema.
    const QString& schema() const { return schema_; }
    QString qualified(const QString& name) const;

    // Raises the EngineError for the connection's last failure; `context` names the object.
    [[noreturn]] void fail(int code, const QString& context) const;

private:
    // The SQLite handle and its prepared statements, closed with the last file using them.
    struct Handle {
        explicit Handle(sqlite3* handle) : db(handle), pool(std::make_shared<StatementPool>(handle)) {}
        ~Handle();
        sqlite3* db;
        std::shared_ptr<StatementPool> pool;
    };
    Connection(std::shared_ptr<Handle> handle, QString path, QString schema, bool readOnly)
        : handle_(std::move(handle)), path_(std::move(path)), schema_(std::move(schema)), readOnly_(readOnly) {}
    std::shared_ptr<Handle> handle_;
    QString path_;
    QString schema_;
    bool readOnly_;
};

class Statement {
public:
    Statement(Connection& connection, sqlite3_stmt* stmt) : connection_(&connection), stmt_(stmt) {}
    Statement(Connection& connection, sqlite3_stmt* stmt, std::shared_ptr<StatementPool> pool, QByteArray sql)
        : connection_(&connection), stmt_(stmt), pool_(std::move(pool)), sql_(std::move(sql)) {}
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();

    // Binds a Value in the storage form of a field type (Currency as scaled integer, Date
    // as a day serial, Boolean as -1/0).
    void bind(int index, const Value& value, FieldType storage);
    // Binds a Value by its own kind.
    void bind(int index, const Value& value);
    void bindInt64(int index, std::int64_t v);
    void bindText(int index, const QString& text);
    void bindNull(int index);
    // Steps once; false at the end.
    bool step();
    void reset();
    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    std::int64_t int64(int column) const;
    double real(int column) const;
    QString text(int column) const;
    // Reads a column as the field type stores it.
    Value value(int column, FieldType storage) const;
    // Reads a column by what SQLite holds (for results with no known field types).
    Value dynamicValue(int column) const;
    // The declared type of a result column, mapped to the engine's field types.
    FieldType declaredType(int column) const;
    sqlite3_stmt* handle() const { return stmt_; }

private:
    void release();

    Connection* connection_;
    sqlite3_stmt* stmt_;
    std::shared_ptr<StatementPool> pool_;  // where the statement goes back after use, if anywhere
    QByteArray sql_;
};

// A field type from a declared SQLite column type ("INTEGER", "VARCHAR(20)", "REAL", ...),
// for tables the engine's catalog does not describe.
FieldType fieldTypeFromDeclared(const QString& declared);

// "name" with embedded quotes doubled: the only way names enter SQL text.
QString quoteName(const QString& name);

inline constexpr const char* kCollation = "VNOCASE";
inline constexpr const char* kLikeFunction = "veranth_like";

}  // namespace veranth::engine::native
