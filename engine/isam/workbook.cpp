/*
 * Loads a spreadsheet workbook into memory as tables, one for each sheet and one for each named
 * range, and serves each table through a shared view. Workbook::open keeps one Workbook per
 * canonical path. load reads the file's bytes, picks a reader by their first bytes, and builds
 * each table with sheetOf. Field types come from a JSON catalogue beside the file when its
 * fingerprint matches the bytes; otherwise they are inferred from the cells. Every design change
 * and every flush goes through save, which writes the sheets, leaves out named ranges and deleted
 * rows, and then rewrites the catalogue with the new fingerprint.
 */
#include "engine/isam/workbook.h"

#include "engine/conversions.h"
#include "engine/errors.h"
#include "engine/isam/folder_files.h"
#include "engine/isam/isam_errors.h"
#include "engine/isam/sheet_reading.h"
#include "engine/isam/sheet_writing.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace veranth::engine::isam {

namespace {

// The longest text a Text field holds. Longer strings make a Memo field, and every inferred Text
// field gets this size.
constexpr int kLongestText = 255;

// Table and field names compare without regard to case throughout, so "Sheet1" and "SHEET1" name
// the same table.
bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The catalogue sits beside the workbook, under the workbook's full name plus ".vxi", e.g.
// "book.xlsx.vxi".
QString cataloguePathOf(const QString& workbook) { return workbook + QStringLiteral(".vxi"); }

// The SHA-256 of the workbook's exact bytes, in hex. Any rewrite of the file by another program
// changes it, so the catalogue no longer matches.
QString fingerprintOf(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Only the suffix is looked at: .xlsx and .xlsm, in any case, give Xlsx, and any other suffix or
// none gives Xls. For an existing file, load replaces this with what its first bytes say.
Workbook::Format formatOfName(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm") ? Workbook::Format::Xlsx : Workbook::Format::Xls;
}

// What this engine wrote beside a workbook: the fingerprint of the bytes it saved and the designs
// of its sheets.
struct Catalogue {
    QString fingerprint;
    std::vector<TableInfo> tables;
};

// A catalogue that cannot be read counts as none: the workbook is then read as another
// program's, which loses nothing.
std::optional<Catalogue> readCatalogue(const QString& workbook) {
    QFile f(cataloguePathOf(workbook));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // At most 16 MiB is read. A longer catalogue is cut off, fails to parse as a JSON object, and
    // so counts as none.
    const QJsonDocument doc = QJsonDocument::fromJson(f.read(16 * 1024 * 1024));
    if (!doc.isObject()) return std::nullopt;
    Catalogue c;
    c.fingerprint = doc.object().value(QStringLiteral("fingerprint")).toString();
    for (const auto& t : doc.object().value(QStringLiteral("tables")).toArray()) {
        TableInfo table;
        table.name = t.toObject().value(QStringLiteral("name")).toString();
        for (const auto& fv : t.toObject().value(QStringLiteral("fields")).toArray()) {
            const QJsonObject o = fv.toObject();
            FieldInfo field;
            field.name = o.value(QStringLiteral("name")).toString();
            const int type = o.value(QStringLiteral("type")).toInt();
            // One unknown type code rejects the whole catalogue, not just that field, so no table
            // is left half-typed.
            if (!isKnownFieldType(type)) return std::nullopt;
            field.type = static_cast<FieldType>(type);
            field.size = o.value(QStringLiteral("size")).toInt();
            // Missing keys fall back: attributes to variable length, allowZeroLength to true.
            field.attributes = o.value(QStringLiteral("attributes")).toInt(field_attr::kVariable);
            field.allowZeroLength = o.value(QStringLiteral("allowZeroLength")).toBool(true);
            table.fields.push_back(field);
        }
        c.tables.push_back(table);
    }
    return c;
}

// Writes the designs of the saved sheets, in sheet order, together with the fingerprint of the
// bytes just saved. Indexes are not part of the catalogue.
void writeCatalogue(const QString& workbook, const QString& fingerprint, const std::vector<const TableInfo*>& tables) {
    QJsonArray list;
    for (const TableInfo* t : tables) {
        QJsonArray fields;
        for (const auto& f : t->fields)
            fields.append(QJsonObject{{QStringLiteral("name"), f.name},
                                      {QStringLiteral("type"), static_cast<int>(f.type)},
                                      {QStringLiteral("size"), f.size},
                                      {QStringLiteral("attributes"), f.attributes},
                                      {QStringLiteral("allowZeroLength"), f.allowZeroLength}});
        list.append(QJsonObject{{QStringLiteral("name"), t->name}, {QStringLiteral("fields"), fields}});
    }
    const QJsonObject root{{QStringLiteral("fingerprint"), fingerprint}, {QStringLiteral("tables"), list}};
    writeFileAtomically(cataloguePathOf(workbook), QJsonDocument(root).toJson(QJsonDocument::Indented));
}

// The field a column of cells reads as: one kind of value gives its type; a mix is text,
// so that no value is lost.
FieldInfo inferField(const QString& name, const std::vector<std::vector<Value>>& rows, size_t column) {
    // One flag per kind of value found. Null and missing cells set none, so an empty column has no
    // kind at all.
    bool numbers = false, texts = false, dates = false, flags = false;
    qsizetype longest = 0;
    for (const auto& row : rows) {
        if (column >= row.size() || row[column].isMissing()) continue;
        const Value& v = row[column];
        switch (v.type()) {
        case ValueType::Boolean: flags = true; break;
        case ValueType::Date: dates = true; break;
        case ValueType::String:
            texts = true;
            longest = std::max(longest, v.rawString().size());
            break;
        // Every other value type counts as a number.
        default: numbers = true; break;
        }
    }
    FieldInfo f;
    f.name = name;
    f.allowZeroLength = true;
    const int kinds = int(numbers) + int(texts) + int(dates) + int(flags);
    // Example: cells 1, 2.5 and an empty one give one kind and Double. Cells 3 and "abc" give two
    // kinds and fall through to text.
    if (kinds == 1 && numbers) f.type = FieldType::Double;
    else if (kinds == 1 && dates) f.type = FieldType::Date;
    else if (kinds == 1 && flags) f.type = FieldType::Boolean;
    else {
        // For a mix, the longest is measured over every value as text, since numbers and dates are
        // stored as text too. A column of strings alone already has its length, and an empty
        // column keeps 0 and becomes Text.
        if (kinds > 1)
            for (const auto& row : rows)
                if (column < row.size() && !row[column].isMissing()) longest = std::max(longest, toText(row[column]).size());
        // Example: a longest value of 300 characters gives Memo; 255 or fewer gives Text.
        f.type = longest > kLongestText ? FieldType::Memo : FieldType::Text;
    }
    // Text always gets the full 255, not the longest length seen, so later values up to that
    // length still fit.
    f.size = f.type == FieldType::Text ? kLongestText : defaultFieldSize(f.type);
    // Non-text types are marked fixed length. Text and Memo keep the attributes a FieldInfo starts
    // with.
    if (f.type != FieldType::Text && f.type != FieldType::Memo) f.attributes = field_attr::kFixed;
    return f;
}

}  // namespace

// One table in memory, a sheet or a named range, with its design and its rows of cells.
struct Workbook::Sheet {
    TableInfo design;
    std::vector<std::vector<Value>> rows;  // ragged: missing cells at the end are Null
    // One flag per row, parallel to rows. A deleted row stays in rows, so record numbers keep
    // their place; save leaves it out of the file.
    std::vector<char> deleted;
    // True for a named range. Its rows are only read, and save never writes it.
    bool range = false;
    // Weak, because the view holds the workbook and the workbook holds this sheet. A strong
    // pointer here would keep both alive in a cycle. The view is shared while some recordset holds
    // it.
    std::weak_ptr<TableFile> view;
};

namespace {

// Builds a table from rows of cells, the first of which names the fields. With `known`
// (what this engine wrote), the fields keep their engine types.
std::shared_ptr<Workbook::Sheet> sheetOf(const QString& path, const QString& name, std::vector<std::vector<Value>> cells,
                                         size_t width, const TableInfo* known) {
    auto sheet = std::make_shared<Workbook::Sheet>();
    sheet->design.name = name;
    // The first row is the header and the rest are data rows, so data row r is record r and is
    // reported as row r + 1.
    std::vector<Value> header = cells.empty() ? std::vector<Value>() : std::move(cells.front());
    if (!cells.empty()) cells.erase(cells.begin());
    // The width is the largest of the given width, any data row and the header, so a cell beyond
    // the header still gets a field.
    for (const auto& row : cells) width = std::max(width, row.size());
    width = std::max(width, header.size());
    std::vector<QString> names;
    // Kept case-folded, as names compare: a sheet may have thousands of columns.
    QSet<QString> folded;
    auto taken = [&](const QString& candidate) { return folded.contains(candidate.toCaseFolded()); };
    // There is always at least one field, so a sheet with no cells still gets F1.
    for (size_t c = 0; c < std::max<size_t>(width, 1); ++c) {
        QString n = c < header.size() && !header[c].isMissing() ? toText(header[c]).trimmed() : QString();
        // Example: headers "Name", "name" and a blank give "Name", "F2" and "F3". If "F2" were
        // already taken by an earlier header, the second would become "F2_2".
        if (n.isEmpty() || taken(n)) n = QStringLiteral("F%1").arg(c + 1);
        for (int k = 2; taken(n); ++k) n = QStringLiteral("F%1_%2").arg(c + 1).arg(k);
        folded.insert(n.toCaseFolded());
        names.push_back(n);
    }
    // The catalogue's types are used only when its field count and every name match the header,
    // case aside. Any other header gets inferred types for all its fields.
    const bool useKnown = known && known->fields.size() == names.size() && [&] {
        for (size_t i = 0; i < names.size(); ++i)
            if (!sameName(known->fields[i].name, names[i])) return false;
        return true;
    }();
    for (size_t c = 0; c < names.size(); ++c) {
        FieldInfo f = useKnown ? known->fields[c] : inferField(names[c], cells, c);
        // The header's spelling wins over the catalogue's, which may differ from it in case.
        f.name = names[c];
        f.ordinalPosition = static_cast<int>(c);
        sheet->design.fields.push_back(f);
    }
    for (size_t r = 0; r < cells.size(); ++r) {
        auto& row = cells[r];
        // Cells beyond the last field are dropped. Shorter rows stay ragged, and their missing
        // cells read as Null.
        if (row.size() > names.size()) row.resize(names.size());
        for (size_t c = 0; c < row.size(); ++c) {
            if (row[c].isMissing()) continue;
            const FieldInfo& f = sheet->design.fields[c];
            try {
                // A text field takes any value as its text, e.g. the number 12 becomes "12". Other
                // fields go through coerceForField, which may refuse the value.
                if (isTextual(f.type) && row[c].type() != ValueType::String) row[c] = Value(toText(row[c]));
                else row[c] = coerceForField(row[c], f.type, f.name);
            } catch (const EngineError& e) {
                // The failure names the file, the field and the 1-based data row, with the header
                // not counted.
                throw badStoredValue(path, f.name, static_cast<std::int64_t>(r) + 1, e.description());
            }
        }
    }
    sheet->rows = std::move(cells);
    // No row of a freshly loaded sheet is deleted.
    sheet->deleted.assign(sheet->rows.size(), 0);
    return sheet;
}

// The one table view of a sheet that every recordset on it shares.
class SheetTable : public TableFile {
public:
    // Holds the workbook and the sheet strongly, so both outlive every recordset on this view.
    SheetTable(std::shared_ptr<Workbook> book, std::shared_ptr<Workbook::Sheet> sheet)
        : book_(std::move(book)), sheet_(std::move(sheet)) {}

    const QString& path() const override { return book_->path(); }
    const TableInfo& design() const override { return sheet_->design; }
    // Deleted rows are counted too, so callers ask isDeleted for each record.
    std::int64_t recordCount() override { return static_cast<std::int64_t>(sheet_->rows.size()); }
    bool isDeleted(std::int64_t record) override { return sheet_->deleted.at(checked(record)) != 0; }
    void read(std::int64_t record, std::vector<Value>& out) override {
        const auto& row = sheet_->rows.at(checked(record));
        // Rows are ragged, so the output is sized to the design and filled with Null before the
        // stored cells are copied in.
        out.assign(sheet_->design.fields.size(), Value::null());
        for (size_t c = 0; c < row.size() && c < out.size(); ++c) out[c] = row[c];
    }
    bool canChangeRecords() const override { return true; }
    std::int64_t append(const std::vector<Value>& values) override {
        requireWritable();
        // Two rows are counted: the header and the new record. Example: with a limit of 10 rows, 8
        // records plus the header fill 9, and 8 + 2 = 10 is allowed. With 9 records, 9 + 2 = 11 is
        // refused.
        if (recordCount() + 2 > book_->limits().rows)
            throw EngineError(err::kNotSupported, QStringLiteral("The sheet '%1' of '%2' is full: a %3 sheet has %4 rows.")
                                                      .arg(sheet_->design.name, QFileInfo(path()).fileName(), book_->limits().format)
                                                      .arg(book_->limits().rows));
        // The row is fitted before beforeChange and before the sheet changes, so a value that does
        // not fit leaves the sheet as it was.
        std::vector<Value> row = fitted(values);
        beforeChange();
        sheet_->rows.push_back(std::move(row));
        sheet_->deleted.push_back(0);
        book_->markChanged();
        // The new record's number is its 0-based position, which is the last.
        return recordCount() - 1;
    }
    void overwrite(std::int64_t record, const std::vector<Value>& values) override {
        requireWritable();
        const size_t at = checked(record);
        std::vector<Value> row = fitted(values);
        beforeChange();
        sheet_->rows[at] = std::move(row);
        book_->markChanged();
    }
    void markDeleted(std::int64_t record) override {
        requireWritable();
        const size_t at = checked(record);
        beforeChange();
        // Only the flag is set. The row keeps its cells until save leaves it out of the file.
        sheet_->deleted[at] = 1;
        book_->markChanged();
    }
    void flush() override { book_->flush(); }

private:
    // Turns a 0-based record number into an index, refusing any number outside the rows. The
    // message gives the record 1-based.
    size_t checked(std::int64_t record) const {
        if (record < 0 || record >= static_cast<std::int64_t>(sheet_->rows.size()))
            throw EngineError(err::kInvalidArgumentEngine, QStringLiteral("record %1 is outside '%2'").arg(record + 1).arg(sheet_->design.name));
        return static_cast<size_t>(record);
    }
    void requireWritable() const {
        // A named range is refused first, with its own reason, before the workbook's read-only and
        // foreign-file checks.
        if (sheet_->range)
            throw EngineError(err::kNotSupported, QStringLiteral("'%1' is a named range of '%2'; its rows are read, not changed.")
                                                      .arg(sheet_->design.name, QFileInfo(path()).fileName()));
        book_->requireWritable();
    }
    // Refused here, at Update, rather than when the file is written: each value must fit a cell.
    std::vector<Value> fitted(const std::vector<Value>& values) const {
        // Values beyond the field count are ignored, missing values become Null, and fields given
        // no value stay Null.
        std::vector<Value> row(sheet_->design.fields.size(), Value::null());
        for (size_t c = 0; c < row.size() && c < values.size(); ++c) {
            // Each value is checked against the cell limits of the workbook's format before it is
            // coerced to the field's type.
            sheetCellFor(path(), sheet_->design.fields[c], values[c], book_->limits());
            row[c] = values[c].isMissing() ? Value::null() : coerceForField(values[c], sheet_->design.fields[c].type, sheet_->design.fields[c].name);
        }
        return row;
    }

    std::shared_ptr<Workbook> book_;
    std::shared_ptr<Workbook::Sheet> sheet_;
};

// Holds weak pointers, so a workbook stays in the registry only while something else holds it.
// Opening the same file while it is held returns the same object, with its unsaved changes.
QHash<QString, std::weak_ptr<Workbook>>& openWorkbooks() {
    static QHash<QString, std::weak_ptr<Workbook>> books;
    return books;
}

// A file that does not exist yet has no canonical path, so its absolute path is the key.
QString keyOf(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

}  // namespace

std::shared_ptr<Workbook> Workbook::open(const QString& path, bool readOnly) {
    const QString key = keyOf(path);
    // A held workbook is reused for a read-only request, or when it is itself writable. A writable
    // request for a workbook held read-only builds a new one, which then takes over the registry
    // entry.
    if (auto it = openWorkbooks().find(key); it != openWorkbooks().end())
        if (auto book = it->lock(); book && (readOnly || !book->readOnly_)) return book;
    const QFileInfo info(path);
    // A writable open may name a missing file in an existing folder. load then leaves the workbook
    // with no sheets, and the first save creates the file.
    if (!info.absoluteDir().exists() || info.isDir() || (readOnly && !info.exists())) throw EngineError(err::kFileNotFound, path);
    // Owned by a shared_ptr from the start, so table() can call shared_from_this.
    std::shared_ptr<Workbook> book(new Workbook());
    book->path_ = info.absoluteFilePath();
    book->readOnly_ = readOnly;
    book->load();
    openWorkbooks().insert(key, book);
    return book;
}

Workbook::~Workbook() {
    try {
        // Unsaved changes are written when the last holder lets go.
        flush();
    } catch (const EngineError&) {
        // Nothing can report it here; the file stays as it was last written.
    }
}

const SheetLimits& Workbook::limits() const { return format_ == Format::Xlsx ? xlsxLimits() : xlsLimits(); }

void Workbook::load() {
    format_ = formatOfName(path_);
    // A missing file gives a workbook with no sheets, in the format its suffix names.
    if (!QFileInfo::exists(path_)) return;
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) throw EngineError(err::kFileNotFound, path_);
    const QByteArray bytes = f.readAll();
    f.close();
    WorkbookContent content;
    // The first bytes choose the reader and the format, whatever the suffix says. A workbook under
    // the wrong suffix is therefore read, and later written, in the format it is actually in.
    if (bytes.startsWith(QByteArrayLiteral("PK\x03\x04"))) {
        format_ = Format::Xlsx;
        content = readXlsxWorkbook(path_, bytes);
    } else if (bytes.startsWith(QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))) {
        format_ = Format::Xls;
        content = readXlsWorkbook(path_, bytes);
    } else {
        // An empty file and any other content are both refused as malformed.
        throw malformedFile(path_, bytes.isEmpty() ? QStringLiteral("it is empty") : QStringLiteral("it is not an Excel workbook"));
    }
    const auto catalogue = readCatalogue(path_);
    // The catalogue counts only if it fingerprints exactly these bytes, that is, only if this
    // engine saved the file last.
    const bool ours = catalogue && catalogue->fingerprint == fingerprintOf(bytes);
    // A read-only open is never marked foreign, as it will not write. A writable open of a file
    // this engine did not save last keeps the reason, and requireWritable reports it.
    if (readOnly_) whyNotWritable_ = QString();
    else if (!ours)
        whyNotWritable_ = QStringLiteral("'%1' was written by another program, and writing it again from its values would lose its "
                                         "formulas and formatting; export into a new workbook instead")
                              .arg(QFileInfo(path_).fileName());
    // Finds a sheet's saved design by exact name, and only when the catalogue counts. Named ranges
    // never use it.
    auto knownTable = [&](const QString& name) -> const TableInfo* {
        if (!ours) return nullptr;
        for (const auto& t : catalogue->tables)
            if (t.name == name) return &t;
        return nullptr;
    };
    for (auto& grid : content.sheets) {
        const QString name = grid.name;
        for (const auto& range : content.ranges)
            if (sameName(range.sheet, name)) {
                std::vector<std::vector<Value>> cells;
                // Rows and columns are clipped to the sheet's cells, so a range reaching past them
                // yields shorter or fewer rows.
                for (int r = range.firstRow; r <= range.lastRow && r < static_cast<int>(grid.rows.size()); ++r) {
                    const auto& source = grid.rows[static_cast<size_t>(r)];
                    std::vector<Value> row;
                    for (int c = range.firstColumn; c <= range.lastColumn && c < static_cast<int>(source.size()); ++c)
                        row.push_back(source[static_cast<size_t>(c)]);
                    cells.push_back(std::move(row));
                }
                // When a range of the same name is already loaded, the first one is kept and the
                // cells just cut for this one are discarded.
                if (indexOf(range.name) >= 0 && sheets_[static_cast<size_t>(indexOf(range.name))]->range) continue;
                // Passing the range's width gives each of its columns a field even when the cells
                // are empty; e.g. columns 2 to 4 give width 3. A range's types are always
                // inferred.
                auto sheet = sheetOf(path_, range.name, std::move(cells), static_cast<size_t>(range.lastColumn - range.firstColumn + 1), nullptr);
                sheet->range = true;
                sheets_.push_back(sheet);
            }
        // The sheet's own table, typed from the catalogue when its design is known.
        sheets_.push_back(sheetOf(path_, name, std::move(grid.rows), 0, knownTable(name)));
    }
}

int Workbook::indexOf(const QString& given) const {
    // Names are trimmed before matching, so " Sheet1 " finds Sheet1.
    const QString name = given.trimmed();
    // A named range of the same name as a sheet is found first; the sheet is "Name$".
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < sheets_.size(); ++i)
            if (sheets_[i]->range == (pass == 0) && sameName(sheets_[i]->design.name, name)) return static_cast<int>(i);
    // Example: with a range "Data" and a sheet "Data", the name "Data" finds the range and "Data$"
    // finds the sheet. A sheet whose own name ends in "$" is already found by the two passes
    // above.
    if (name.endsWith(QLatin1Char('$')))
        for (size_t i = 0; i < sheets_.size(); ++i)
            if (!sheets_[i]->range && sameName(sheets_[i]->design.name + QLatin1Char('$'), name)) return static_cast<int>(i);
    return -1;
}

QStringList Workbook::tableNames() const {
    QStringList names;
    for (const auto& s : sheets_) {
        bool shadowed = false;
        // A sheet shadowed by a range of the same name is listed as "Name$", so every listed name
        // leads back to its own table through indexOf.
        if (!s->range)
            for (const auto& other : sheets_)
                shadowed = shadowed || (other->range && sameName(other->design.name, s->design.name));
        names << (shadowed ? s->design.name + QLatin1Char('$') : s->design.name);
    }
    return names;
}

bool Workbook::isRange(const QString& name) const {
    const int i = indexOf(name);
    return i >= 0 && sheets_[static_cast<size_t>(i)]->range;
}

std::shared_ptr<TableFile> Workbook::table(const QString& name) {
    const int i = indexOf(name);
    if (i < 0) return nullptr;
    auto& sheet = sheets_[static_cast<size_t>(i)];
    // Every caller gets the same live view while any caller holds it, so all recordsets on a sheet
    // share one view.
    if (auto view = sheet->view.lock()) return view;
    auto view = std::make_shared<SheetTable>(shared_from_this(), sheet);
    sheet->view = view;
    return view;
}

void Workbook::requireWritable() const {
    // Read-only is checked first, then the reason a foreign file may not be rewritten.
    if (readOnly_) throw EngineError(err::kReadOnly, path_);
    if (!whyNotWritable_.isEmpty()) throw EngineError(err::kNotSupported, whyNotWritable_ + QLatin1Char('.'));
}

void Workbook::createTable(const TableInfo& given) {
    requireWritable();
    if (indexOf(given.name) >= 0) throw EngineError(err::kTableExists, given.name);
    TableInfo design = given;
    // Sheets keep no indexes, so any in the given design are dropped.
    design.indexes.clear();
    // A design that breaks the format's limits is refused before anything changes.
    requireSheetDesign(path_, design, limits());
    auto sheet = std::make_shared<Sheet>();
    sheet->design = design;
    // The new sheet has no rows. It is saved at once and removed again if saving fails, so memory
    // and file agree.
    sheets_.push_back(sheet);
    changed_ = true;
    try {
        save();
    } catch (...) {
        sheets_.pop_back();
        throw;
    }
}

void Workbook::dropTable(const QString& name) {
    requireWritable();
    const int i = indexOf(name);
    if (i < 0) throw EngineError(err::kInputTableNotFound, name);
    // Kept so that a failed save can put the sheet back in its place.
    auto removed = sheets_[static_cast<size_t>(i)];
    sheets_.erase(sheets_.begin() + i);
    changed_ = true;
    try {
        save();
    } catch (...) {
        sheets_.insert(sheets_.begin() + i, removed);
        throw;
    }
}

void Workbook::renameTable(const QString& from, const QString& to) {
    requireWritable();
    const int i = indexOf(from);
    if (i < 0) throw EngineError(err::kInputTableNotFound, from);
    const int existing = indexOf(to);
    // Finding the table itself is allowed, so a rename that changes only case goes ahead.
    if (existing >= 0 && existing != i) throw EngineError(err::kTableExists, to);
    auto& design = sheets_[static_cast<size_t>(i)]->design;
    TableInfo renamed = design;
    renamed.name = to;
    requireSheetDesign(path_, renamed, limits());
    const QString old = design.name;
    design.name = to;
    changed_ = true;
    try {
        save();
    } catch (...) {
        design.name = old;
        throw;
    }
}

// Gives a table new fields and rebuilds every row. sourceOf[c] is the old column that new column c
// takes, or -1 for a column that starts Null; it needs an entry for every new field. Example: old
// fields A, B, C with new fields A, C and sourceOf {0, 2} drops B.
void Workbook::reshapeTable(const QString& name, const std::vector<FieldInfo>& fields, const std::vector<int>& sourceOf) {
    requireWritable();
    const int i = indexOf(name);
    if (i < 0) throw EngineError(err::kInputTableNotFound, name);
    auto& sheet = *sheets_[static_cast<size_t>(i)];
    TableInfo design = sheet.design;
    design.fields = fields;
    // Ordinal positions follow the new order.
    for (size_t c = 0; c < design.fields.size(); ++c) design.fields[c].ordinalPosition = static_cast<int>(c);
    requireSheetDesign(path_, design, limits());
    std::vector<std::vector<Value>> rows;
    rows.reserve(sheet.rows.size());
    for (const auto& old : sheet.rows) {
        std::vector<Value> row(fields.size(), Value::null());
        for (size_t c = 0; c < fields.size(); ++c)
            if (sourceOf[c] >= 0 && static_cast<size_t>(sourceOf[c]) < old.size()) row[c] = old[static_cast<size_t>(sourceOf[c])];
        rows.push_back(std::move(row));
    }
    // Swapped rather than assigned, so the old design and rows are at hand to swap back if save
    // fails. The deleted flags still line up, because the row count is unchanged.
    std::swap(sheet.design, design);
    std::swap(sheet.rows, rows);
    changed_ = true;
    try {
        save();
    } catch (...) {
        std::swap(sheet.design, design);
        std::swap(sheet.rows, rows);
        throw;
    }
}

void Workbook::flush() {
    if (changed_) save();
}

void Workbook::save() {
    // Each SheetToWrite points into the sheets' own rows, which do not move while save runs.
    std::vector<SheetToWrite> out;
    std::vector<const TableInfo*> designs;
    for (const auto& s : sheets_) {
        // Named ranges are never written; their cells remain only as part of their sheet.
        if (s->range) continue;
        SheetToWrite sheet;
        sheet.name = s->design.name;
        sheet.fields = s->design.fields;
        for (size_t r = 0; r < s->rows.size(); ++r)
            if (!s->deleted[r]) sheet.rows.push_back(&s->rows[r]);
        out.push_back(std::move(sheet));
        designs.push_back(&s->design);
    }
    // A workbook without a sheet is no workbook: the file goes.
    if (out.empty()) {
        // If the file cannot be removed, the catalogue and the changed flag stay as they were.
        if (QFileInfo::exists(path_) && !QFile::remove(path_)) throw writeFailed(path_, QStringLiteral("it could not be deleted"));
        QFile::remove(cataloguePathOf(path_));
        changed_ = false;
        return;
    }
    QByteArray bytes;
    // An .xls workbook is built in memory. An .xlsx workbook is written to a temporary file beside
    // the target and read back, because the fingerprint must be taken from the exact bytes that
    // were written.
    if (format_ == Format::Xls) {
        bytes = xlsWorkbookBytes(path_, out);
        writeFileAtomically(path_, bytes);
    } else {
        const QString temporary = temporarySibling(path_);
        try {
            writeXlsxWorkbook(temporary, path_, out);
            QFile f(temporary);
            if (!f.open(QIODevice::ReadOnly)) throw writeFailed(path_, f.errorString());
            bytes = f.readAll();
        } catch (...) {
            // On any failure the temporary file goes, and the target file is left as it was.
            QFile::remove(temporary);
            throw;
        }
        replaceFile(temporary, path_);
    }
    // The catalogue is written last, with the fingerprint of the bytes just written, so the next
    // load of this file takes it as this engine's own.
    writeCatalogue(path_, fingerprintOf(bytes), designs);
    changed_ = false;
}

std::vector<WorkbookTable> readWorkbookTables(const QString& path) {
    // A read-only open may reuse a workbook already open in this process, whether it is writable
    // or not.
    auto book = Workbook::open(path, true);
    std::vector<WorkbookTable> tables;
    // Every listed table is read, named ranges and "Name$" sheets included. read pads each row to
    // the design.
    for (const QString& name : book->tableNames()) {
        auto file = book->table(name);
        WorkbookTable t;
        t.design = file->design();
        for (std::int64_t r = 0; r < file->recordCount(); ++r) {
            std::vector<Value> row;
            file->read(r, row);
            t.rows.push_back(std::move(row));
        }
        tables.push_back(std::move(t));
    }
    return tables;
}

}  // namespace veranth::engine::isam
