#pragma once

#include "engine/isam/file_tables_database.h"
#include "engine/isam/workbook.h"

namespace veranth::engine::isam {

// A spreadsheet workbook opened as a database ("Excel 5.0;" with the file's path): its sheets
// and named ranges are its tables. The file's name says its format: .xlsx (and .xlsm) is
// Office Open XML, anything else the Excel 97 binary format; an existing file is read as its
// first bytes say. Workbooks keep no indexes: creating one is accepted and nothing is kept,
// so an export that re-creates its source's indexes succeeds.
class WorkbookDatabase : public FileTablesDatabase {
public:
    static std::shared_ptr<WorkbookDatabase> open(std::shared_ptr<EngineContext> context, const QString& file, QString connect,
                                                  bool readOnly);

    QString name() const override { return book_->path(); }
    QString version() const override;

    void createTable(const TableInfo& table) override;
    void dropTable(const QString& table) override;
    void renameTable(const QString& from, const QString& to) override;
    void updateTable(const TableInfo& table) override;
    void addField(const QString& table, const FieldInfo& field) override;
    void dropField(const QString& table, const QString& field) override;
    void renameField(const QString& table, const QString& from, const QString& to) override;
    void updateField(const QString& table, const FieldInfo& field) override;
    void addIndex(const QString& table, const IndexInfo& index) override;
    void dropIndex(const QString& table, const QString& index) override;
    void renameIndex(const QString& table, const QString& from, const QString& to) override;

    std::shared_ptr<TableFile> tableFile(const QString& table) override;

private:
    WorkbookDatabase(std::shared_ptr<EngineContext> context, QString connect, bool readOnly)
        : FileTablesDatabase(std::move(context), std::move(connect), readOnly) {}
    void requireWritable() const override;
    QStringList tableNames() override;
    bool hasTable(const QString& table) override;
    std::shared_ptr<Recordset> openTableRecordset(const QString& table, RecordsetType type, int options) override;
    void flushFiles() override;
    QString kindDescription() const override { return QStringLiteral("a workbook"); }
    const TableInfo& designOf(const QString& table);

    std::shared_ptr<Workbook> book_;
};

}  // namespace veranth::engine::isam
