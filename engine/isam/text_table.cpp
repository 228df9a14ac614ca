/*
 * Presents one delimited or fixed-width text file as a table. open reads the whole file into
 * bytes_ and settles its code page; describeColumns then has findRecords index where each record
 * starts and takes the fields from the schema.ini columns or guesses them from every cell. Each
 * read splits one record again from bytes_, through DelimitedScanner or the fixed widths. append
 * builds records in tail_ with offsets past the end of bytes_; flush writes tail_ to the file, and
 * loadRecord rereads the file when such a record is read.
 */
#include "engine/isam/text_table.h"

#include "engine/conversions.h"
#include "engine/isam/isam_errors.h"
#include "engine/isam/text_cell_codec.h"

#include <QFileInfo>
#include <QSet>

namespace veranth::engine::isam {

namespace {

// tail_ is written to the file once it holds this much (1 MiB).
constexpr qsizetype kPendingBytes = 1024 * 1024;
const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kLineEnd("\r\n");

bool hasHighBytes(const QByteArray& b) {
    for (char c : b)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// Without a byte order mark or a schema.ini character set, text that is valid UTF-8 and not
// plain ASCII is UTF-8; anything else is the single-byte default.
CodePage guessCodePage(const QByteArray& bytes, qsizetype start) {
    // Only the first MiB is examined.
    const QByteArray sample = bytes.mid(start, 1 << 20);
    // Pure ASCII reads the same either way, so the single-byte default is taken.
    if (!hasHighBytes(sample)) return CodePage::windows1252();
    const QString decoded = QString::fromUtf8(sample);
    // A character cut at the end of the sample is not a sign of another code page.
    const qsizetype bad = decoded.indexOf(QChar::ReplacementCharacter);
    if (bad < 0 || bad >= decoded.size() - 2) return CodePage::utf8();
    return CodePage::windows1252();
}

// A blank name becomes F plus the 1-based position; a name already taken, compared without case,
// gets 1, 2, ... appended until free: "Amount" then "amount" give "Amount" and "amount1".
QString uniqueName(QString name, QSet<QString>& seen, int position) {
    if (name.trimmed().isEmpty()) name = QStringLiteral("F%1").arg(position);
    QString candidate = name;
    for (int n = 1; seen.contains(candidate.toUpper()); ++n) candidate = QStringLiteral("%1%2").arg(name).arg(n);
    seen.insert(candidate.toUpper());
    return candidate;
}

// Embedded quotes are doubled: a"b becomes "a""b".
QString quoted(const QString& text) { return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

}  // namespace

// A UTF-8 byte order mark outranks everything, and one that contradicts the schema.ini code page
// is refused; without a mark, schema.ini's code page wins over the guess. The chosen code page is
// stored back in layout_.
std::shared_ptr<TextTable> TextTable::open(const QString& path, bool readOnly, const std::optional<TextLayoutDescription>& layout) {
    std::shared_ptr<TextTable> t(new TextTable());
    t->path_ = path;
    // A file this process cannot write opens read-only even when writing was asked for.
    t->readOnly_ = readOnly || !QFileInfo(path).isWritable();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw EngineError(err::kFileNotFound, path);
    t->bytes_ = f.readAll();
    if (layout) t->layout_ = *layout;
    if (t->bytes_.startsWith(kUtf8Bom)) {
        t->bodyStart_ = kUtf8Bom.size();
        if (t->layout_.codePage && !t->layout_.codePage->isUtf8())
            throw malformedFile(path, QStringLiteral("it starts with a UTF-8 byte order mark but schema.ini names code page %1")
                                          .arg(t->layout_.codePage->name()));
        t->codePage_ = CodePage::utf8();
    } else {
        // value_or evaluates its argument, so the guess runs even when schema.ini names a code
        // page.
        t->codePage_ = t->layout_.codePage.value_or(guessCodePage(t->bytes_, 0));
    }
    t->layout_.codePage = t->codePage_;
    // Passes the caller's layout, not layout_, so describeColumns can tell whether schema.ini
    // listed columns.
    t->describeColumns(layout);
    return t;
}

// Fills starts_ with the byte offset of each record, header included. Fixed-width files take one
// record per line; delimited ones let DelimitedScanner report where each record ends.
void TextTable::findRecords() {
    starts_.clear();
    qsizetype pos = bodyStart_;
    if (layout_.fixedWidth) {
        qsizetype start = 0, end = 0;
        while (nextLine(bytes_, pos, start, end)) starts_.push_back(start);
        return;
    }
    const DelimitedScanner scanner(bytes_, layout_.delimiter);
    qsizetype start = pos;
    std::vector<TextCell> cells;
    while (true) {
        while (start < bytes_.size() && (bytes_[start] == '\r' || bytes_[start] == '\n')) ++start;
        pos = start;
        // The 1-based number of the record being scanned, counting the header.
        if (!scanner.next(pos, cells, path_, static_cast<qsizetype>(starts_.size()) + 1)) break;
        starts_.push_back(start);
        start = pos;
    }
}

void TextTable::describeColumns(const std::optional<TextLayoutDescription>& given) {
    findRecords();
    std::vector<QString> headerNames;
    if (layout_.header && !starts_.empty()) {
        std::vector<bool> quotedCells;
        // A fixed-width header line is dropped without being read; the schema.ini column names
        // stand in for it.
        if (layout_.fixedWidth && !layout_.columns.empty()) {
            for (const auto& c : layout_.columns) headerNames.push_back(c.name);
        } else if (!layout_.fixedWidth) {
            widths_.clear();
            headerNames = cellTexts(0, &quotedCells);
        }
        // From here on starts_ holds data records only, so recordCount and record indexes exclude
        // the header.
        starts_.erase(starts_.begin());
    }
    design_ = TableInfo();
    design_.name = QFileInfo(path_).completeBaseName();
    QSet<QString> seen;
    if (given && !given->columns.empty()) {
        for (const auto& c : given->columns) {
            FieldInfo f;
            f.name = uniqueName(c.name, seen, static_cast<int>(design_.fields.size()) + 1);
            f.type = c.type;
            // Text takes the schema.ini width capped at 255 (300 gives 255), or 255 when no width
            // is given; other types take their default size.
            f.size = c.type == FieldType::Text ? (c.width > 0 ? std::min(c.width, 255) : 255) : defaultFieldSize(c.type);
            f.allowZeroLength = true;
            design_.fields.push_back(f);
            widths_.push_back(c.width);
        }
    } else {
        // Fixed-width records cannot be split without widths, so guessing is only for delimited
        // files.
        if (layout_.fixedWidth) throw malformedFile(path_, QStringLiteral("a fixed-length file needs its columns in schema.ini"));
        size_t columns = headerNames.size();
        std::vector<TextTypeGuess> guesses(columns);
        // Every data record is split once to guess the types, so opening costs a full pass over
        // the file.
        for (std::int64_t r = 0; r < recordCount(); ++r) {
            const auto texts = cellTexts(r, nullptr);
            if (texts.size() > guesses.size()) guesses.resize(texts.size());
            for (size_t i = 0; i < texts.size(); ++i) guesses[i].see(texts[i]);
        }
        // Columns past the header that never hold a value come from trailing separators.
        while (guesses.size() > columns && !guesses.back().sawValue()) guesses.pop_back();
        // Ragged rows can widen the table: cells past the header that do hold values add columns
        // named F plus their position.
        columns = std::max(columns, guesses.size());
        for (size_t i = 0; i < columns; ++i) {
            FieldInfo f;
            f.name = uniqueName(i < headerNames.size() ? headerNames[i].trimmed() : QString(), seen, static_cast<int>(i) + 1);
            f.type = guesses[i].type();
            f.size = f.type == FieldType::Text ? guesses[i].textSize() : defaultFieldSize(f.type);
            f.allowZeroLength = true;
            design_.fields.push_back(f);
        }
        layout_.columns.clear();
        // The guessed design is written into layout_, with Text widths, so the layout describes
        // the fields just built.
        for (const auto& f : design_.fields) layout_.columns.push_back({f.name, f.type, f.type == FieldType::Text ? f.size : 0});
    }
    // Ordinal positions are 0-based, in field order.
    for (size_t i = 0; i < design_.fields.size(); ++i) design_.fields[i].ordinalPosition = static_cast<int>(i);
}

// Splits one record into decoded cell texts; an index past starts_ reads from bodyStart_.
// Fixed-width cells are trimmed and never quoted; delimited ones are kept as decoded, with their
// quoted flags.
std::vector<QString> TextTable::cellTexts(std::int64_t record, std::vector<bool>* quotedCells) {
    // Called first, so a record that so far exists only in the file is in bytes_ before its offset
    // is used.
    loadRecord(record);
    std::vector<QString> texts;
    const qsizetype start = record < static_cast<std::int64_t>(starts_.size()) ? starts_[static_cast<size_t>(record)] : bodyStart_;
    if (layout_.fixedWidth) {
        qsizetype pos = start, lineStart = 0, lineEnd = 0;
        nextLine(bytes_, pos, lineStart, lineEnd);
        const QString line = codePage_.decode(bytes_.constData() + lineStart, lineEnd - lineStart);
        qsizetype offset = 0;
        for (int width : widths_) {
            // Widths count decoded characters, not bytes, and trimming drops the padding spaces of
            // each column.
            texts.push_back(line.mid(offset, width).trimmed());
            offset += width;
        }
        if (quotedCells) quotedCells->assign(texts.size(), false);
        return texts;
    }
    const DelimitedScanner scanner(bytes_, layout_.delimiter);
    qsizetype pos = start;
    scanner.next(pos, cells_, path_, record + 1);
    for (const auto& cell : cells_) {
        const QByteArray raw = cellBytes(bytes_, cell);
        texts.push_back(codePage_.decode(raw));
    }
    if (quotedCells) {
        quotedCells->clear();
        for (const auto& cell : cells_) quotedCells->push_back(cell.quoted);
    }
    return texts;
}

void TextTable::read(std::int64_t record, std::vector<Value>& out) {
    // Messages number records from 1 and count the header line.
    if (record < 0 || record >= recordCount())
        throw EngineError(err::kInvalidArgumentEngine, QStringLiteral("record %1 is outside '%2'").arg(record + 1).arg(path_));
    const auto& fields = design_.fields;
    loadRecord(record);
    // Delimited records take the byte-level path; what follows is the fixed-width one.
    if (!layout_.fixedWidth) return readDelimited(record, out);
    std::vector<bool> quotedCells;
    const auto texts = cellTexts(record, &quotedCells);
    // Cells beyond the fields are allowed only when blank.
    for (size_t i = fields.size(); i < texts.size(); ++i)
        if (!texts[i].trimmed().isEmpty())
            throw malformedFile(path_, QStringLiteral("record %1 has %2 fields; the table has %3")
                                           .arg(record + 1 + (layout_.header ? 1 : 0)).arg(texts.size()).arg(fields.size()));
    out.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i >= texts.size()) {
            out[i] = Value::null();
            continue;
        }
        // Fixed-width cells are never quoted, so an empty one always reads as null.
        const auto value = textToValue(texts[i], quotedCells[i], fields[i].type);
        if (!value)
            throw badStoredValue(path_, fields[i].name, record + (layout_.header ? 1 : 0),
                                 QStringLiteral("'%1' is not a %2 value").arg(texts[i].left(40), fieldTypeName(fields[i].type)));
        out[i] = *value;
    }
}

// Numeric, date and Boolean cells go to fastTextToValue on the raw bytes; only cells it declines,
// text cells and cells with doubled quotes are decoded and passed to textToValue.
void TextTable::readDelimited(std::int64_t record, std::vector<Value>& out) {
    const auto& fields = design_.fields;
    const DelimitedScanner scanner(bytes_, layout_.delimiter);
    qsizetype pos = starts_[static_cast<size_t>(record)];
    scanner.next(pos, cells_, path_, record + 1);
    const std::int64_t shown = record + 1 + (layout_.header ? 1 : 0);
    // Extra trailing cells must be all spaces, as a trailing delimiter leaves; any other byte
    // means the row is longer than the table.
    for (size_t i = fields.size(); i < cells_.size(); ++i)
        for (qsizetype b = 0; b < cells_[i].length; ++b)
            if (bytes_[cells_[i].start + b] != ' ')
                throw malformedFile(path_, QStringLiteral("record %1 has %2 fields; the table has %3").arg(shown).arg(cells_.size()).arg(fields.size()));
    out.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i >= cells_.size()) {
            out[i] = Value::null();
            continue;
        }
        const TextCell& cell = cells_[i];
        const FieldType type = fields[i].type;
        // Empty cells stay on the slow path, where a quoted empty and a missing value are told
        // apart.
        if (!isTextual(type) && cell.length > 0 && !cell.escapedQuotes) {
            if (auto fast = fastTextToValue(bytes_.constData() + cell.start, cell.length, type)) {
                out[i] = std::move(*fast);
                continue;
            }
        }
        // Only cells with doubled quotes need cellBytes to undo them; others are sliced straight
        // from bytes_.
        const QString text = codePage_.decode(cell.escapedQuotes ? cellBytes(bytes_, cell) : bytes_.mid(cell.start, cell.length));
        auto value = textToValue(text, cell.quoted, type);
        if (!value)
            throw badStoredValue(path_, fields[i].name, shown - 1,
                                 QStringLiteral("'%1' is not a %2 value").arg(text.left(40), fieldTypeName(type)));
        out[i] = std::move(*value);
    }
}

// Any character the code page has no place for refuses the whole text, and the message names that
// character and its code in hex.
void TextTable::encodeInto(QByteArray& out, const QString& text, const QString& field) const {
    QChar bad;
    if (!codePage_.encode(text, out, &bad))
        throw EngineError::withDescription(
            err::kConversionError, QStringLiteral("The field '%1' of '%2' cannot hold the character '%3' (U+%4): code page %5 has no place for it.")
                                       .arg(field, QFileInfo(path_).fileName(), QString(bad))
                                       .arg(bad.unicode(), 4, 16, QLatin1Char('0'))
                                       .arg(codePage_.name()));
}

// Returns the new record's index. Its starts_ entry lies past bytes_, counting flushed bytes and
// the tail, which is how loadRecord knows to reread the file.
std::int64_t TextTable::append(const std::vector<Value>& values) {
    if (readOnly_) throw EngineError(err::kReadOnly, path_);
    beforeChange();
    // Added records go to a short tail written out in large pieces, not into the image of the
    // file, so an export of millions of rows does not hold the whole file in memory. A value
    // that cannot be written takes its partial record off the tail again.
    const qsizetype before = tail_.size();
    try {
        // A last line of the file without its line end is ended first.
        if (tail_.isEmpty() && flushedBeyond_ == 0 && bytes_.size() > bodyStart_ && !bytes_.endsWith('\n') && !bytes_.endsWith('\r'))
            tail_ += kLineEnd;
        // The record's offset in the file: with 1000 bytes read, 200 flushed and 50 pending it is
        // 1250.
        const qsizetype start = bytes_.size() + flushedBeyond_ + tail_.size();
        for (size_t i = 0; i < design_.fields.size(); ++i) {
            const FieldInfo& f = design_.fields[i];
            const Value& v = i < values.size() ? values[i] : Value::null();
            if (layout_.fixedWidth) {
                const QString text = valueToText(v, f.type);
                const int width = widths_[i];
                // A value too long is refused rather than cut; a shorter one is padded with spaces
                // on the right.
                if (text.size() > width)
                    throw valueDoesNotFit(path_, f.name, QStringLiteral("'%1' takes %2 characters and the column is %3 wide").arg(text.left(40)).arg(text.size()).arg(width));
                encodeInto(tail_, text.leftJustified(width), f.name);
                continue;
            }
            // A missing value leaves nothing between delimiters, which textToValue reads back as
            // null.
            if (i > 0) tail_ += layout_.delimiter;
            if (v.isMissing()) continue;
            // Text is always quoted, binary only when empty, so an empty binary reads back as
            // empty rather than null.
            if (isTextual(f.type) || ((f.type == FieldType::Binary || f.type == FieldType::LongBinary) && v.rawBinary().isEmpty())) {
                // Quotes tell an empty value ("") from a missing one; quotes inside are doubled.
                tail_ += '"';
                const qsizetype at = tail_.size();
                if (isTextual(f.type)) encodeInto(tail_, toText(v), f.name);
                // Quotes are doubled in the encoded bytes, and only when the value holds one, so
                // most values are not copied again.
                if (tail_.indexOf('"', at) >= 0) {
                    QByteArray text = tail_.mid(at);
                    tail_.truncate(at);
                    tail_ += text.replace("\"", "\"\"");
                }
                tail_ += '"';
                continue;
            }
            appendValueText(tail_, v, f.type);
        }
        tail_ += kLineEnd;
        // starts_ grows only after the whole record is built, so a failing value leaves
        // recordCount unchanged.
        starts_.push_back(start);
    } catch (...) {
        // Takes off everything this call added, the line end put before the record included.
        tail_.truncate(before);
        throw;
    }
    if (tail_.size() >= kPendingBytes) flush();
    return recordCount() - 1;
}

void TextTable::overwrite(std::int64_t, const std::vector<Value>&) {
    throw EngineError(err::kNotSupported, QStringLiteral("Rows of the text file '%1' can be added, not changed.").arg(QFileInfo(path_).fileName()));
}

void TextTable::markDeleted(std::int64_t) {
    throw EngineError(err::kNotSupported, QStringLiteral("Rows of the text file '%1' can be added, not deleted.").arg(QFileInfo(path_).fileName()));
}

void TextTable::flush() {
    if (tail_.isEmpty()) return;
    QFile f(path_);
    // A failed or short write throws before tail_ is emptied or flushedBeyond_ changes.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(tail_) != tail_.size()) throw writeFailed(path_, f.errorString());
    flushedBeyond_ += tail_.size();
    tail_.resize(0);  // keeps its room for the next records
}

void TextTable::loadRecord(std::int64_t record) {
    // Nothing to do for a record already inside bytes_ or for an index past starts_.
    if (record >= static_cast<std::int64_t>(starts_.size()) || starts_[static_cast<size_t>(record)] < bytes_.size()) return;
    // A record added since the file was read: read the file again, with everything added.
    flush();
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) throw EngineError(err::kFileNotFound, path_);
    bytes_ = f.readAll();
    // bytes_ now reaches the end of the file.
    flushedBeyond_ = 0;
}

TextTable::~TextTable() {
    try {
        // Pending rows reach the file when the table is destroyed, even without an explicit flush.
        flush();
    } catch (const EngineError&) {
        // Nothing can report it here.
    }
}

// Writes a header of quoted field names in code page 1252 only, truncating any existing file; the
// returned layout carries the column types and Text widths.
TextLayoutDescription TextTable::create(const QString& path, const TableInfo& design) {
    TextLayoutDescription layout;
    layout.codePage = CodePage::windows1252();
    QStringList names;
    for (const auto& f : design.fields) {
        layout.columns.push_back({f.name, f.type, f.type == FieldType::Text ? f.size : 0});
        names << quoted(f.name);
    }
    QByteArray header;
    QChar bad;
    if (!layout.codePage->encode(names.join(QLatin1Char(',')), header, &bad))
        throw EngineError(err::kNotSupported, QStringLiteral("A field name of '%1' has the character '%2', which code page 1252 cannot hold.")
                                                  .arg(QFileInfo(path).fileName(), QString(bad)));
    header += kLineEnd;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(header) != header.size())
        throw writeFailed(path, f.errorString());
    return layout;
}

}  // namespace veranth::engine::isam
