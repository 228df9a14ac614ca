/*
 * Implements the engine's table-format interface for Paradox: table names come from .db files in a
 * folder, opening and creating go through ParadoxTable, and the engine's own design details are
 * kept in the side catalogue beside each table.
 */
#include "engine/isam/paradox_format.h"

#include "engine/isam/folder_files.h"
#include "engine/isam/paradox_table.h"
#include "engine/isam/side_catalogue.h"

#include <QDir>
#include <QFileInfo>

namespace veranth::engine::isam {

namespace {
const QString kTableExtension = QStringLiteral("db");
}

QStringList ParadoxFormat::tableNames(const QString& folder) const { return baseNamesWithExtension(folder, kTableExtension); }

QString ParadoxFormat::tablePath(const QString& folder, const QString& table) const { return findFile(folder, table, kTableExtension); }

QString ParadoxFormat::newTablePath(const QString& folder, const QString& table) const {
    return QDir(folder).filePath(table + QLatin1Char('.') + kTableExtension);
}

// The side catalogue is read first and handed to the table as it opens.
std::shared_ptr<TableFile> ParadoxFormat::openTable(const QString& path, bool readOnly) const {
    return ParadoxTable::open(path, readOnly, readSideCatalogue(path));
}

void ParadoxFormat::createTable(const QString& path, const TableInfo& design) const {
    // The table file is created before its side catalogue is written.
    ParadoxTable::create(path, version_, design);
    writeSideCatalogue(path, design);
}

void ParadoxFormat::saveDesign(const QString& path, const TableInfo& design) const {
    // The table is opened for writing and rekeyed on the design's leading key before the catalogue
    // is rewritten.
    ParadoxTable::open(path, false, readSideCatalogue(path))->rekey(ParadoxTable::leadingKeyOf(design));
    writeSideCatalogue(path, design);
}

QStringList ParadoxFormat::filesOf(const QString& path) const {
    QStringList files;
    // The table file is listed only if it exists; companions are listed only when found.
    if (QFileInfo::exists(path)) files << path;
    for (const char* extension : {"px", "mb", "vxi"}) {
        const QString companion = findSibling(path, QString::fromLatin1(extension));
        if (!companion.isEmpty()) files << companion;
    }
    return files;
}

}  // namespace veranth::engine::isam
