/*
 * Keeps a Paradox table's records in memory as slots. Each slot is either an offset into the bytes
 * read at open or values held after a change, and is decoded on each read. `append`, `overwrite`
 * and `markDeleted` first round-trip the values through encode and decode, then only mark the
 * table dirty. `flush` first checks that the .db on disk is still the one read or last written.
 * Then writeFiles re-encodes every live record, sorts them by key when keyed, and writes the .mb,
 * .px and .db. After that, every slot holds values and the bytes read at open are released. `open`
 * merges the side catalogue's design with the fields the file actually stores.
 */
#include "engine/isam/paradox_table.h"

#include "engine/isam/folder_files.h"
#include "engine/isam/isam_errors.h"
#include "engine/isam/paradox_blocks.h"
#include "engine/isam/paradox_cells.h"
#include "engine/isam/paradox_index.h"
#include "engine/isam/paradox_type_map.h"

#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <numeric>

namespace veranth::engine::isam {

namespace {

// The header is parsed from at most this many leading bytes; a smaller file is read whole.
constexpr int kLargestHeaderRead = 0x10000;
// Name of the primary index built from the file's key when the catalogue has no primary index
// matching it.
const QString kPrimaryName = QStringLiteral("PrimaryKey");

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The first field whose name matches regardless of case, or null. The pointer is into `recorded`
// and lives as long as it does.
const FieldInfo* recordedField(const TableInfo& recorded, const QString& name) {
    for (const auto& f : recorded.fields)
        if (sameName(f.name, name)) return &f;
    return nullptr;
}

// The keys of an index as the leading fields of `fields`, or 0 when they are not.
int leadingKeyCount(const IndexInfo& index, const std::vector<FieldInfo>& fields) {
    // For example, keys (ID, Name) on fields (ID, Name, City) give 2. Keys (Name) give 0, as does
    // any descending key.
    if (index.keys.size() > fields.size()) return 0;
    for (size_t i = 0; i < index.keys.size(); ++i)
        if (index.keys[i].descending || !sameName(index.keys[i].field, fields[i].name)) return 0;
    return static_cast<int>(index.keys.size());
}

// Blocks of 2K hold most records; wider ones get 4K, the most every version can read.
int blockSizeFor(int recordSize, const QString& path) {
    // A record that fits a 2048-byte block after its header gets 2048, one that fits 4096 gets
    // 4096, and anything wider is refused.
    for (int size : {2048, 4096})
        if (recordSize <= size - kParadoxBlockHeader) return size;
    throw EngineError(err::kNotSupported,
                      QStringLiteral("The records of '%1' would take %2 bytes; a Paradox record takes at most %3.")
                          .arg(QFileInfo(path).fileName())
                          .arg(recordSize)
                          .arg(4096 - kParadoxBlockHeader));
}

// An index entry is the key and three words; each index block must hold two for the levels
// to narrow down.
void requireIndexableKey(const ParadoxHeader& h, const QString& path) {
    // Unkeyed tables skip the check; the entry size matches the key plus three words written by
    // buildParadoxPrimaryIndex.
    if (h.keyFields > 0 && 2 * (h.keySize() + 6) > h.blockSize - kParadoxBlockHeader)
        throw EngineError(err::kNotSupported,
                          QStringLiteral("The primary key of '%1' takes %2 bytes, too many for a Paradox index.").arg(QFileInfo(path).fileName()).arg(h.keySize()));
}

// What tells one version of a file from the next: each write renames a new file into place.
QByteArray stampOf(const QString& path) {
    struct stat st {};
    // A file that cannot be stat'ed gives an empty stamp.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QByteArray();
    // Inode, size and modification time to the nanosecond; a rename into place gives a new inode
    // even when size and time match.
    return QByteArray::number(static_cast<qulonglong>(st.st_ino)) + ':' + QByteArray::number(static_cast<qlonglong>(st.st_size)) + ':' +
           QByteArray::number(static_cast<qlonglong>(st.st_mtim.tv_sec)) + '.' + QByteArray::number(static_cast<qlonglong>(st.st_mtim.tv_nsec));
}

}  // namespace

ParadoxTable::ParadoxTable(QString path, ParadoxHeader header)
    : path_(std::move(path)), header_(std::move(header)), codePage_(*CodePage::byNumber(header_.codePage)) {}

int ParadoxTable::leadingKeyOf(const TableInfo& design) {
    const IndexInfo* primary = design.primaryIndex();
    // A design with no primary index gives 0, so the file stays unkeyed.
    return primary ? leadingKeyCount(*primary, design.fields) : 0;
}

void ParadoxTable::create(const QString& path, ParadoxVersion version, const TableInfo& design) {
    ParadoxHeader h;
    h.fileVersion = paradoxFileVersionId(version);
    h.codePage = version == ParadoxVersion::V3 ? 437 : 1252;  // 3.x tables name no code page: DOS's is assumed
    for (const auto& f : design.fields) h.fields.push_back(paradoxFieldFor(f, version, path));
    int recordSize = 0;
    // The record size is the sum of the stored field sizes.
    for (const auto& f : h.fields) recordSize += f.size;
    h.recordSize = recordSize;
    h.blockSize = blockSizeFor(recordSize, path);
    h.keyFields = leadingKeyOf(design);
    h.fileType = h.keyFields > 0 ? paradox_file::kKeyedTable : paradox_file::kTable;
    // Checked before any file is written, so a refused key leaves nothing on disk.
    requireIndexableKey(h, path);
    ParadoxTable table(path, h);
    table.design_ = design;
    // With no slots this writes an empty table; dirty_ stays false, so the destructor of this
    // local object writes nothing again.
    table.writeFiles();
}

std::shared_ptr<ParadoxTable> ParadoxTable::open(const QString& path, bool readOnly, const TableInfo& recorded) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw EngineError(err::kFileNotFound, path);
    const qint64 size = file.size();
    // The whole file's size is passed along with the leading bytes so the header can be checked
    // against it.
    ParadoxHeader header = parseParadoxHeader(file.read(std::min<qint64>(size, kLargestHeaderRead)), size, path);
    std::shared_ptr<ParadoxTable> t(new ParadoxTable(path, header));
    t->diskStamp_ = stampOf(path);
    t->readOnly_ = readOnly || !QFileInfo(path).isWritable();
    t->raw_ = readParadoxRecords(file, t->header_, path);
    t->liveRecords_ = t->header_.recordCount;
    t->slots_.resize(t->header_.recordCount);
    // Slot i starts at i × recordSize in raw_; with 40-byte records, record 3 is at offset 120.
    for (size_t i = 0; i < t->slots_.size(); ++i) t->slots_[i].raw = static_cast<qsizetype>(i) * t->header_.recordSize;
    if (t->header_.hasBlobs()) {
        const QString mb = findSibling(path, QStringLiteral("mb"));
        if (mb.isEmpty()) throw malformedFile(path, QStringLiteral("its BLOb file (%1.mb) is missing").arg(QFileInfo(path).completeBaseName()));
        t->blobs_ = ParadoxBlobReader::open(mb);
    }

    TableInfo& design = t->design_;
    design = recorded;
    // The catalogue's name wins; otherwise the file's base name, so "ORDERS.db" gives "ORDERS".
    design.name = recorded.name.isEmpty() ? QFileInfo(path).completeBaseName() : recorded.name;
    design.fields.clear();
    for (const auto& stored : t->header_.fields) {
        FieldInfo f = engineFieldOfParadox(stored);
        // The catalogue's description replaces the stored one only when the stored type can hold
        // that engine type; otherwise the field reads by its stored type.
        if (const FieldInfo* known = recordedField(recorded, stored.name); known && paradoxFieldCanHold(stored, known->type)) {
            const int attributes = f.attributes;
            f = *known;
            // The file's spelling of the name and, for text, its stored width are kept over the
            // catalogue's.
            f.name = stored.name;
            if (f.type == FieldType::Text) f.size = stored.size;
            // A counter is a counter whatever the catalogue says.
            if (stored.type == paradox_type::kAutoIncrement) f.attributes |= attributes & field_attr::kAutoIncrement;
        }
        // Positions follow the file's field order, so design_.fields[i] always describes
        // header_.fields[i].
        f.ordinalPosition = static_cast<int>(design.fields.size());
        design.fields.push_back(f);
    }
    // An index on any field the file no longer has is dropped.
    std::erase_if(design.indexes, [&](const IndexInfo& index) {
        for (const auto& key : index.keys)
            if (!design.field(key.field)) return true;
        return false;
    });
    // The file's key is the primary index; a primary index the catalogue keeps on leading
    // fields of an unkeyed file was dropped by another program.
    QString primaryName = kPrimaryName;
    const int keyFields = t->header_.keyed() ? t->header_.keyFields : 0;
    // When the file is keyed, every catalogue primary index is removed; one on exactly the key's
    // fields lends its name to the rebuilt one. When unkeyed, a primary on leading fields is
    // removed, and one on other fields stays.
    std::erase_if(design.indexes, [&](const IndexInfo& index) {
        if (!index.primary) return false;
        const int leading = leadingKeyCount(index, design.fields);
        if (keyFields > 0 && leading == keyFields) primaryName = index.name;
        return keyFields > 0 || leading > 0;
    });
    if (keyFields > 0) {
        IndexInfo primary;
        primary.name = primaryName;
        primary.primary = primary.unique = primary.required = true;
        for (int i = 0; i < keyFields; ++i) primary.keys.push_back({design.fields[static_cast<size_t>(i)].name, false});
        // The file's key goes in first as an ascending, unique, required primary index on its
        // first keyFields fields.
        design.indexes.insert(design.indexes.begin(), primary);
    }
    return t;
}

ParadoxTable::~ParadoxTable() {
    try {
        // Changes not yet flushed are written when the last owner lets go.
        flush();
    } catch (const EngineError&) {
        // Nothing can report it here; the files stay as they were last written.
    }
}

ParadoxTable::Slot& ParadoxTable::slot(std::int64_t record) {
    if (record < 0 || record >= recordCount())
        throw EngineError(err::kInvalidArgumentEngine, QStringLiteral("record %1 is outside '%2'").arg(record + 1).arg(path_));
    return slots_[static_cast<size_t>(record)];
}

void ParadoxTable::requireWritable() const {
    if (readOnly_) throw EngineError(err::kReadOnly, path_);
    // A writable table must also still be the file on disk.
    requireCurrent();
}

void ParadoxTable::requireCurrent() const {
    if (stampOf(path_) != diskStamp_)
        throw EngineError::withDescription(
            err::kLocked, QStringLiteral("'%1' was written by someone else since it was read; close and open it again to change it.")
                              .arg(QFileInfo(path_).fileName()));
}

void ParadoxTable::decode(const char* raw, const std::vector<QByteArray>* blobData, std::int64_t record, std::vector<Value>& out) {
    const ParadoxCellContext context{path_, codePage_, record};
    out.resize(header_.fields.size());
    for (size_t i = 0; i < header_.fields.size(); ++i) {
        const ParadoxField& f = header_.fields[i];
        // The engine type chosen at open decides how each cell is read.
        const FieldType type = design_.fields[i].type;
        if (!f.isBlob()) {
            out[i] = decodeParadoxCell(f, type, raw + f.offset, context);
            continue;
        }
        // Values being normalised carry their BLOb bytes apart, so no BLOb file is touched.
        if (blobData) {
            out[i] = paradoxBlobValue(f, type, (*blobData)[i], context);
            continue;
        }
        const ParadoxBlobRef ref = readBlobRef(raw + f.offset + f.leaderSize());
        QByteArray data;
        // Compared unsigned: a length of 2^31 or more is no small leader-held value.
        if (ref.length > 0 && ref.pointer == 0 && ref.length <= static_cast<std::uint32_t>(f.leaderSize()))
            data = QByteArray(raw + f.offset, static_cast<qsizetype>(ref.length));
        else if (ref.length > 0)
            data = blobs_->read(ref, record);
        out[i] = paradoxBlobValue(f, type, data, context);
    }
}

void ParadoxTable::encode(const std::vector<Value>& values, char* raw, std::vector<QByteArray>& blobData, std::int64_t record) const {
    const ParadoxCellContext context{path_, codePage_, record};
    // Zeroed first, so unused bytes and BLOb descriptors are blank.
    std::memset(raw, 0, static_cast<size_t>(header_.recordSize));
    blobData.assign(header_.fields.size(), QByteArray());
    for (size_t i = 0; i < header_.fields.size(); ++i) {
        const ParadoxField& f = header_.fields[i];
        // Fields beyond the given values are written as Null.
        const Value& v = i < values.size() ? values[i] : Value::null();
        if (f.isBlob()) blobData[i] = paradoxBlobBytes(f, v, context);
        else encodeParadoxCell(f, design_.fields[i].type, v, raw + f.offset, context);
    }
}

// Encodes into a scratch record and decodes it back, so held values read exactly as the file will
// later give them.
std::vector<Value> ParadoxTable::normalized(const std::vector<Value>& values, std::int64_t record) {
    QByteArray raw(header_.recordSize, '\0');
    std::vector<QByteArray> blobData;
    encode(values, raw.data(), blobData, record);
    std::vector<Value> out;
    decode(raw.constData(), &blobData, record, out);
    return out;
}

void ParadoxTable::read(std::int64_t record, std::vector<Value>& out) {
    const Slot& s = slot(record);
    if (s.raw >= 0) decode(raw_.constData() + s.raw, nullptr, record, out);
    else out = s.values;
}

std::int64_t ParadoxTable::append(const std::vector<Value>& values) {
    requireWritable();
    // The cap counts live records only: kParadoxMaxBlocks blocks of recordsPerBlock each.
    const std::int64_t most = static_cast<std::int64_t>(kParadoxMaxBlocks) * header_.recordsPerBlock();
    if (liveRecords_ >= most)
        throw EngineError(err::kNotSupported, QStringLiteral("'%1' holds the %2 records a Paradox table of its blocks can.").arg(path_).arg(most));
    // The new record's number is the slot count, deleted slots included.
    const std::int64_t record = recordCount();
    Slot s;
    // Normalised before beforeChange, so values that fail to encode leave the table untouched.
    s.values = normalized(values, record);
    beforeChange();
    slots_.push_back(std::move(s));
    ++liveRecords_;
    dirty_ = true;
    return record;
}

void ParadoxTable::overwrite(std::int64_t record, const std::vector<Value>& values) {
    requireWritable();
    Slot& s = slot(record);
    std::vector<Value> fresh = normalized(values, record);
    beforeChange();
    s.values = std::move(fresh);
    // From now on read returns the held values instead of the bytes read at open.
    s.raw = -1;
    dirty_ = true;
}

void ParadoxTable::markDeleted(std::int64_t record) {
    requireWritable();
    Slot& s = slot(record);
    // Deleting twice changes nothing. The slot stays, so later record numbers do not shift.
    if (s.deleted) return;
    beforeChange();
    s.deleted = true;
    --liveRecords_;
    dirty_ = true;
}

void ParadoxTable::rekey(int keyFields) {
    const std::uint8_t fileType = keyFields > 0 ? paradox_file::kKeyedTable : paradox_file::kTable;
    // The file type is compared too, so a header whose type disagrees with its key count is
    // rewritten.
    if (keyFields == header_.keyFields && fileType == header_.fileType) return;
    requireWritable();
    ParadoxHeader keyed = header_;
    keyed.keyFields = keyFields;
    keyed.fileType = fileType;
    // Checked on a copy, so a refused key leaves header_ as it was.
    requireIndexableKey(keyed, path_);
    header_ = keyed;
    dirty_ = true;
    // Written at once, since the new key changes the record order and the .px.
    flush();
}

void ParadoxTable::flush() {
    if (!dirty_) return;
    // Checks only that the file is current: dirty_ is set only by calls that already required
    // writability.
    requireCurrent();
    writeFiles();
    // Cleared only after writeFiles returns, so a failed write is tried again by the next flush.
    dirty_ = false;
}

QString ParadoxTable::companion(const QString& extension) const {
    const QString existing = findSibling(path_, extension);
    // An existing sibling is reused as found; otherwise the name is built from the .db path.
    return existing.isEmpty() ? withExtension(path_, extension) : existing;
}

void ParadoxTable::writeFiles() {
    // Every live record encoded, in the order of the key when there is one.
    std::vector<std::vector<Value>> rows;
    std::vector<Value> row;
    for (size_t r = 0; r < slots_.size(); ++r) {
        if (slots_[r].deleted) continue;
        // Each row is decoded from raw_ or taken from its held values, in slot order.
        read(static_cast<std::int64_t>(r), row);
        rows.push_back(row);
    }
    const int size = header_.recordSize;
    QByteArray encoded(static_cast<qsizetype>(rows.size()) * size, '\0');
    std::vector<std::vector<QByteArray>> blobData(rows.size());
    std::int32_t counter = header_.autoIncrement;
    for (size_t r = 0; r < rows.size(); ++r) {
        encode(rows[r], encoded.data() + static_cast<qsizetype>(r) * size, blobData[r], static_cast<std::int64_t>(r));
        for (size_t i = 0; i < header_.fields.size(); ++i)
            if (header_.fields[i].type == paradox_type::kAutoIncrement && !rows[r][i].isNull())
                counter = std::max(counter, static_cast<std::int32_t>(rows[r][i].rawInteger()));
    }
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t{0});
    if (header_.keyed()) {
        const int keySize = header_.keySize();
        // Sorts by the first keySize bytes of each encoded record; stable, so equal keys keep slot
        // order.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return std::memcmp(encoded.constData() + static_cast<qsizetype>(a) * size, encoded.constData() + static_cast<qsizetype>(b) * size,
                               static_cast<size_t>(keySize)) < 0;
        });
    }
    ParadoxBlobWriter mb;
    QByteArray records(encoded.size(), '\0');
    for (size_t r = 0; r < order.size(); ++r) {
        char* out = records.data() + static_cast<qsizetype>(r) * size;
        std::memcpy(out, encoded.constData() + static_cast<qsizetype>(order[r]) * size, static_cast<size_t>(size));
        for (size_t i = 0; i < header_.fields.size(); ++i) {
            const QByteArray& data = blobData[order[r]][i];
            if (data.isEmpty()) continue;
            const ParadoxField& f = header_.fields[i];
            // Up to the leader's size of a BLOb's bytes go into the record; the full data goes to
            // the .mb, in key order.
            std::memcpy(out + f.offset, data.constData(), static_cast<size_t>(std::min<qsizetype>(data.size(), f.leaderSize())));
            writeBlobRef(out + f.offset + f.leaderSize(), mb.add(data, path_, f.name));
        }
    }
    // Data blocks are numbered from 1.
    const ParadoxBlockRun blocks = layParadoxBlocks(records.constData(), static_cast<int>(order.size()), size, header_.blockSize, 1);
    const int blockCount = static_cast<int>(blocks.entryCounts.size());
    if (blockCount > kParadoxMaxBlocks)
        throw EngineError(err::kNotSupported, QStringLiteral("'%1' would need more blocks than a Paradox table can number.").arg(path_));
    header_.recordCount = static_cast<std::uint32_t>(order.size());
    header_.usedBlocks = header_.fileBlocks = blockCount;
    // An empty table has no first block.
    header_.firstBlock = blockCount > 0 ? 1 : 0;
    header_.lastBlock = blockCount;
    header_.autoIncrement = counter;
    // A table is built under a hidden temporary name; the header names the table it becomes.
    const QString fileName = QFileInfo(path_).fileName();
    // For example, a path named ".tmp" stores the design's name plus ".db".
    header_.tableName = fileName.startsWith(QLatin1Char('.')) ? design_.name + QStringLiteral(".db") : fileName;

    if (header_.hasBlobs()) writeFileAtomically(companion(QStringLiteral("mb")), mb.bytes());
    if (header_.keyed()) writeFileAtomically(companion(QStringLiteral("px")), buildParadoxPrimaryIndex(header_, records, blocks));
    // The .mb and .px go first and the .db last.
    writeFileAtomically(path_, serializeParadoxHeader(header_) + blocks.blocks);
    // The new stamp is taken right after the .db is renamed into place, so this object's own write
    // is not later taken for someone else's.
    diskStamp_ = stampOf(path_);
    if (!header_.keyed()) {
        const QString stale = findSibling(path_, QStringLiteral("px"));
        // A .px left from when the table was keyed is removed once the unkeyed .db is in place.
        if (!stale.isEmpty()) QFile::remove(stale);
    }
    // What is held now is what was written; the old files are gone.
    for (size_t r = 0, live = 0; r < slots_.size(); ++r) {
        if (slots_[r].deleted) continue;
        // `rows` is in slot order, not key order, so live slot r takes the next row. Deleted slots
        // stay, keeping record numbers until the table is opened again.
        slots_[r].values = std::move(rows[live++]);
        slots_[r].raw = -1;
    }
    // No slot refers to the old bytes or BLOb file any more.
    raw_.clear();
    blobs_.reset();
}

}  // namespace veranth::engine::isam
