/*
 * Implements a cursor over rows supplied by a RecordsetBackend. The recordset keeps the current
 * position, the BOF/EOF state, a one-row cache and the edit buffer. The backend fetches rows on
 * demand, counts them, and does inserts, updates and deletes. Every move goes through moveTo,
 * which ends any edit, drops the cached row and asks the backend to ensure the target row exists.
 * Public operations run inside recorded, which copies each EngineError into the shared error list
 * before rethrowing it. Editing runs addNew or edit, then setFieldValue, then update or
 * cancelUpdate.
 */
#include "engine/recordset.h"

#include "engine/conversions.h"
#include "engine/criteria.h"
#include "engine/errors.h"
#include "engine/field_type.h"
#include "engine/write_rules.h"

#include <cmath>
#include <limits>

namespace veranth::engine {

namespace {
// A position beyond any real row; passing it to ensure makes the backend read every row, so
// knownCount afterwards counts them all.
constexpr std::int64_t kAll = std::numeric_limits<std::int64_t>::max() - 1;
}

// Runs f and returns its result. An EngineError is added to errors_ when a list is present, then
// rethrown unchanged, so callers still see the exception.
template <class F>
auto Recordset::recorded(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const EngineError& e) {
        if (errors_) errors_->record(e);
        throw;
    }
}

std::shared_ptr<Recordset> Recordset::open(RecordsetType type, const QString& name,
                                           std::shared_ptr<RecordsetBackend> backend, bool readOnly,
                                           std::shared_ptr<ErrorList> errors) {
    std::shared_ptr<Recordset> rs(new Recordset());
    // Default opens as a Dynaset.
    rs->type_ = type == RecordsetType::Default ? RecordsetType::Dynaset : type;
    rs->name_ = name;
    rs->backend_ = std::move(backend);
    // Snapshot and ForwardOnly sets are read-only whatever the flag says. LockEdits starts on only
    // for writable sets.
    rs->readOnly_ = readOnly || rs->type_ == RecordsetType::Snapshot || rs->type_ == RecordsetType::ForwardOnly;
    rs->lockEdits_ = !rs->readOnly_;
    rs->errors_ = std::move(errors);
    // bindFields uses shared_from_this, so it can only run once rs is owned by the shared_ptr. The
    // fields must also be bound before the first move.
    rs->bindFields();
    // Starts on row 0, or at EOF when the set is empty.
    rs->moveTo(0);
    return rs;
}

// Each Field gets its column number in backend order, which is the index fieldValue and
// setFieldValue use into rows.
void Recordset::bindFields() {
    std::vector<std::shared_ptr<Field>> fields;
    int column = 0;
    for (const auto& info : backend().fields()) {
        auto f = std::make_shared<Field>(info);
        f->bindToRecordset(shared_from_this(), column++);
        fields.push_back(f);
    }
    fields_.load(std::move(fields));
}

RecordsetBackend& Recordset::backend() const {
    // After close there is no backend, so every operation that needs rows throws invalid operation
    // here.
    if (!backend_) throw EngineError(err::kInvalidOperation, QStringLiteral("The recordset is closed."));
    return *backend_;
}

bool Recordset::updatable() const { return !readOnly_ && backend_ && backend_->updatable(); }

// An empty set is at both ends at once.
bool Recordset::bof() const { return position_ < 0 || (atEnd_ && position_ == 0); }

// Before the first row, eof holds only when the backend cannot supply row 0, that is, when the set
// is empty.
bool Recordset::eof() const { return atEnd_ || (position_ < 0 && backend_ && !backend_->ensure(0)); }

bool Recordset::hasCurrent() const { return backend_ && position_ >= 0 && !atEnd_; }

void Recordset::requireCurrent() const {
    if (!hasCurrent()) throw EngineError(err::kNoCurrentRecord);
}

void Recordset::requireUpdatable() const {
    // Called only for its throw: a closed recordset fails here before backend_ is dereferenced.
    backend();
    if (readOnly_ || !backend_->updatable()) {
        const QString why = readOnly_ ? QStringLiteral("Snapshots, forward-only sets and read-only databases cannot be changed.")
                                      : backend_->whyNotUpdatable();
        throw EngineError(err::kRecordsetNotUpdatable, why);
    }
}

void Recordset::requireScrollable() const {
    if (type_ == RecordsetType::ForwardOnly)
        throw EngineError(err::kNotSupported, QStringLiteral("A forward-only recordset only moves to the next row."));
}

std::int64_t Recordset::recordCount() const {
    // recorded is non-const, hence the cast. A Table set reads all rows first so its count is
    // exact; other types report only the rows reached so far.
    return const_cast<Recordset*>(this)->recorded([&] {
        if (type_ == RecordsetType::Table) backend().ensure(kAll);
        return backend().knownCount();
    });
}

bool Recordset::startCount() {
    // A ForwardOnly set answers false without asking the backend.
    return recorded([&] { return type_ != RecordsetType::ForwardOnly && backend().startCounting(); });
}

std::optional<std::int64_t> Recordset::countedRows() {
    return recorded([&] { return backend().countedRows(); });
}

bool Recordset::rowIsNear(std::int64_t position) {
    return recorded([&] { return backend().isNear(position); });
}

bool Recordset::approachRow(std::int64_t position, std::chrono::steady_clock::time_point until) {
    return recorded([&] { return backend().approach(position, until); });
}

void Recordset::moveTo(std::int64_t position) {
    // Any move drops an edit in progress without saving it, and also clears the cached row and the
    // last NoMatch.
    editMode_ = EditMode::None;
    cachedRowIndex_ = -1;
    noMatch_ = false;
    // A negative target means BOF: position -1, not at end.
    if (position < 0) {
        position_ = -1;
        atEnd_ = false;
        return;
    }
    if (backend().ensure(position)) {
        position_ = position;
        atEnd_ = false;
        return;
    }
    // Past the end: the position becomes the number of known rows (5 for a set of 5 rows), with
    // atEnd_ set.
    position_ = backend().knownCount();
    atEnd_ = true;
}

const std::vector<Value>& Recordset::currentRow() {
    requireCurrent();
    // The row is read from the backend once per position; later field reads on the same row use
    // cachedRow_. A row deleted since throws record deleted.
    if (cachedRowIndex_ != position_) {
        if (backend().isDeleted(position_)) throw EngineError(err::kRecordDeleted);
        backend().readRow(position_, cachedRow_);
        cachedRowIndex_ = position_;
    }
    return cachedRow_;
}

void Recordset::moveFirst() {
    recorded([&] {
        // A ForwardOnly set may call moveFirst only while at row 0 or before it.
        if (type_ == RecordsetType::ForwardOnly && position_ > 0) requireScrollable();
        // Skips deleted rows. If every row is deleted or the set is empty, p ends past the last
        // row and moveTo sets EOF.
        std::int64_t p = 0;
        while (backend().ensure(p) && backend().isDeleted(p)) ++p;
        moveTo(p);
    });
}

void Recordset::moveLast() {
    recorded([&] {
        requireScrollable();
        // Reads to the end so the last row is known, then steps back over deleted rows. When no
        // row is left, it moves to EOF.
        backend().ensure(kAll);
        std::int64_t p = backend().knownCount() - 1;
        while (p >= 0 && backend().isDeleted(p)) --p;
        if (p < 0) {
            moveTo(backend().knownCount());
            return;
        }
        moveTo(p);
    });
}

void Recordset::moveNext() {
    recorded([&] {
        // Throws no current record at EOF. From BOF (position -1) it goes to the first row that is
        // not deleted.
        if (eof()) throw EngineError(err::kNoCurrentRecord);
        std::int64_t p = position_ + 1;
        while (backend().ensure(p) && backend().isDeleted(p)) ++p;
        moveTo(p);
    });
}

void Recordset::movePrevious() {
    recorded([&] {
        requireScrollable();
        // At BOF there is no earlier row, so this throws. Otherwise it steps back over deleted
        // rows, and may reach BOF.
        if (bof()) throw EngineError(err::kNoCurrentRecord);
        std::int64_t p = position_ - 1;
        while (p >= 0 && backend().isDeleted(p)) --p;
        moveTo(p);
    });
}

void Recordset::move(std::int64_t rows) {
    recorded([&] {
        if (rows < 0) requireScrollable();
        // A zero move is allowed without a current row. Otherwise the offset counts from position_
        // and deleted rows are not skipped: from row 3, Move -5 goes to BOF, and Move 10 on an
        // 8-row set goes to EOF.
        if (rows != 0 && !hasCurrent()) throw EngineError(err::kNoCurrentRecord);
        const std::int64_t target = position_ + rows;
        moveTo(target < 0 ? -1 : target);
    });
}

std::int64_t Recordset::absolutePosition() const { return hasCurrent() ? position_ : -1; }

void Recordset::setAbsolutePosition(std::int64_t position) {
    recorded([&] {
        requireScrollable();
        // A position the backend cannot reach throws, and the current row stays as it was.
        if (position < 0 || !backend().ensure(position))
            throw EngineError(err::kInvalidArgumentEngine, QStringLiteral("there is no row %1").arg(position));
        moveTo(position);
    });
}

double Recordset::percentPosition() const {
    if (!hasCurrent()) return 0;
    const auto count = backend().knownCount();
    // The share of known rows before the current one: index 2 of 8 rows gives 25.
    return count > 0 ? static_cast<double>(position_) / static_cast<double>(count) * 100.0 : 0;
}

void Recordset::setPercentPosition(double percent) {
    recorded([&] {
        requireScrollable();
        if (percent < 0 || percent > 100)
            throw EngineError(err::kInvalidArgumentEngine, QStringLiteral("PercentPosition must be from 0 to 100"));
        backend().ensure(kAll);
        const auto count = backend().knownCount();
        // An empty set moves to EOF.
        if (count == 0) return moveTo(0);
        // Example: 50 percent of 7 rows gives floor(3.5), which is row 3. At 100 percent the
        // result is clamped to the last row, 6.
        auto target = static_cast<std::int64_t>(std::floor(percent / 100.0 * static_cast<double>(count)));
        moveTo(std::min(target, count - 1));
    });
}

QByteArray Recordset::bookmark() const {
    return const_cast<Recordset*>(this)->recorded([&] {
        // ForwardOnly sets have no bookmarks, so the scroll check throws for them. Every other
        // type needs a current row.
        if (!bookmarkable()) requireScrollable();
        requireCurrent();
        return backend().bookmarkOf(position_);
    });
}

void Recordset::setBookmark(const QByteArray& bookmark) {
    recorded([&] {
        requireScrollable();
        // The backend maps the bookmark back to a position; an unknown bookmark throws and the
        // current row stays.
        const auto index = backend().indexOfBookmark(bookmark);
        if (!index) throw EngineError(err::kInvalidArgumentEngine, QStringLiteral("not a valid bookmark"));
        moveTo(*index);
    });
}

QByteArray Recordset::lastModified() const {
    // lastModified_ is set by update and cleared by requery; -1 means no row has been added or
    // changed yet.
    if (lastModified_ < 0) throw EngineError(err::kNoCurrentRecord);
    return backend().bookmarkOf(lastModified_);
}

void Recordset::find(const QString& text, bool forward, std::int64_t start) {
    recorded([&] {
        requireScrollable();
        const Criteria criteria = Criteria::parse(text);
        // Looking up each named field makes an unknown name throw before any row is read.
        for (const auto& name : criteria.fieldNames()) fields_.item(name);  // unknown names fail before searching
        const auto& infos = backend().fields();
        std::vector<Value> row;
        // Resolves names case-insensitively against the row under test. That row is captured by
        // reference and refilled for each candidate.
        auto lookup = [&](const QString& name) -> Value {
            for (size_t i = 0; i < infos.size(); ++i)
                if (infos[i].name.compare(name, Qt::CaseInsensitive) == 0) return row[i];
            throw EngineError(err::kItemNotFound, name);
        };
        const std::int64_t step = forward ? 1 : -1;
        // Walks from start in the given direction and skips deleted rows. It stops when the
        // backend runs out or p drops below 0. A match moves there; otherwise the position is
        // untouched and only noMatch_ is set.
        for (std::int64_t p = start; p >= 0 && backend().ensure(p); p += step) {
            if (backend().isDeleted(p)) continue;
            backend().readRow(p, row);
            if (criteria.matches(lookup)) {
                moveTo(p);
                noMatch_ = false;
                return;
            }
        }
        noMatch_ = true;
    });
}

void Recordset::findFirst(const QString& criteria) { find(criteria, true, 0); }

// Starts one past the current row, or at the first row when there is none.
void Recordset::findNext(const QString& criteria) { find(criteria, true, hasCurrent() ? position_ + 1 : 0); }

void Recordset::findLast(const QString& criteria) {
    // The backend is read to the end first, so the start index is the true last row.
    recorded([&] { backend().ensure(kAll); });
    find(criteria, false, backend().knownCount() - 1);
}

void Recordset::findPrevious(const QString& criteria) {
    // With no current row the start depends on where the set is. At EOF the search starts from the
    // last known row. At BOF it starts at -1, so the loop never runs and NoMatch is set.
    const std::int64_t start = hasCurrent() ? position_ - 1 : (atEnd_ ? backend().knownCount() - 1 : -1);
    find(criteria, false, start);
}

void Recordset::setIndex(const QString& name) {
    recorded([&] {
        if (type_ != RecordsetType::Table)
            throw EngineError(err::kNotSupported, QStringLiteral("Only a table-type recordset has a current index."));
        // The backend is replaced by one ordered by the named index, and the set restarts on its
        // first row.
        backend_ = backend().withIndex(name);
        index_ = name;
        cachedRowIndex_ = -1;
        moveTo(0);
    });
}

void Recordset::seek(const QString& op, const std::vector<Value>& keys) {
    recorded([&] {
        if (type_ != RecordsetType::Table)
            throw EngineError(err::kNotSupported, QStringLiteral("Seek needs a table-type recordset."));
        if (index_.isEmpty()) throw EngineError(err::kNoCurrentIndex);
        // Only these five comparisons, with surrounding blanks trimmed, reach the backend.
        static const QStringList ops = {"=", ">=", "<=", ">", "<"};
        if (!ops.contains(op.trimmed()))
            throw EngineError(err::kInvalidArgumentEngine, QStringLiteral("'%1' is not a Seek comparison").arg(op));
        const auto found = backend().seek(op.trimmed(), keys);
        // A failed seek keeps the current row and sets NoMatch.
        if (!found) {
            noMatch_ = true;
            return;
        }
        moveTo(*found);
        noMatch_ = false;
    });
}

std::shared_ptr<Recordset> Recordset::openRecordset(RecordsetType type, int options) {
    return recorded([&] {
        // The new set reads from a backend reopened with this set's Filter and Sort. It inherits
        // read-only, and with Default it also takes this set's type.
        auto fresh = backend().reopen(filter_, sort_);
        const RecordsetType t = type == RecordsetType::Default ? type_ : type;
        return Recordset::open(t, name_, fresh, readOnly_ || (options & rs_option::kReadOnly), errors_);
    });
}

std::shared_ptr<Recordset> Recordset::clone() {
    return recorded([&] {
        requireScrollable();
        std::shared_ptr<Recordset> copy(new Recordset());
        copy->type_ = type_;
        copy->name_ = name_;
        // The clone shares this backend object, but it has its own position, row cache and edit
        // buffer.
        copy->backend_ = backend_;
        copy->readOnly_ = readOnly_;
        copy->lockEdits_ = lockEdits_;
        copy->errors_ = errors_;
        copy->index_ = index_;
        copy->bindFields();
        copy->position_ = -1;  // a clone starts without a current row
        return copy;
    });
}

void Recordset::requery() {
    recorded([&] {
        // Reopens without a filter or sort, clears the last modified row and returns to the first
        // row.
        backend_ = backend().reopen(QString(), QString());
        cachedRowIndex_ = -1;
        lastModified_ = -1;
        moveTo(0);
    });
}

void Recordset::close() {
    // Drops the backend, so later calls that need rows throw invalid operation. Fields, filter,
    // sort and index stay set.
    backend_.reset();
    editMode_ = EditMode::None;
    position_ = -1;
    atEnd_ = false;
}

void Recordset::fillWithDefaults(std::vector<Value>& values) const {
    // Reuses the storage of the last row: programs add rows in loops of many thousands.
    const auto& fields = backend().fields();
    values.resize(fields.size());
    // Each column starts at its field's default value.
    for (size_t i = 0; i < fields.size(); ++i) values[i] = defaultValueFor(fields[i]);
}

void Recordset::addNew() {
    recorded([&] {
        requireUpdatable();
        fillWithDefaults(buffer_);
        // changed_ marks which columns setFieldValue has written; update passes it to the backend
        // for edits.
        changed_.assign(buffer_.size(), false);
        editMode_ = EditMode::Add;
    });
}

void Recordset::edit() {
    recorded([&] {
        requireUpdatable();
        // Copies the current row into the buffer, so this needs a current row that is not deleted.
        buffer_ = currentRow();
        changed_.assign(buffer_.size(), false);
        editMode_ = EditMode::InProgress;
    });
}

void Recordset::update() {
    recorded([&] {
        if (editMode_ == EditMode::None) throw EngineError(err::kUpdateWithoutEdit);
        if (editMode_ == EditMode::Add) {
            // The new row's position comes from the backend's insert; the current row does not
            // move to it.
            lastModified_ = backend().insert(buffer_);
        } else {
            backend().update(position_, buffer_, changed_);
            lastModified_ = position_;
        }
        editMode_ = EditMode::None;
        // The cached row is dropped, so the next read sees the stored values.
        cachedRowIndex_ = -1;
    });
}

void Recordset::cancelUpdate() {
    recorded([&] {
        if (editMode_ == EditMode::None) throw EngineError(err::kUpdateWithoutEdit);
        editMode_ = EditMode::None;
        buffer_.clear();
    });
}

void Recordset::remove() {
    recorded([&] {
        requireUpdatable();
        requireCurrent();
        // The row stays current after removal; reading it again throws record deleted.
        if (backend().isDeleted(position_)) throw EngineError(err::kRecordDeleted);
        backend().remove(position_);
        editMode_ = EditMode::None;
        cachedRowIndex_ = -1;
    });
}

Value Recordset::fieldValue(int column) {
    return recorded([&] {
        // While editing or adding, reads come from the buffer, so unsaved values are visible.
        if (editMode_ != EditMode::None) return buffer_.at(static_cast<size_t>(column));
        return currentRow().at(static_cast<size_t>(column));
    });
}

void Recordset::setFieldValue(int column, const Value& value) {
    recorded([&] {
        if (editMode_ == EditMode::None) throw EngineError(err::kUpdateWithoutEdit);
        const FieldInfo& info = backend().fields().at(static_cast<size_t>(column));
        // An AutoIncrement field may be set while adding a row, but not while editing one.
        if (info.isAutoIncrement() && editMode_ == EditMode::InProgress)
            throw EngineError(err::kPropertyReadOnly,
                              QStringLiteral("The AutoIncrement field '%1' cannot be changed.").arg(info.name));
        // The value is converted to the field's type and checked to fit before the buffer changes,
        // so a value that fails leaves the buffer as it was.
        Value converted = coerceForField(value, info.type, info.name);
        checkFits(info, converted);
        buffer_[static_cast<size_t>(column)] = std::move(converted);
        changed_[static_cast<size_t>(column)] = true;
    });
}

}  // namespace veranth::engine
