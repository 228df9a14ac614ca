/*
 * Serves a folder of table files as a database, with one TableFormat mapping names to files and
 * creating, opening, moving and removing them. Open files are shared through a TableFileRegistry,
 * and every step that writes, moves or removes a file first tells the registry to forget that
 * path. Each schema change runs inside recorded. Validation, field properties and indexes change
 * only the design, through saveDesign. Adding, dropping or renaming a field copies every live row
 * into a temporary sibling file that then replaces the original. New tables are also built under a
 * temporary name and moved into place.
 */
#include "engine/isam/folder_database.h"

#include "engine/criteria.h"
#include "engine/isam/file_recordsets.h"
#include "engine/isam/folder_files.h"
#include "engine/isam/isam_errors.h"
#include "engine/isam/row_selection.h"

#include <QDir>
#include <QFileInfo>

namespace veranth::engine::isam {

namespace {

// Names of tables, fields and indexes match without regard to case, so "Qty" and "QTY" count as
// the same.
bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Rejects a blank name and any name holding '/', '\\', ':', '[', ']' or a character below 0x20,
// since the name becomes part of a path through newTablePath.
void requireTableName(const QString& name) {
    if (name.trimmed().isEmpty()) throw EngineError(err::kInvalidArgumentEngine, QStringLiteral("a table needs a name"));
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20 ||
            c == QLatin1Char('[') || c == QLatin1Char(']'))
            throw EngineError(err::kInvalidArgumentEngine,
                              QStringLiteral("'%1' is not a valid table name: it cannot hold '%2'").arg(name, QString(c)));
}

// Besides requiring a name and at least one key, rewrites each key's field to the name of the
// field that table.field finds; a key naming no field throws kItemNotFound with that key's text.
void requireIndexFields(const TableInfo& table, IndexInfo& index) {
    if (index.name.trimmed().isEmpty()) throw EngineError(err::kInvalidArgumentEngine, QStringLiteral("an index needs a name"));
    if (index.keys.empty()) throw EngineError(err::kInvalidArgumentEngine, QStringLiteral("index '%1' has no fields").arg(index.name));
    for (auto& key : index.keys) {
        const FieldInfo* f = table.field(key.field);
        if (!f) throw EngineError(err::kItemNotFound, key.field);
        key.field = f->name;
    }
}

// Used as a sourceOf list for rewriteTable, this maps each field to the old field of the same
// name, so every column keeps its data.
std::vector<QString> sameFields(const TableInfo& design) {
    std::vector<QString> names;
    for (const auto& f : design.fields) names.push_back(f.name);
    return names;
}

}  // namespace

// A path to a file opens the folder that holds it. Blank input or anything that is not an existing
// directory throws kFileNotFound. wireTableDefs runs only after format, registry and the absolute
// folder path are set.
std::shared_ptr<FolderDatabase> FolderDatabase::open(std::shared_ptr<EngineContext> context,
                                                     std::shared_ptr<const TableFormat> format,
                                                     std::shared_ptr<TableFileRegistry> registry, const QString& given,
                                                     QString connect, bool readOnly) {
    QFileInfo info(given.trimmed());
    if (info.isFile()) info = QFileInfo(info.absolutePath());
    if (given.trimmed().isEmpty() || !info.isDir()) throw EngineError(err::kFileNotFound, given);
    std::shared_ptr<FolderDatabase> db(new FolderDatabase(std::move(context), std::move(connect), readOnly));
    db->format_ = std::move(format);
    db->registry_ = std::move(registry);
    db->folder_ = info.absoluteFilePath();
    db->wireTableDefs();
    return db;
}

void FolderDatabase::flushFiles() { registry_->flushFolder(folder_); }

QString FolderDatabase::kindDescription() const { return QStringLiteral("a folder of %1 tables").arg(format_->name()); }

// The name is trimmed first, so " Orders " finds Orders; the format returning no path means no
// such table.
QString FolderDatabase::existingTablePath(const QString& table) const {
    const QString path = format_->tablePath(folder_, table.trimmed());
    if (path.isEmpty()) throw EngineError(err::kInputTableNotFound, table);
    return path;
}

// The registry either reuses a file it already holds for this path or calls the lambda to open one
// through the format.
std::shared_ptr<TableFile> FolderDatabase::tableFile(const QString& table) {
    requireOpen();
    const QString path = existingTablePath(table);
    return registry_->open(path, readOnly_, [&] { return format_->openTable(path, readOnly_); });
}

QStringList FolderDatabase::tableNames() { return format_->tableNames(folder_); }

bool FolderDatabase::hasTable(const QString& table) { return !format_->tablePath(folder_, table).isEmpty(); }

// The recordset takes the file's base name on disk, so for "orders.dbf" it is "orders" whatever
// spelling the caller used.
std::shared_ptr<Recordset> FolderDatabase::openTableRecordset(const QString& table, RecordsetType type, int options) {
    auto file = tableFile(table);
    return openFileRecordset(context_, file, QFileInfo(file->path()).completeBaseName(), type, options, readOnly_,
                             QStringLiteral("The database was opened read-only."));
}

void FolderDatabase::createTable(const TableInfo& given) {
    recorded([&] {
        requireWritable();
        requireTableName(given.name);
        if (!format_->tablePath(folder_, given.name).isEmpty()) throw EngineError(err::kTableExists, given.name);
        if (!given.connect.trimmed().isEmpty())
            throw EngineError(err::kNotSupported, QStringLiteral("A folder of %1 tables cannot hold attached tables.").arg(format_->name()));
        if (given.fields.empty())
            throw EngineError(err::kInvalidArgumentEngine, QStringLiteral("table '%1' has no fields").arg(given.name));
        TableInfo table = given;
        // Numbers fields 0, 1, 2… in the order given and rejects any name repeated in any case;
        // each field is compared only with those before it.
        for (size_t i = 0; i < table.fields.size(); ++i) {
            table.fields[i].ordinalPosition = static_cast<int>(i);
            for (size_t j = 0; j < i; ++j)
                if (sameName(table.fields[i].name, table.fields[j].name)) throw EngineError(err::kFieldDefinedTwice, table.fields[i].name);
        }
        // A format without indexes makes the table without them, so that copying a design
        // with its indexes into it still succeeds.
        if (!format_->keepsIndexes()) table.indexes.clear();
        // Runs after the clear, so a format without indexes never rejects a design over its index
        // keys.
        for (auto& index : table.indexes) requireIndexFields(table, index);
        const QString path = format_->newTablePath(folder_, table.name);
        // Built under a temporary name and moved into place when complete.
        const QString temporary = withExtension(temporarySibling(path), QFileInfo(path).suffix());
        // If building or moving fails, the partial temporary file is removed and the error
        // rethrown, so no half-made table appears under the real name.
        try {
            format_->createTable(temporary, table);
            format_->moveTable(temporary, path);
        } catch (...) {
            format_->removeTable(temporary);
            throw;
        }
        // Forgotten after the move, so the registry keeps nothing it opened under this path before
        // the table existed.
        registry_->forget(path);
    });
}

void FolderDatabase::dropTable(const QString& table) {
    recorded([&] {
        requireWritable();
        const QString path = existingTablePath(table);
        // Forgotten before removal, so the registry holds no open file for a path that is gone.
        registry_->forget(path);
        format_->removeTable(path);
    });
}

void FolderDatabase::renameTable(const QString& from, const QString& to) {
    recorded([&] {
        requireWritable();
        requireTableName(to);
        const QString path = existingTablePath(from);
        const QString target = format_->newTablePath(folder_, to);
        const QString existing = format_->tablePath(folder_, to);
        // A taken name throws kTableExists unless the existing file is the source itself. This
        // lets a rename that only changes case go through where the format maps both names to one
        // file.
        if (!existing.isEmpty() && QFileInfo(existing) != QFileInfo(path)) throw EngineError(err::kTableExists, to);
        registry_->forget(path);
        format_->moveTable(path, target);
    });
}

// Reads the open file's design, lets change edit the copy, then saves it. Formats without indexes
// throw kNotSupported before anything is read. A change that throws leaves the table untouched,
// since saveDesign has not run.
void FolderDatabase::changeDesign(const QString& table, const std::function<void(TableInfo&)>& change) {
    requireWritable();
    if (!format_->keepsIndexes())
        throw EngineError(err::kNotSupported, QStringLiteral("%1 tables keep no indexes, rules or field properties.").arg(format_->name()));
    auto file = tableFile(table);
    TableInfo design = file->design();
    change(design);
    // The format may write the table again: what the open file holds back goes first.
    registry_->forget(file->path());
    format_->saveDesign(file->path(), design);
}

void FolderDatabase::updateTable(const TableInfo& changed) {
    recorded([&] {
        // Parsed only to make a bad rule throw before the table is touched; the result is not
        // kept.
        if (!changed.validationRule.trimmed().isEmpty()) Criteria::parse(changed.validationRule);
        changeDesign(changed.name, [&](TableInfo& d) {
            d.validationRule = changed.validationRule;
            d.validationText = changed.validationText;
        });
    });
}

void FolderDatabase::updateField(const QString& table, const FieldInfo& changed) {
    recorded([&] {
        if (!changed.validationRule.trimmed().isEmpty()) Criteria::parseRule(changed.validationRule, changed.name);
        changeDesign(table, [&](TableInfo& d) {
            // Only the first field matching without case is updated; with no match the lambda
            // throws kItemNotFound and nothing is saved.
            for (auto& f : d.fields)
                if (sameName(f.name, changed.name)) {
                    f.required = changed.required;
                    f.allowZeroLength = changed.allowZeroLength;
                    f.defaultValue = changed.defaultValue;
                    f.validationRule = changed.validationRule;
                    f.validationText = changed.validationText;
                    return;
                }
            throw EngineError(err::kItemNotFound, changed.name);
        });
    });
}

// Keeps its own copy of the design, so the rows already in the table can be checked against the
// new index before it is saved.
void FolderDatabase::addIndex(const QString& table, const IndexInfo& given) {
    recorded([&] {
        requireWritable();
        if (!format_->keepsIndexes())
            throw EngineError(err::kNotSupported, QStringLiteral("%1 tables keep no indexes.").arg(format_->name()));
        auto file = tableFile(table);
        TableInfo design = file->design();
        for (const auto& i : design.indexes)
            if (sameName(i.name, given.name)) throw EngineError(err::kNameExists, given.name);
        IndexInfo index = given;
        requireIndexFields(design, index);
        if (index.primary)
            for (const auto& i : design.indexes)
                if (i.primary)
                    throw EngineError(err::kNameExists, QStringLiteral("%1 (table '%2' already has the primary key '%3')")
                                                            .arg(index.name, design.name, i.name));
        // The rows already there must obey the new index.
        RowSelection order = RowSelection::ofIndex(design, RowSelection(), index);
        // previous holds the last row that took part in the check, not the last row read: rows
        // skipped for Nulls never become previous.
        std::vector<Value> previous, row;
        bool first = true;
        for (std::int64_t r : order.chooseRecords(*file)) {
            file->read(r, row);
            bool anyNull = false, allNull = true;
            for (const auto& key : order.order()) {
                anyNull = anyNull || row[static_cast<size_t>(key.column)].isNull();
                allNull = allNull && row[static_cast<size_t>(key.column)].isNull();
            }
            // A primary or required index refuses the table if any row has a Null in any key
            // field.
            if ((index.primary || index.required) && anyNull)
                throw EngineError::withDescription(
                    err::kRequiredIsNull,
                    QStringLiteral("Index '%1' cannot be made: some rows of '%2' have no value in its fields.").arg(index.name, design.name));
            // A row is left out of the uniqueness check when every key field is Null, or when some
            // are and the index ignores Nulls: keys (1, Null) are checked only without
            // ignoreNulls.
            const bool skip = allNull || (anyNull && index.ignoreNulls);
            // first keeps the first counted row from being compared with an empty previous.
            if ((index.unique || index.primary) && !skip && !first && order.compareRows(previous, row) == 0)
                throw EngineError::withDescription(
                    err::kDuplicateKey,
                    QStringLiteral("Index '%1' cannot be made unique: table '%2' already holds duplicate values in its fields.")
                        .arg(index.name, design.name));
            if (!skip) {
                previous = row;
                first = false;
            }
        }
        design.indexes.push_back(index);
        registry_->forget(file->path());
        format_->saveDesign(file->path(), design);
    });
}

void FolderDatabase::dropIndex(const QString& table, const QString& index) {
    recorded([&] {
        changeDesign(table, [&](TableInfo& d) {
            // Index names match without case; removing nothing throws kItemNotFound.
            const auto before = d.indexes.size();
            std::erase_if(d.indexes, [&](const IndexInfo& i) { return sameName(i.name, index); });
            if (d.indexes.size() == before) throw EngineError(err::kItemNotFound, index);
        });
    });
}

void FolderDatabase::renameIndex(const QString& table, const QString& from, const QString& to) {
    recorded([&] {
        changeDesign(table, [&](TableInfo& d) {
            for (const auto& i : d.indexes)
                if (!sameName(from, to) && sameName(i.name, to)) throw EngineError(err::kNameExists, to);
            for (auto& i : d.indexes)
                if (sameName(i.name, from)) {
                    i.name = to;
                    return;
                }
            throw EngineError(err::kItemNotFound, from);
        });
    });
}

// sourceOf has one entry per new field; an empty name or one matching no old field gives Null. Old
// fields (Id, Name) with sourceOf (Id, Name, "") give columns (0, 1, -1), so each row becomes (Id,
// Name, Null).
void FolderDatabase::rewriteTable(const QString& table, const TableInfo& design, const std::vector<QString>& sourceOf) {
    requireWritable();
    auto old = tableFile(table);
    const QString path = old->path();
    const QString temporary = withExtension(temporarySibling(path), QFileInfo(path).suffix());
    try {
        format_->createTable(temporary, design);
        {
            auto fresh = format_->openTable(temporary, false);
            std::vector<int> column;
            for (const QString& name : sourceOf) {
                int c = -1;
                for (size_t i = 0; i < old->design().fields.size(); ++i)
                    if (!name.isEmpty() && sameName(old->design().fields[i].name, name)) c = static_cast<int>(i);
                column.push_back(c);
            }
            std::vector<Value> row, values(design.fields.size());
            // Deleted records are skipped, so the new file holds only live rows, numbered without
            // gaps.
            for (std::int64_t r = 0; r < old->recordCount(); ++r) {
                if (old->isDeleted(r)) continue;
                old->read(r, row);
                for (size_t i = 0; i < column.size(); ++i) values[i] = column[i] < 0 ? Value::null() : row[static_cast<size_t>(column[i])];
                fresh->append(values);
            }
            fresh->flush();
        }
        // Both the registry's entry and the old handle are dropped before the move, so nothing
        // here holds the file being replaced.
        registry_->forget(path);
        old.reset();
        format_->moveTable(temporary, path);
    } catch (...) {
        format_->removeTable(temporary);
        throw;
    }
}

void FolderDatabase::addField(const QString& table, const FieldInfo& field) {
    recorded([&] {
        TableInfo design = tableFile(table)->design();
        if (design.field(field.name)) throw EngineError(err::kFieldDefinedTwice, field.name);
        std::vector<QString> sourceOf = sameFields(design);
        FieldInfo added = field;
        // The new field goes last, and its empty sourceOf entry leaves it Null in every existing
        // row.
        added.ordinalPosition = static_cast<int>(design.fields.size());
        design.fields.push_back(added);
        sourceOf.push_back(QString());
        rewriteTable(table, design, sourceOf);
    });
}

void FolderDatabase::dropField(const QString& table, const QString& field) {
    recorded([&] {
        TableInfo design = tableFile(table)->design();
        if (!design.field(field)) throw EngineError(err::kItemNotFound, field);
        // A field used as a key by any index cannot be dropped until that index is.
        for (const auto& index : design.indexes)
            for (const auto& key : index.keys)
                if (sameName(key.field, field))
                    throw EngineError(err::kInvalidOperation,
                                      QStringLiteral("The field '%1' is part of the index '%2'; delete the index first.").arg(field, index.name));
        std::erase_if(design.fields, [&](const FieldInfo& f) { return sameName(f.name, field); });
        // Built from the design after the erase, so each remaining field reads its old column by
        // name.
        rewriteTable(table, design, sameFields(design));
    });
}

void FolderDatabase::renameField(const QString& table, const QString& from, const QString& to) {
    recorded([&] {
        TableInfo design = tableFile(table)->design();
        if (!design.field(from)) throw EngineError(err::kItemNotFound, from);
        if (!sameName(from, to) && design.field(to)) throw EngineError(err::kFieldDefinedTwice, to);
        // Taken before the rename, so the field at each position reads from its old name: renaming
        // Qty to Amount fills Amount from Qty.
        std::vector<QString> sourceOf = sameFields(design);
        for (auto& f : design.fields)
            if (sameName(f.name, from)) f.name = to;
        // Index keys follow the rename, so indexes keep naming the field.
        for (auto& index : design.indexes)
            for (auto& key : index.keys)
                if (sameName(key.field, from)) key.field = to;
        rewriteTable(table, design, sourceOf);
    });
}

}  // namespace veranth::engine::isam
