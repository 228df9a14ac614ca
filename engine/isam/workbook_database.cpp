/*
 * Presents a Workbook as a database whose tables are its sheets and named ranges, turning database
 * calls into workbook operations. open resolves the file name and opens the shared Workbook, and
 * table access goes through the workbook's shared views. A recordset on a table is opened
 * read-only, with the reason, whenever the database, the workbook or a named range cannot be
 * changed. Each field change is expressed as a new field list plus a map from new to old columns,
 * which Workbook::reshapeTable applies and saves. Index calls keep nothing.
 */
#include "engine/isam/workbook_database.h"

#include "engine/isam/file_recordsets.h"

#include <QFileInfo>

namespace veranth::engine::isam {

namespace {

// Names compare without regard to case, as they do in the workbook.
bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The identity map {0, 1, ..., n-1}: each new column takes the old column at its own place.
std::vector<int> sameColumns(const TableInfo& design) {
    std::vector<int> columns;
    for (size_t i = 0; i < design.fields.size(); ++i) columns.push_back(static_cast<int>(i));
    return columns;
}

// Returns -1 when no field has the name.
int columnOf(const TableInfo& design, const QString& field) {
    for (size_t i = 0; i < design.fields.size(); ++i)
        if (sameName(design.fields[i].name, field)) return static_cast<int>(i);
    return -1;
}

}  // namespace

std::shared_ptr<WorkbookDatabase> WorkbookDatabase::open(std::shared_ptr<EngineContext> context, const QString& given, QString connect,
                                                         bool readOnly) {
    // Surrounding spaces do not count, and an empty name is a missing file.
    QString file = given.trimmed();
    if (file.isEmpty()) throw EngineError(err::kFileNotFound, given);
    // A name without an extension is the .xls workbook of that name, unless the file exists as given.
    if (!QFileInfo::exists(file) && QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".xls");
    std::shared_ptr<WorkbookDatabase> db(new WorkbookDatabase(std::move(context), std::move(connect), readOnly));
    // Workbook::open may return a workbook already open for this path, shared with other
    // databases.
    db->book_ = Workbook::open(file, readOnly);
    db->wireTableDefs();
    return db;
}

QString WorkbookDatabase::version() const {
    return book_->format() == Workbook::Format::Xlsx ? QStringLiteral("Excel (.xlsx)") : QStringLiteral("Excel 5.0");
}

void WorkbookDatabase::requireWritable() const {
    // The database's own checks come first, then the workbook's read-only and foreign-file checks.
    FileTablesDatabase::requireWritable();
    book_->requireWritable();
}

std::shared_ptr<TableFile> WorkbookDatabase::tableFile(const QString& table) {
    requireOpen();
    // A null view means there is no such table. It becomes not-found here, while hasTable takes
    // the null as false.
    auto file = book_->table(table);
    if (!file) throw EngineError(err::kInputTableNotFound, table);
    return file;
}

// The reference points into the workbook's sheet, so it reflects later design changes to that
// table.
const TableInfo& WorkbookDatabase::designOf(const QString& table) { return tableFile(table)->design(); }

QStringList WorkbookDatabase::tableNames() { return book_->tableNames(); }

bool WorkbookDatabase::hasTable(const QString& table) { return book_->table(table) != nullptr; }

void WorkbookDatabase::flushFiles() { book_->flush(); }

std::shared_ptr<Recordset> WorkbookDatabase::openTableRecordset(const QString& table, RecordsetType type, int options) {
    auto file = tableFile(table);
    QString why = QStringLiteral("The database was opened read-only.");
    // Instead of failing, the recordset opens read-only when the database is read-only, the
    // workbook may not be written, or the table is a named range.
    bool readOnly = readOnly_;
    if (!readOnly) {
        try {
            book_->requireWritable();
            if (book_->isRange(table)) {
                readOnly = true;
                why = QStringLiteral("'%1' is a named range; its rows are read, not changed.").arg(table);
            }
        } catch (const EngineError& e) {
            // The workbook's own reason, e.g. that another program wrote the file, becomes the
            // recordset's reason.
            readOnly = true;
            why = e.description();
        }
    }
    // The recordset is named by the design's spelling of the table name, not the caller's.
    return openFileRecordset(context_, file, file->design().name, type, options, readOnly, why);
}

void WorkbookDatabase::createTable(const TableInfo& given) {
    recorded([&] {
        requireWritable();
        if (given.name.trimmed().isEmpty()) throw EngineError(err::kInvalidArgumentEngine, QStringLiteral("a table needs a name"));
        if (!given.connect.trimmed().isEmpty())
            throw EngineError(err::kNotSupported, QStringLiteral("A workbook cannot hold attached tables."));
        if (given.fields.empty()) throw EngineError(err::kInvalidArgumentEngine, QStringLiteral("table '%1' has no fields").arg(given.name));
        TableInfo table = given;
        for (size_t i = 0; i < table.fields.size(); ++i) {
            // Ordinal positions follow the given order. Field names must differ, case aside: "Id"
            // followed by "ID" is refused as defined twice.
            table.fields[i].ordinalPosition = static_cast<int>(i);
            for (size_t j = 0; j < i; ++j)
                if (sameName(table.fields[i].name, table.fields[j].name)) throw EngineError(err::kFieldDefinedTwice, table.fields[i].name);
        }
        book_->createTable(table);
    });
}

void WorkbookDatabase::dropTable(const QString& table) {
    recorded([&] {
        requireWritable();
        // Named ranges are only read, so they cannot be dropped or renamed here.
        if (book_->isRange(table)) throw EngineError(err::kNotSupported, QStringLiteral("'%1' is a named range; it cannot be deleted here.").arg(table));
        book_->dropTable(table);
    });
}

void WorkbookDatabase::renameTable(const QString& from, const QString& to) {
    recorded([&] {
        requireWritable();
        if (book_->isRange(from)) throw EngineError(err::kNotSupported, QStringLiteral("'%1' is a named range; it cannot be renamed here.").arg(from));
        book_->renameTable(from, to);
    });
}

void WorkbookDatabase::updateTable(const TableInfo&) {
    // Always refused: there is nowhere in a workbook to keep table rules.
    recorded([&] { throw EngineError(err::kNotSupported, QStringLiteral("A workbook keeps no validation rules.")); });
}

void WorkbookDatabase::updateField(const QString&, const FieldInfo&) {
    recorded([&] { throw EngineError(err::kNotSupported, QStringLiteral("A workbook keeps no rules or properties of its fields.")); });
}

void WorkbookDatabase::addField(const QString& table, const FieldInfo& field) {
    recorded([&] {
        requireWritable();
        const TableInfo& design = designOf(table);
        if (design.field(field.name)) throw EngineError(err::kFieldDefinedTwice, field.name);
        std::vector<FieldInfo> fields = design.fields;
        // The new field goes last. With three old fields, sourceOf is {0, 1, 2, -1}, so every row
        // gets Null in the new column.
        fields.push_back(field);
        std::vector<int> sourceOf = sameColumns(design);
        sourceOf.push_back(-1);
        book_->reshapeTable(table, fields, sourceOf);
    });
}

void WorkbookDatabase::dropField(const QString& table, const QString& field) {
    recorded([&] {
        requireWritable();
        const TableInfo& design = designOf(table);
        const int column = columnOf(design, field);
        if (column < 0) throw EngineError(err::kItemNotFound, field);
        if (design.fields.size() == 1)
            throw EngineError(err::kInvalidOperation, QStringLiteral("'%1' is the last field of '%2'.").arg(field, design.name));
        std::vector<FieldInfo> fields = design.fields;
        std::vector<int> sourceOf = sameColumns(design);
        fields.erase(fields.begin() + column);
        // Example: dropping column 1 of three leaves sourceOf {0, 2}, and each row keeps its old
        // columns 0 and 2.
        sourceOf.erase(sourceOf.begin() + column);
        book_->reshapeTable(table, fields, sourceOf);
    });
}

void WorkbookDatabase::renameField(const QString& table, const QString& from, const QString& to) {
    recorded([&] {
        requireWritable();
        const TableInfo& design = designOf(table);
        const int column = columnOf(design, from);
        if (column < 0) throw EngineError(err::kItemNotFound, from);
        // A change of case only is allowed, since the name then finds the same field.
        if (!sameName(from, to) && design.field(to)) throw EngineError(err::kFieldDefinedTwice, to);
        std::vector<FieldInfo> fields = design.fields;
        fields[static_cast<size_t>(column)].name = to;
        // Only the name changes, so each column keeps its own cells.
        book_->reshapeTable(table, fields, sameColumns(design));
    });
}

// Accepted so that copying a design with its indexes into a workbook succeeds; a workbook
// has nowhere to keep an index, so nothing is kept and nothing is enforced.
void WorkbookDatabase::addIndex(const QString& table, const IndexInfo& index) {
    recorded([&] {
        // Only the table, the index name and the key fields are checked. requireWritable is not
        // called, so this also succeeds on a read-only database.
        const TableInfo& design = designOf(table);
        if (index.name.trimmed().isEmpty()) throw EngineError(err::kInvalidArgumentEngine, QStringLiteral("an index needs a name"));
        for (const auto& key : index.keys)
            if (!design.field(key.field)) throw EngineError(err::kItemNotFound, key.field);
    });
}

void WorkbookDatabase::dropIndex(const QString& table, const QString& index) {
    recorded([&] {
        // The table must exist. Since no index is ever kept, any index name is not found.
        designOf(table);
        throw EngineError(err::kItemNotFound, index);
    });
}

void WorkbookDatabase::renameIndex(const QString& table, const QString& from, const QString&) {
    recorded([&] {
        // As with dropIndex, the table must exist, and there is never an index to rename.
        designOf(table);
        throw EngineError(err::kItemNotFound, from);
    });
}

}  // namespace veranth::engine::isam
