#pragma once

#include "engine/database.h"
#include "engine/engine_context.h"
#include "engine/isam/table_file.h"
#include "engine/schema_store.h"

#include <QStringList>

namespace veranth::engine::isam {

// A database whose tables live in files another program also reads: a folder of table files
// or a workbook. Such files have no transactions: levels are counted so that the workspace can
// span them with its other databases, and nothing is undone. What the kinds share lives here:
// the open and read-only state, the table definitions read from the files, row counts, and
// recordsets opened on a table or on a plain SELECT of one. Each kind says where its tables
// are and what its files can keep.
class FileTablesDatabase : public Database, public SchemaStore, public std::enable_shared_from_this<FileTablesDatabase> {
public:
    QString connect() const override { return connect_; }
    bool isReadOnly() const override { return readOnly_; }
    bool transactions() const override { return false; }
    Collection<TableDef>& tableDefs() override;
    Collection<QueryDef>& queryDefs() override { return queryDefs_; }
    void execute(const QString& sql, int options = 0) override;
    std::shared_ptr<Recordset> openRecordset(const QString& source, RecordsetType type = RecordsetType::Default,
                                             int options = 0) override;
    std::shared_ptr<QueryDef> createQueryDef(const QString& name = QString(), const QString& sql = QString()) override;
    void close() override;
    bool isOpen() const override { return open_; }
    void beginLevel() override { ++level_; }
    void commitLevel() override { level_ = std::max(0, level_ - 1); }
    void rollbackLevel() override { level_ = std::max(0, level_ - 1); }
    int transactionLevel() const override { return level_; }

    std::int64_t countRows(const QString& table) override;

    // The open file of a table, shared with every other object on it; 3078 when there is none.
    virtual std::shared_ptr<TableFile> tableFile(const QString& table) = 0;

protected:
    FileTablesDatabase(std::shared_ptr<EngineContext> context, QString connect, bool readOnly);
    // Adding to TableDefs creates the table, deleting from it drops the table. Called once the
    // database is owned by a shared pointer.
    void wireTableDefs();

    void requireOpen() const;
    // Read-only opens refuse changes; a kind adds what else its files refuse.
    virtual void requireWritable() const;

    virtual QStringList tableNames() = 0;
    virtual bool hasTable(const QString& table) = 0;
    // A recordset on a table that exists.
    virtual std::shared_ptr<Recordset> openTableRecordset(const QString& table, RecordsetType type, int options) = 0;
    // Writes out what open recordsets still hold; called once, by close().
    virtual void flushFiles() = 0;
    // What the kind is called in its refusals: "a folder of dBase IV tables", "a workbook".
    virtual QString kindDescription() const = 0;

    template <class F> auto recorded(F&& f) -> decltype(f()) { return context_->recorded(std::forward<F>(f)); }

    std::shared_ptr<EngineContext> context_;
    QString connect_;
    bool readOnly_ = false;

private:
    void reload();
    // Statements run on a private native database in memory that reaches these tables through
    // the bridge, so SELECT, UPDATE, INSERT, DELETE and SELECT ... INTO work here as on a file.
    Database& statementHost();

    std::shared_ptr<Database> statementHost_;

    bool open_ = true;
    int level_ = 0;
    Collection<TableDef> tableDefs_{err::kTableExists};
    Collection<QueryDef> queryDefs_;
};

}  // namespace veranth::engine::isam
