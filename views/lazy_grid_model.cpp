/*
 * Serves a recordset of any size to a Qt table view without reading it whole. Rows are read
 * through a clone of the recordset in blocks of kBlockRows, cached up to kMaxBlocks and evicted by
 * distance from the visible rows. data() only queues a missing block; a zero-interval timer runs
 * Pump, which reads queued blocks and counts rows in time slices. Row numbers map to recordset
 * positions past a sorted list of removed positions. One row at a time can hold pending edits,
 * shown in place of the stored values until committed or discarded.
 */
#include "views/lazy_grid_model.h"

#include "engine/conversions.h"
#include "engine/errors.h"
#include "engine/field.h"
#include "engine/recordset.h"

#include <algorithm>
#include <climits>

namespace veranth::views {

using engine::EngineError;
using engine::Value;
using Clock = std::chrono::steady_clock;

namespace {
// The rows probed when a recordset arrives, so a small set shows complete at once.
constexpr qint64 kFirstProbe = 256;
// Rows counted per step of a counting slice: the step grows while steps are quick and shrinks when
// one takes longer than a slice should (a cold file is read from disk as it is counted).
constexpr qint64 kMinCountStep = 1000;
constexpr qint64 kMaxCountStep = 200000;
// Memo text is cut to this many characters in the grid.
constexpr int kMemoShown = 255;
// While only a count running away from the event loop is awaited, the loop is asked this often.
constexpr int kCountPollMs = 5;

// Qt models count rows in int; larger sets show INT_MAX rows.
int ClampRows(qint64 n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }
}  // namespace

LazyGridModel::LazyGridModel(QObject* parent) : QAbstractTableModel(parent), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, [this] {
        // Pump returning true means work is left: the timer runs again after kCountPollMs while
        // only a background count is awaited, else at once.
        if (Pump()) timer_->start(AwaitingCount() ? kCountPollMs : 0);
    });
}

LazyGridModel::~LazyGridModel() = default;

void LazyGridModel::SetRecordset(std::shared_ptr<engine::Recordset> recordset) {
    beginResetModel();
    // A Pump already running sees the new generation and sends no signals for what it read.
    ++generation_;
    blocks_.clear();
    wanted_.clear();
    removed_.clear();
    pending_ = Pending();
    fields_.clear();
    names_.clear();
    types_.clear();
    owner_ = std::move(recordset);
    reader_.reset();
    positions_ = 0;
    // Until a reader exists the set counts as complete with no rows.
    complete_ = true;
    countRequested_ = false;
    awaitingCount_ = false;
    editable_ = false;
    if (owner_ && owner_->isOpen()) {
        // Names and types come from the owner, so the columns show even if the clone fails.
        for (int i = 0; i < owner_->fields().count(); ++i) {
            auto f = owner_->field(i);
            names_.push_back(f->name());
            types_.push_back(f->type());
        }
        try {
            // Its own clone: reading rows never moves the owner's current row.
            reader_ = owner_->clone();
            for (int i = 0; i < reader_->fields().count(); ++i) fields_.push_back(reader_->field(i));
            editable_ = reader_->updatable();
            // Only now is a count owed.
            complete_ = false;
            // One short step: a small set is known whole at once, a big one shows its first rows
            // while counting goes on.
            resetting_ = true;
            // resetting_ makes GrowTo set the count without insert signals, which must not be sent
            // inside a model reset, and keeps CountSlice from starting a background count. With
            // the deadline already reached the loop makes a single step, from the first row up to
            // kFirstProbe rows.
            CountSlice(Clock::now());
            resetting_ = false;
            // A big set counts itself meanwhile where it can, so the scroll bar soon spans it all.
            if (!complete_ && countInBackground_) reader_->startCount();
        } catch (const EngineError&) {
            resetting_ = false;
            // A forward-only set cannot be read again by a grid: it shows its columns only.
            reader_.reset();
            fields_.clear();
            positions_ = 0;
            complete_ = true;
        }
    }
    endResetModel();
    // Emitted after the reset, so listeners get the probed count.
    Q_EMIT CountChanged(KnownRows(), complete_);
    // A set not yet known whole goes on counting or reading from the timer.
    if (!complete_) Schedule();
}

int LazyGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ClampRows(KnownRows()); }

int LazyGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

// Removed positions stay in the recordset but are hidden from the rows.
qint64 LazyGridModel::KnownRows() const { return positions_ - static_cast<qint64>(removed_.size()); }

QString LazyGridModel::RowCountText() const {
    return QString::number(KnownRows()) + (complete_ ? QString() : QStringLiteral("+"));
}

QString LazyGridModel::FieldName(int column) const {
    return column >= 0 && column < static_cast<int>(names_.size()) ? names_[static_cast<size_t>(column)] : QString();
}

engine::FieldType LazyGridModel::FieldType(int column) const {
    return column >= 0 && column < static_cast<int>(types_.size()) ? types_[static_cast<size_t>(column)]
                                                                   : engine::FieldType::Text;
}

qint64 LazyGridModel::PositionOfRow(int row) const {
    // Walks the sorted removed positions, each one at or before p pushing it one on. Example:
    // removed {2, 5}, row 4: p goes 4, 5, 6, so row 4 is position 6.
    qint64 p = row;
    for (qint64 d : removed_) {
        if (d <= p) ++p;
        else break;
    }
    return p;
}

int LazyGridModel::RowOfPosition(qint64 position) const {
    // Counts the removed positions below this one: position 6 with removed {2, 5} is row 4. A
    // removed position maps to the row of the position after it.
    const auto before = std::lower_bound(removed_.begin(), removed_.end(), position) - removed_.begin();
    return ClampRows(position - before);
}

QString LazyGridModel::TextAt(int row, int column) {
    // Unlike data, a missing block is read here at once, so the text is there on return.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount() || !reader_) return QString();
    const qint64 block = PositionOfRow(row) / kBlockRows;
    if (!blocks_.contains(block)) {
        ReadBlock(block);
        ReleaseFarBlocks();
    }
    return data(index(row, column)).toString();
}

bool LazyGridModel::IsFetched(int row) const { return blocks_.contains(PositionOfRow(row) / kBlockRows); }

QVariant LazyGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != kPlaceholderRole)) return {};
    // The row with pending edits shows them in place of stored values; the placeholder role still
    // reports on the block.
    if (pending_.row == index.row() && role != kPlaceholderRole) {
        if (auto it = pending_.values.find(index.column()); it != pending_.values.end())
            return role == Qt::EditRole ? engine::toDisplayText(it->second) : CellText(index.column(), it->second);
    }
    if (role == Qt::EditRole) {
        // Edit text comes straight from the recordset, moving the reader, not from the block
        // cache.
        const auto stored = StoredValue(index.row(), index.column());
        return stored ? QVariant(engine::toDisplayText(*stored)) : QVariant();
    }
    const qint64 position = PositionOfRow(index.row());
    const qint64 block = position / kBlockRows;
    auto it = blocks_.find(block);
    if (it == blocks_.end()) {
        // The newest request goes to the front, so the rows just scrolled to are read first; a
        // block already asked for is not queued twice.
        if (std::find(wanted_.begin(), wanted_.end(), block) == wanted_.end()) wanted_.push_front(block);
        Schedule();
        return role == kPlaceholderRole ? QVariant(true) : QVariant();
    }
    // Stamps the block for the eviction tie-break.
    it->used = ++clock_;
    if (role == kPlaceholderRole) return false;
    const auto offset = static_cast<size_t>(position - block * kBlockRows);
    // A block read while fewer positions were known can hold fewer rows than are counted now.
    if (static_cast<int>(offset) >= it->rows) return {};
    return it->cells[offset * names_.size() + static_cast<size_t>(index.column())];
}

QVariant LazyGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return FieldName(section);
    // Row headers count view rows from 1, not recordset positions.
    return QString::number(section + 1);
}

Qt::ItemFlags LazyGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const auto type = FieldType(index.column());
    // Binary columns are never editable.
    if (editable_ && type != engine::FieldType::LongBinary && type != engine::FieldType::Binary) f |= Qt::ItemIsEditable;
    return f;
}

bool LazyGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    if (pending_.row >= 0 && pending_.row != index.row()) return false;  // the window settles the other row first
    const auto stored = StoredValue(index.row(), index.column());
    if (!stored) return false;  // a row that cannot be read cannot be changed either
    const QString text = value.toString();
    if (text == engine::toDisplayText(*stored)) {
        // Back to what is stored: nothing of this cell is to be written.
        if (pending_.row == index.row() && pending_.values.erase(index.column()) > 0) {
            // No column left to write: the row holds no pending edit.
            if (pending_.values.empty()) pending_ = Pending();
            Q_EMIT dataChanged(index, index);
        }
        return true;
    }
    pending_.row = index.row();
    pending_.position = PositionOfRow(index.row());
    // An empty entry clears a non-text field to null; text fields keep the empty string.
    pending_.values[index.column()] = text.isEmpty() && !engine::isTextual(FieldType(index.column())) ? Value::null()
                                                                                                        : Value::string(text);
    Q_EMIT dataChanged(index, index);
    return true;
}

std::optional<Value> LazyGridModel::StoredValue(int row, int column) const {
    if (!reader_ || row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return std::nullopt;
    try {
        // Moves the clone's current row; the owner's stays where it is.
        reader_->setAbsolutePosition(PositionOfRow(row));
        return fields_[static_cast<size_t>(column)]->value();
    } catch (const EngineError&) {
        return std::nullopt;
    }
}

void LazyGridModel::CommitPendingEdit() {
    if (pending_.row < 0 || !reader_) return;
    try {
        // Written at the recorded position, so the edit reaches the same record even if rows
        // before it were hidden since.
        reader_->setAbsolutePosition(pending_.position);
        reader_->edit();
        for (const auto& [column, v] : pending_.values) fields_[static_cast<size_t>(column)]->setValue(v);
        reader_->update();
    } catch (const EngineError&) {
        // On failure an open edit is cancelled, an error from the cancel is dropped and the first
        // error goes to the caller; the pending values stay for another try.
        try {
            if (reader_->editMode() != engine::EditMode::None) reader_->cancelUpdate();
        } catch (const EngineError&) {
        }
        throw;
    }
    const qint64 position = pending_.position;
    pending_ = Pending();
    // The cached block is dropped, so the written values are read back on the next paint.
    RowChanged(position);
}

void LazyGridModel::DiscardPendingEdit() {
    if (pending_.row < 0) return;
    const int row = pending_.row;
    pending_ = Pending();
    // The whole row repaints with its stored values.
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void LazyGridModel::SetVisibleRows(int first, int last) {
    visibleFirst_ = first;
    visibleLast_ = last;
}

void LazyGridModel::Schedule() const {
    // A running zero-interval timer is left as it is; a count poll waiting kCountPollMs is cut
    // short so queued blocks are read now.
    if (!timer_->isActive() || timer_->interval() > 0) timer_->start(0);
}

void LazyGridModel::SetCountInBackground(bool on) {
    countInBackground_ = on;
    if (on && !complete_) Schedule();
}

void LazyGridModel::RequestCount() {
    countRequested_ = true;
    if (!complete_) Schedule();
}

QString LazyGridModel::CellText(int column, const Value& value) const {
    if (value.isMissing()) return QString();
    switch (FieldType(column)) {
    case engine::FieldType::LongBinary:
    case engine::FieldType::Binary:
        return QStringLiteral("Long binary data");
    case engine::FieldType::Memo: {
        QString text = engine::toDisplayText(value).left(kMemoShown);
        // Memo text is shown on one line.
        text.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
        return text;
    }
    default:
        return engine::toDisplayText(value);
    }
}

void LazyGridModel::ReadBlock(qint64 block) {
    const qint64 start = block * kBlockRows;
    // The last block stops at the positions known so far.
    const qint64 end = std::min(positions_, start + kBlockRows);
    if (start >= end) return;
    Block b;
    b.rows = static_cast<int>(end - start);
    const size_t columns = names_.size();
    b.cells.resize(static_cast<size_t>(b.rows) * columns);
    b.deleted.assign(static_cast<size_t>(b.rows), false);
    for (qint64 p = start; p < end; ++p) {
        const auto r = static_cast<size_t>(p - start);
        try {
            reader_->setAbsolutePosition(p);
            for (size_t c = 0; c < columns; ++c) b.cells[r * columns + c] = CellText(static_cast<int>(c), fields_[c]->value());
        } catch (const EngineError&) {
            // A row that cannot be read is flagged and shown as #Deleted across every column.
            b.deleted[r] = true;
            for (size_t c = 0; c < columns; ++c) b.cells[r * columns + c] = QStringLiteral("#Deleted");
        }
    }
    b.used = ++clock_;
    blocks_.insert(block, std::move(b));
}

void LazyGridModel::GrowTo(qint64 positions, bool complete) {
    if (resetting_) {
        positions_ = positions;
        complete_ = complete;
        return;
    }
    const qint64 oldRows = KnownRows();
    const qint64 newRows = positions - static_cast<qint64>(removed_.size());
    const bool changed = positions != positions_ || complete != complete_;
    // Insert signals go out only when the clamped count grows; beyond INT_MAX the view already
    // shows its most rows.
    if (newRows > oldRows && ClampRows(newRows) > ClampRows(oldRows)) {
        beginInsertRows(QModelIndex(), ClampRows(oldRows), ClampRows(newRows) - 1);
        positions_ = positions;
        endInsertRows();
    } else {
        positions_ = positions;
    }
    complete_ = complete;
    // Signalled only on a change, so slices that find nothing new stay quiet.
    if (changed) Q_EMIT CountChanged(KnownRows(), complete_);
}

bool LazyGridModel::CountSlice(Clock::time_point until) {
    if (!reader_ || complete_) return false;
    // A set that counts itself away from the event loop: its figure is awaited, then its end is
    // reached at once. Others are walked in steps that fit the slice.
    awaitingCount_ = !resetting_ && reader_->startCount();
    if (awaitingCount_) {
        if (reader_->countedRows()) {
            awaitingCount_ = false;
            reader_->moveLast();
            // The reader is moved to the last row before its record count is taken as final.
            GrowTo(reader_->recordCount(), true);
        }
        return !complete_;
    }
    while (!complete_) {
        qint64 known = positions_;
        // No rows known yet: the first row is found first, and an empty set ends here, complete.
        if (known == 0) {
            reader_->moveFirst();
            if (reader_->eof()) {
                GrowTo(reader_->recordCount(), true);
                break;
            }
            known = reader_->absolutePosition() + 1;
        } else {
            // Resumes from the last row found.
            reader_->setAbsolutePosition(known - 1);
        }
        // Example: after moveFirst known is 1, so the first step is 255 and reaches row 256; later
        // steps use countStep_.
        const qint64 step = known < kFirstProbe ? kFirstProbe - known : countStep_;
        const auto started = Clock::now();
        reader_->move(step);
        // At the end the record count is final; otherwise the row reached gives the rows known so
        // far.
        if (reader_->eof()) GrowTo(reader_->recordCount(), true);
        else GrowTo(reader_->absolutePosition() + 1, false);
        const auto took = Clock::now() - started;
        // Steps under 2 ms double, up to 200000 rows; steps over 6 ms halve, down to 1000.
        if (took < std::chrono::milliseconds(2)) countStep_ = std::min(kMaxCountStep, countStep_ * 2);
        else if (took > std::chrono::milliseconds(6)) countStep_ = std::max(kMinCountStep, countStep_ / 2);
        // At least one step is made per call, even past the deadline.
        if (Clock::now() >= until) break;
    }
    return !complete_;
}

void LazyGridModel::ReleaseFarBlocks() {
    // The centre is the block of the middle visible row; with no visible range, that of
    // visibleFirst_.
    const qint64 centre = PositionOfRow(std::max(0, (visibleFirst_ + std::max(visibleFirst_, visibleLast_)) / 2)) / kBlockRows;
    while (blocks_.size() > kMaxBlocks) {
        auto far = blocks_.begin();
        qint64 farthest = -1;
        for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
            const qint64 distance = std::abs(it.key() - centre);
            // Evicts the block farthest from the centre; among equally far ones, the least
            // recently used.
            if (distance > farthest || (distance == farthest && it->used < far->used)) {
                farthest = distance;
                far = it;
            }
        }
        blocks_.erase(far);
    }
}

bool LazyGridModel::Pump(std::chrono::microseconds budget) {
    if (!reader_) {
        wanted_.clear();
        return false;
    }
    // Taken before reading, so a recordset replaced meanwhile can be told apart.
    const quint64 generation = generation_;
    const auto until = Clock::now() + budget;
    const bool visibleKnown = visibleLast_ >= visibleFirst_;
    // The blocks worth reading: the visible ones and one more on each side.
    const qint64 firstBlock = PositionOfRow(visibleFirst_) / kBlockRows - 1;
    const qint64 lastBlock = PositionOfRow(std::max(visibleFirst_, visibleLast_)) / kBlockRows + 1;
    std::vector<qint64> fetched;
    try {
        while (!wanted_.empty() && Clock::now() < until) {
            const qint64 block = wanted_.front();
            wanted_.pop_front();
            // Already cached, or past the rows known: dropped.
            if (blocks_.contains(block) || block * kBlockRows >= positions_) continue;
            // Scrolled past before its turn came: not worth reading any more.
            if (visibleKnown && (block < firstBlock || block > lastBlock)) continue;
            // Far from every row the set has found so far: found in steps, one slice at a time.
            const qint64 first = block * kBlockRows;
            const qint64 last = std::min(positions_, first + kBlockRows) - 1;
            // If either end of the block cannot be reached before the deadline, it goes back to
            // the front and is tried first next time.
            if (!reader_->approachRow(first, until) || !reader_->approachRow(last, until)) {
                wanted_.push_front(block);
                break;
            }
            ReadBlock(block);
            fetched.push_back(block);
        }
        // The recordset was replaced meanwhile: the fetched list no longer matches the model, so
        // nothing is signalled.
        if (generation != generation_) return false;
        if (!fetched.empty()) {
            ReleaseFarBlocks();
            for (qint64 block : fetched) {
                // The view rows covering the block's positions, removed ones left out.
                const int r0 = RowOfPosition(block * kBlockRows);
                const int r1 = RowOfPosition(std::min(positions_, (block + 1) * kBlockRows) - 1);
                if (r1 >= r0) Q_EMIT dataChanged(index(r0, 0), index(r1, columnCount() - 1));
            }
            Q_EMIT RowsFetched();
        }
        // Counting gets whatever time reading left, and only when a count is wanted.
        if (!complete_ && (countInBackground_ || countRequested_) && Clock::now() < until) CountSlice(until);
    } catch (const EngineError&) {
        // The source went away under the grid (closed, dropped): stop reading it.
        wanted_.clear();
        complete_ = true;
        Q_EMIT CountChanged(KnownRows(), true);
        return false;
    }
    // True while blocks are queued or a wanted count is unfinished, so the timer runs again.
    return !wanted_.empty() || (!complete_ && (countInBackground_ || countRequested_));
}

void LazyGridModel::FetchAll(std::chrono::milliseconds deadline) {
    const auto until = Clock::now() + deadline;
    // Pumps until nothing is left or the deadline passes; the last call can run past the deadline
    // by its own budget.
    while (Pump() && Clock::now() < until) {
    }
}

void LazyGridModel::ForgetBlockOf(qint64 position) { blocks_.remove(position / kBlockRows); }

void LazyGridModel::RowRemoved(qint64 position) {
    // Out of range or already removed: nothing changes.
    if (position < 0 || position >= positions_ || std::binary_search(removed_.begin(), removed_.end(), position)) return;
    const int row = RowOfPosition(position);
    beginRemoveRows(QModelIndex(), row, row);
    // Cached blocks stay valid: they are indexed by position, which removal leaves as it was.
    removed_.insert(std::lower_bound(removed_.begin(), removed_.end(), position), position);
    // The pending edit goes with its row; a pending row below it moves up one.
    if (pending_.position == position) pending_ = Pending();
    else if (pending_.row > row) --pending_.row;
    endRemoveRows();
    Q_EMIT CountChanged(KnownRows(), complete_);
}

void LazyGridModel::RowChanged(qint64 position) {
    ForgetBlockOf(position);
    const int row = RowOfPosition(position);
    if (row < rowCount()) Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void LazyGridModel::RowsAppended() {
    if (!reader_) return;
    if (complete_) {
        const qint64 count = reader_->recordCount();
        // The last block may have been read short; dropping it lets the new rows in it be read.
        ForgetBlockOf(positions_ - 1);
        GrowTo(count, true);
    } else {
        Schedule();  // counting reaches it
    }
}

}  // namespace veranth::views
