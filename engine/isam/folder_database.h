#pragma once

#include "engine/isam/file_tables_database.h"
#include "engine/isam/table_file_registry.h"
#include "engine/isam/table_format.h"

namespace veranth::engine::isam {

// A folder of table files opened as a database: its tables are the files of one format,
// written at once.
class FolderDatabase : public FileTablesDatabase {
public:
    // 3024 when the folder does not exist. A file's path opens the folder that holds it.
    static std::shared_ptr<FolderDatabase> open(std::shared_ptr<EngineContext> context,
                                                std::shared_ptr<const TableFormat> format,
                                                std::shared_ptr<TableFileRegistry> registry, const QString& folder,
                                                QString connect, bool readOnly);

    QString name() const override { return folder_; }
    QString version() const override { return format_->name(); }

    // SchemaStore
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

    // The SQL layer's external tables read and write through this too.
    std::shared_ptr<TableFile> tableFile(const QString& table) override;

private:
    FolderDatabase(std::shared_ptr<EngineContext> context, QString connect, bool readOnly)
        : FileTablesDatabase(std::move(context), std::move(connect), readOnly) {}
    QStringList tableNames() override;
    bool hasTable(const QString& table) override;
    std::shared_ptr<Recordset> openTableRecordset(const QString& table, RecordsetType type, int options) override;
    void flushFiles() override;
    QString kindDescription() const override;

    QString existingTablePath(const QString& table) const;
    // Writes the table anew with `design`, each new field filled from the old field named
    // in `sourceOf` (or Null), then puts it in place of the old one.
    void rewriteTable(const QString& table, const TableInfo& design, const std::vector<QString>& sourceOf);
    void changeDesign(const QString& table, const std::function<void(TableInfo&)>& change);

    std::shared_ptr<const TableFormat> format_;
    std::shared_ptr<TableFileRegistry> registry_;
    QString folder_;
};

}  // namespace veranth::engine::isam
