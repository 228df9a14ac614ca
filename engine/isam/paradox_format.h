#pragma once

#include "engine/isam/paradox_version.h"
#include "engine/isam/table_format.h"

namespace veranth::engine::isam {

// Paradox tables: NAME.db with NAME.px for its primary key, NAME.mb for its BLObs and
// NAME.vxi for what the engine keeps beside them (engine types, other indexes, rules).
// Existing tables are read as their files say, whatever the version; new tables are written
// in the version the folder was opened as.
class ParadoxFormat : public TableFormat {
public:
    explicit ParadoxFormat(ParadoxVersion version) : version_(version) {}

    QString name() const override { return paradoxVersionName(version_); }
    QStringList tableNames(const QString& folder) const override;
    QString tablePath(const QString& folder, const QString& table) const override;
    QString newTablePath(const QString& folder, const QString& table) const override;
    std::shared_ptr<TableFile> openTable(const QString& path, bool readOnly) const override;
    void createTable(const QString& path, const TableInfo& design) const override;
    // A changed primary index changes the file too: it is written again keyed by it.
    void saveDesign(const QString& path, const TableInfo& design) const override;
    QStringList filesOf(const QString& path) const override;

private:
    ParadoxVersion version_;
};

}  // namespace veranth::engine::isam
