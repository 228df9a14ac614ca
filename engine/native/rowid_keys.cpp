/*
 * Maps places in a rowid-ordered set to rowids without listing the whole table. Known (place,
 * rowid) pairs serve as anchors: rows between two anchors are read with LIMIT queries into cached
 * blocks, and a far place is reached by OFFSET queries that jump ahead and leave new anchors. The
 * set's end stays unknown until a forward read runs out, a count runs on the file's own
 * connection, or a background count on another connection finishes; the end then becomes an anchor
 * too. Rows deleted through the set keep their places, and rows added through it follow the end in
 * the order added.
 */
#include "engine/native/rowid_keys.h"

#include "engine/native/background_count.h"

#include <sqlite3.h>

#include <algorithm>

namespace veranth::engine::native {

namespace {

// Rows per cached block. Blocks are the unit in which rowids are read, kept and released.
constexpr std::int64_t kBlockRows = 1000;
// One jump through the rowids reaches this many blocks: a fraction of a millisecond of SQLite's
// own stepping, so a window's slice can take several.
constexpr std::int64_t kBlocksPerJump = 16;
// Beyond this many jumps from the rows reached, a count is quicker than walking (MoveLast).
constexpr std::int64_t kJumpsBeforeCounting = 64;
// At most this many blocks stay cached; the least recently used ones go first.
constexpr size_t kMaxBlocks = 256;
// Rowid of the anchor before the first row, and the end rowid when no row was found.
constexpr std::int64_t kNoRowid = KeyList::kGone;
// Used as a bound meaning no upper limit on rowids.
constexpr std::int64_t kLastRowid = std::numeric_limits<std::int64_t>::max();

// Zero keeps kBlockRows. It is read in the constructor, so it must be set before a RowidKeys is
// built.
std::int64_t testBlockRows = 0;

}  // namespace

void RowidKeys::setBlockRowsForTests(int rows) { testBlockRows = rows; }

// With the defaults a jump covers 1000 × 16 = 16000 rows.
RowidKeys::RowidKeys(KeySource source)
    : source_(std::move(source)), blockRows_(testBlockRows > 0 ? testBlockRows : kBlockRows),
      jumpRows_(blockRows_ * kBlocksPerJump) {
    // Before the first row: every forward read starts from an anchor.
    anchors_[-1] = kNoRowid;
    // anchorsByRowid_ mirrors anchors_ the other way round; every place that adds or erases an
    // anchor updates both maps.
    anchorsByRowid_[kNoRowid] = -1;
    // As a watcher, writeStarting below is where a running background count is cancelled.
    source_.file->addWatcher(this);
}

// Unregisters from the same file it registered with in the constructor.
RowidKeys::~RowidKeys() { source_.file->removeWatcher(this); }

// ---- Counting ------------------------------------------------------------------------------

bool RowidKeys::complete() const { return total_ && reached_ >= all(); }

// Every condition must hold. The table must be in the file's own schema, not an attached one. The
// path must be a real file, not empty or a name starting with ':' such as SQLite's in-memory name.
// The file's level() must be zero, and the handle must be in autocommit mode, because the other
// connection sees only committed rows.
bool RowidKeys::canCountAside() const {
    // Another connection sees only what is committed, and only the file itself.
    const QString& path = source_.file->path();
    Connection& c = source_.file->connection();
    return source_.place.schema == source_.file->schema() && !path.isEmpty() && !path.startsWith(QLatin1Char(':')) &&
           source_.file->level() == 0 && sqlite3_get_autocommit(c.handle()) != 0;
}

// Returns true when the end is known or a count is running. Returns false when a count failed
// before or cannot run aside; the caller then has to read to the end.
bool RowidKeys::startCounting() {
    if (total_) return true;
    settleCount();
    // settleCount may have just taken a finished count's figure.
    if (total_ || count_) return true;
    // A failed count is not retried.
    if (countFailed_ || !canCountAside()) return false;
    // The count's own connection has the file as its main schema.
    count_ = std::make_unique<BackgroundCount>(source_.file->path(), TablePlace{QStringLiteral("main"), source_.place.table}.sql(),
                                               source_.selection.where, source_.selection.parameters);
    // The figure is picked up later by settleCount, from countedRows or startCounting.
    return true;
}

// Stays nullopt until the end is known, whether from a count or from reading.
std::optional<std::int64_t> RowidKeys::countedRows() {
    settleCount();
    if (!total_) return std::nullopt;
    return all();
}

// A cancelled count is kept in stopped_ until it stops running. Its figure is never used.
void RowidKeys::settleCount() {
    std::erase_if(stopped_, [](const auto& c) { return c->state() != BackgroundCount::State::Running; });
    if (!count_) return;
    // Checked before the state, so a count that finished after being cancelled is still discarded.
    if (countStopped_) {
        countStopped_ = false;
        stopped_.push_back(std::move(count_));
        return;
    }
    switch (count_->state()) {
    case BackgroundCount::State::Running: return;
    case BackgroundCount::State::Done: {
        const auto result = count_->result();
        count_.reset();
        // Reading may have found the end while the count ran, and that end stands.
        if (!total_) takeTotal(result.rows, result.maxRowid);
        return;
    }
    // countFailed_ makes startCounting refuse from now on.
    case BackgroundCount::State::Failed:
        // Busy past its timeout, most likely: reading to the end still tells.
        count_.reset();
        countFailed_ = true;
        return;
    }
}

// Called before a write on the file. It cancels a running count, because its figure could miss the
// write.
void RowidKeys::writeStarting() {
    // A count that ended before the write is right; one still running may or may not see it.
    settleCount();
    if (count_) {
        count_->cancel();
        countStopped_ = true;
    }
}

// A synchronous count on the file's own connection. It sees the set's own uncommitted writes.
void RowidKeys::countNow() {
    if (count_) writeStarting();  // its figure is not needed any more
    settleCount();
    const RowsAndLastRowid figures =
        countRows(source_.file->connection(), source_.place.sql(), source_.selection.where, source_.selection.parameters);
    takeTotal(figures.rows, figures.lastRowid);
}

// Example: 10 live rows, and rowids {3, 7} deleted through the set. 7 is gone from the table, so
// it adds one. 3's deletion was rolled back, so belongs is true and it is already among the 10.
// The total is 11, and the end rowid is at least 7.
void RowidKeys::takeTotal(std::int64_t liveRows, std::optional<std::int64_t> maxRowid) {
    // Rows deleted through the set are gone from the table but keep their places; one whose
    // deletion was rolled back was counted already.
    std::int64_t total = liveRows;
    for (std::int64_t rowid : deletedRowids_)
        if (!belongs(rowid)) ++total;
    std::int64_t endRowid = maxRowid.value_or(kNoRowid);
    if (!deletedRowids_.empty()) endRowid = std::max(endRowid, *deletedRowids_.rbegin());
    setEnd(total, endRowid);
}

// Drops anchors and blocks at or past the end and trims a block that straddles it. With 1000-row
// blocks and total 2500, block 3 is erased and block 2 keeps at most 500 rowids. endRowid is
// raised to the highest kept anchor, so the end anchor stays above every other anchor.
void RowidKeys::setEnd(std::int64_t total, std::int64_t endRowid) {
    // Places already reached stay, even when another statement has removed rows since.
    total = std::max(total, reached_);
    for (auto it = anchors_.begin(); it != anchors_.end();) {
        if (it->first >= total) {
            anchorsByRowid_.erase(it->second);
            it = anchors_.erase(it);
        } else {
            if (it->first >= 0) endRowid = std::max(endRowid, it->second);
            ++it;
        }
    }
    std::erase_if(blocks_, [&](const auto& entry) { return entry.first * blockRows_ >= total; });
    for (auto& [b, block] : blocks_)
        if (b * blockRows_ + static_cast<std::int64_t>(block.rowids.size()) > total)
            block.rowids.resize(static_cast<size_t>(total - b * blockRows_));
    total_ = total;
    if (total > 0) {
        // The end is an anchor too: the last rows are read backwards from just past it.
        const std::int64_t past = endRowid == kLastRowid ? endRowid : endRowid + 1;
        anchors_[total] = past;
        anchorsByRowid_[past] = total;
    }
}

// countNow runs only when the end is still unknown.
void RowidKeys::beforeAppend() {
    // An added row joins the end, so the end must be known first.
    if (!total_) countNow();
}

// The new rowid's place is looked up through addedIndex_, after the end. The returned place is
// all() - 1.
std::int64_t RowidKeys::append(std::int64_t rowid) {
    if (!total_) countNow();
    addedIndex_[rowid] = static_cast<std::int64_t>(added_.size());
    added_.push_back(rowid);
    // addedRowids_ stays sorted and without duplicates. Appending in rising rowid order takes the
    // fast path.
    if (addedRowids_.empty() || addedRowids_.back() < rowid) addedRowids_.push_back(rowid);
    else if (auto at = std::lower_bound(addedRowids_.begin(), addedRowids_.end(), rowid); at == addedRowids_.end() || *at != rowid)
        addedRowids_.insert(at, rowid);
    reached_ = all();
    return all() - 1;
}

// A row added through the set has its place in added_, so it is not recorded among the deleted
// rowids.
void RowidKeys::markDeleted(std::int64_t rowid) {
    if (!addedIndex_.count(rowid)) deletedRowids_.insert(rowid);
}

// With the end known as zero, ensure finds no existing rows and appends start at place 0.
void RowidKeys::startEmpty() {
    total_ = 0;
    reached_ = 0;
}

// ---- Places --------------------------------------------------------------------------------

bool RowidKeys::ensure(std::int64_t index) {
    // Negative places never exist.
    if (index < 0) return false;
    while (!total_ && index >= reached_) walkTo(index);
    // Returns true when the place is reached but the end is still unknown.
    if (!total_) return true;  // reached, the end still unknown
    // With the end known, the answer is a comparison; reached_ only ever grows.
    if (index < all()) {
        reached_ = std::max(reached_, index + 1);
        return true;
    }
    // Asking past the end marks every place as reached.
    reached_ = all();
    return false;
}

// By default, more than 64 × 16000 = 1,024,000 places ahead of reached_ means counting beats
// jumping.
void RowidKeys::walkTo(std::int64_t index) {
    if (index - reached_ > kJumpsBeforeCounting * jumpRows_) {
        countNow();
        return;
    }
    // Rows are reached in whole blocks, as they are read; a far row is jumped to first.
    const std::int64_t b = index / blockRows_;
    const auto& rows = block(b);
    // A block shorter than blockRows_ is the end: fillForward has then set total_, and reached_
    // comes from the end instead.
    if (!total_) reached_ = std::max(reached_, b * blockRows_ + static_cast<std::int64_t>(rows.size()));
}

// Places at or past total_ hold rows added through the set, in the order they were added. Other
// places come from their block; an offset past a trimmed block reads as kGone.
std::int64_t RowidKeys::rowidAt(std::int64_t index) {
    if (total_ && index >= *total_) return added_.at(static_cast<size_t>(index - *total_));
    const auto& rows = block(index / blockRows_);
    const auto offset = static_cast<size_t>(index % blockRows_);
    return offset < rows.size() ? rows[offset] : kGone;
}

// Tries rows added through the set first, then the cached blocks. Otherwise the place is counted
// from the nearest anchor at or below the rowid. Example: anchor (place 99, rowid 500) and rowid
// 530, with 20 live rows between and rowid 510 deleted through the set: 99 + 1 + 20 + 1 = 121. If
// 520 was added through the set it is among the 20 but sits at the end, so the place is 120.
std::optional<std::int64_t> RowidKeys::indexOf(std::int64_t rowid) {
    if (auto it = addedIndex_.find(rowid); it != addedIndex_.end()) return *total_ + it->second;
    if (rowid == kNoRowid) return std::nullopt;
    // A row already read is where it was read.
    for (const auto& [b, cached] : blocks_) {
        auto found = std::find(cached.rowids.begin(), cached.rowids.end(), rowid);
        if (found != cached.rowids.end()) return b * blockRows_ + (found - cached.rowids.begin());
    }
    auto it = std::prev(anchorsByRowid_.upper_bound(rowid));
    const Anchor from{it->second, it->first};
    // The end anchor lies past every row of the set, so the rowid is beyond the end.
    if (total_ && from.position >= *total_) return std::nullopt;
    if (from.rowid == rowid) return from.position;
    // A rowid that was neither deleted through the set nor matches the filter is not in the set.
    if (!deletedRowids_.count(rowid) && !belongs(rowid)) return std::nullopt;
    std::int64_t position = from.position + 1 + liveBetween(from.rowid, rowid) + deletedBetween(from.rowid, rowid);
    for (auto added = std::upper_bound(addedRowids_.begin(), addedRowids_.end(), from.rowid);
         added != addedRowids_.end() && *added < rowid; ++added)
        if (belongs(*added)) --position;
    // Past the next anchor, or past the end: added by another statement since they were found.
    const auto next = above(from.position + 1);
    // The counted place reaches the next anchor or the end: rows were added by another statement.
    if (next && position >= next->position) return std::nullopt;
    // The new anchor also counts as reached while the end is unknown.
    if (!total_) reached_ = std::max(reached_, position + 1);
    addAnchor(position, rowid);
    return position;
}

// ---- Anchors and jumps ---------------------------------------------------------------------

void RowidKeys::addAnchor(std::int64_t position, std::int64_t rowid) {
    // Keeps the first anchor for a place or rowid; later ones are ignored.
    if (position < 0 || anchors_.count(position) || anchorsByRowid_.count(rowid)) return;
    // Places and rowids rise together; a jump that disagrees (another statement changed the
    // table in between) is not kept.
    auto next = anchors_.upper_bound(position);
    // The new rowid must lie strictly between its neighbours' rowids. The anchor at -1 means a
    // neighbour below always exists.
    if (next != anchors_.end() && next->second <= rowid) return;
    if (std::prev(next)->second >= rowid) return;
    anchors_[position] = rowid;
    anchorsByRowid_[rowid] = position;
}

// The greatest anchor at or below the place; the anchor at -1 guarantees one for any place from -1
// on.
RowidKeys::Anchor RowidKeys::below(std::int64_t position) const {
    auto it = std::prev(anchors_.upper_bound(position));
    return {it->first, it->second};
}

// The smallest anchor at or above the place, if any.
std::optional<RowidKeys::Anchor> RowidKeys::above(std::int64_t position) const {
    auto it = anchors_.lower_bound(position);
    if (it == anchors_.end()) return std::nullopt;
    return Anchor{it->first, it->second};
}

// A block is near when it is cached, or when an anchor lies within blockRows_ below its start or
// above its last place. Filling it then reads about one block's worth of rows beyond the block
// itself.
bool RowidKeys::nearBlock(std::int64_t b) const {
    if (blocks_.count(b)) return true;
    const std::int64_t start = b * blockRows_;
    const std::int64_t last = (total_ ? std::min(start + blockRows_, *total_) : start + blockRows_) - 1;
    if (start - below(start).position <= blockRows_) return true;
    const auto after = above(last);
    return after && after->position - last <= blockRows_;
}

// Places before the first row or past the end need no walking.
bool RowidKeys::isNear(std::int64_t index) {
    if (index < 0 || (total_ && index >= *total_)) return true;
    return nearBlock(index / blockRows_);
}

// Jumps toward the block until it is near. Returns false only when the time runs out, so a caller
// can spread far moves over several slices.
bool RowidKeys::approach(std::int64_t index, Clock::time_point until) {
    if (index < 0 || (total_ && index >= *total_)) return true;
    const std::int64_t b = index / blockRows_;
    while (!nearBlock(b)) {
        if (Clock::now() >= until) return false;
        if (!step(b * blockRows_)) break;  // the table changed under the set: read from where it is
    }
    return true;
}

// Jumps from the nearer anchor, but backward first only when the anchor above is strictly closer.
// Falls back to the other side when one fails. Returns false when no new anchor could be kept.
bool RowidKeys::step(std::int64_t target) {
    const Anchor from = below(target);
    if (from.position == target) return true;
    const auto after = above(target);
    if (after && after->position - target < target - from.position && stepBackward(*after, target)) return true;
    return stepForward(from, target) || (after && stepBackward(*after, target));
}

bool RowidKeys::stepForward(const Anchor& from, std::int64_t target) {
    // Example with default sizes: from place 99 toward place 50000, skip is 15999. OFFSET 15999
    // gives the 16000th live rowid, at place 16099 plus the rows deleted through the set in
    // between.
    const std::int64_t skip = std::min(target - from.position, jumpRows_) - 1;
    const auto next = above(from.position + 1);
    const auto found = rowidAfterSkipping(from.rowid, skip, true, next ? next->rowid : kLastRowid);
    // found is empty when fewer live rows lie before the next anchor's rowid, or before the end.
    if (!found) {
        // Fewer rows than places before the next anchor: another statement removed some.
        if (next || total_) return false;
        // Fewer rows than that are left: this is the end of the set.
        std::vector<std::int64_t> rest;
        // The deleted rowids that readRows merges in also take places, so the count leaves room
        // for them.
        readRows(from.rowid, skip + 1 + deletedBetween(from.rowid, kLastRowid), true, kLastRowid, rest);
        if (!rest.empty()) addAnchor(from.position + static_cast<std::int64_t>(rest.size()), rest.back());
        // When nothing was read, the end rowid is the anchor's own rowid.
        setEnd(from.position + 1 + static_cast<std::int64_t>(rest.size()), rest.empty() ? from.rowid : rest.back());
        reached_ = all();
        return true;
    }
    // OFFSET counted rows that were added through the set and reuse old rowids, yet their places
    // are at the end. readRows skips them, so those rows are read one by one.
    if (addedBetween(from.rowid + 1, *found)) {
        // A rowid used again by a row added through the set lies among them: read them one by one.
        std::vector<std::int64_t> rows;
        readRows(from.rowid, skip + 1, true, next ? next->rowid : kLastRowid, rows);
        if (rows.empty()) return false;
        addAnchor(from.position + static_cast<std::int64_t>(rows.size()), rows.back());
        return true;
    }
    const std::int64_t position = from.position + skip + 1 + deletedBetween(from.rowid, *found);
    // A place at or past the known end means the table changed under the set.
    if (total_ && position >= *total_) return false;
    const size_t before = anchors_.size();
    addAnchor(position, *found);
    // Succeeds only if addAnchor kept the jump.
    return anchors_.size() > before;
}

bool RowidKeys::stepBackward(const Anchor& from, std::int64_t target) {
    // The mirror of stepForward. The previous anchor's rowid bounds the read, so the jump cannot
    // pass it.
    const std::int64_t skip = std::min(from.position - target, jumpRows_) - 1;
    const Anchor previous = below(from.position - 1);
    const auto found = rowidAfterSkipping(from.rowid, skip, false, previous.rowid);
    if (!found) return false;
    if (addedBetween(*found, from.rowid - 1)) {
        std::vector<std::int64_t> rows;
        readRows(from.rowid, skip + 1, false, previous.rowid, rows);
        if (rows.empty()) return false;
        addAnchor(from.position - static_cast<std::int64_t>(rows.size()), rows.back());
        return true;
    }
    const std::int64_t position = from.position - skip - 1 - deletedBetween(*found, from.rowid);
    const size_t before = anchors_.size();
    addAnchor(position, *found);
    return anchors_.size() > before;
}

// ---- Blocks --------------------------------------------------------------------------------

const std::vector<std::int64_t>& RowidKeys::block(std::int64_t b) {
    // A cached block is marked as just used.
    if (auto it = blocks_.find(b); it != blocks_.end()) {
        it->second.used = ++clock_;
        return it->second.rowids;
    }
    const std::int64_t start = b * blockRows_;
    // Jumps until the block is near, so filling it reads about one block of rows. A failed step
    // leaves the block to be filled from the anchors there are.
    while (!nearBlock(b))
        if (!step(start)) break;
    std::int64_t end = total_ ? std::min(start + blockRows_, *total_) : start + blockRows_;
    Block fresh;
    // Places start as kGone, so any place that no row fills reads as deleted.
    fresh.rowids.assign(static_cast<size_t>(std::max<std::int64_t>(0, end - start)), kGone);
    const Anchor low = below(start);
    const auto high = above(end - 1);
    // Fills from whichever anchor is closer to the block's edge.
    if (!high || start - low.position <= high->position - (end - 1)) fillForward(low, start, end, fresh.rowids);
    else fillBackward(*high, start, end, fresh.rowids);
    // Its first and last rows are anchors for the blocks around it.
    const auto firstRow = std::find_if(fresh.rowids.begin(), fresh.rowids.end(), [](auto r) { return r != kGone; });
    if (firstRow != fresh.rowids.end()) {
        addAnchor(start + (firstRow - fresh.rowids.begin()), *firstRow);
        const auto lastRow = std::find_if(fresh.rowids.rbegin(), fresh.rowids.rend(), [](auto r) { return r != kGone; });
        addAnchor(start + static_cast<std::int64_t>(fresh.rowids.rend() - lastRow) - 1, *lastRow);
    }
    fresh.used = ++clock_;
    // Frees room before inserting, so at most kMaxBlocks stay cached.
    releaseFarBlocks();
    return blocks_.insert_or_assign(b, std::move(fresh)).first->second.rowids;
}

// Rows lie between two anchors and are read only there, so a row is never shown at two places:
// when another statement has removed rows, the places left over read as deleted.
void RowidKeys::fillForward(Anchor from, std::int64_t start, std::int64_t end, std::vector<std::int64_t>& rowids) {
    // Walks from anchor to anchor, reading the rows strictly between them into the places that
    // fall within [start, end).
    std::vector<std::int64_t> rows;
    for (;;) {
        if (from.position >= start && from.position < end) rowids[static_cast<size_t>(from.position - start)] = from.rowid;
        const auto next = above(from.position + 1);
        const std::int64_t limit = next ? std::min(next->position, end) : end;
        // need is the number of places strictly between this anchor and the limit.
        const std::int64_t need = limit - 1 - from.position;
        readRows(from.rowid, need, true, next ? next->rowid : kLastRowid, rows);
        for (size_t i = 0; i < rows.size(); ++i) {
            const std::int64_t position = from.position + 1 + static_cast<std::int64_t>(i);
            if (position >= start) rowids[static_cast<size_t>(position - start)] = rows[i];
        }
        // A short read with no anchor ahead and no known end means the table ran out.
        if (!next && !total_ && static_cast<std::int64_t>(rows.size()) < need) {
            // The end of the set, read for the first time.
            const std::int64_t total = from.position + 1 + static_cast<std::int64_t>(rows.size());
            setEnd(total, rows.empty() ? from.rowid : rows.back());
            reached_ = all();
            // The block is trimmed to the places that exist.
            rowids.resize(static_cast<size_t>(std::clamp<std::int64_t>(*total_ - start, 0, end - start)));
            return;
        }
        // Stops at the last anchor or at the first anchor past the block.
        if (!next || next->position >= end) return;
        from = *next;
    }
}

// The mirror of fillForward, walking down from an anchor above until the anchor below lies before
// the block.
void RowidKeys::fillBackward(Anchor from, std::int64_t start, std::int64_t end, std::vector<std::int64_t>& rowids) {
    std::vector<std::int64_t> rows;
    for (;;) {
        if (from.position >= start && from.position < end) rowids[static_cast<size_t>(from.position - start)] = from.rowid;
        const Anchor previous = below(from.position - 1);
        // Rows below start are not needed, so the read stops at the block's first place or at the
        // previous anchor.
        const std::int64_t limit = std::max(previous.position, start - 1);
        readRows(from.rowid, from.position - 1 - limit, false, previous.rowid, rows);
        for (size_t i = 0; i < rows.size(); ++i) {
            const std::int64_t position = from.position - 1 - static_cast<std::int64_t>(i);
            // Rows read from an anchor past the block land above it and are skipped.
            if (position < end) rowids[static_cast<size_t>(position - start)] = rows[i];
        }
        if (previous.position < start) return;
        from = previous;
    }
}

// Drops the blocks with the oldest use stamp until there is room for one more.
void RowidKeys::releaseFarBlocks() {
    while (blocks_.size() >= kMaxBlocks) {
        auto oldest = std::min_element(blocks_.begin(), blocks_.end(),
                                       [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        blocks_.erase(oldest);
    }
}

// ---- Statements ----------------------------------------------------------------------------

Statement& RowidKeys::prepared(std::optional<Statement>& slot, const QString& select, const QString& condition,
                               const QString& tail) {
    // Each slot holds one query shape, prepared once on the file's connection and reused. The
    // selection's parameters take the first numbers and the caller's ? follow them.
    if (!slot) {
        slot.emplace(source_.file->connection().prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 %4")
                                                            .arg(select, source_.place.sql(),
                                                                 andJoin(source_.selection.where, condition), tail)));
    }
    // Resetting first lets the slot be rebound while an earlier use is still unfinished.
    slot->reset();
    bindAll(*slot, source_.selection.parameters);
    return *slot;
}

// Reads up to count rowids strictly between from and bound, in rowid order either way. Rowids
// deleted through the set are merged in at their places. Rows added through the set are left out,
// because their places are at the end.
void RowidKeys::readRows(std::int64_t from, std::int64_t count, bool forward, std::int64_t bound,
                         std::vector<std::int64_t>& out) {
    out.clear();
    if (count <= 0) return;
    // The first parameter number after the selection's own parameters.
    const int first = static_cast<int>(source_.selection.parameters.size()) + 1;
    // Rows deleted through the set, in reading order from `from`.
    auto deletedUp = deletedRowids_.upper_bound(from);
    // Starts at the greatest deleted rowid below from.
    auto deletedDown = std::make_reverse_iterator(deletedRowids_.lower_bound(from));
    const auto size = [&] { return static_cast<std::int64_t>(out.size()); };
    // With upTo, emits the deleted rowids up to and including the live rowid just read, so the
    // output stays in rowid order. Without upTo, emits the rest, up to the bound.
    const auto mergeDeleted = [&](std::optional<std::int64_t> upTo) {
        if (forward)
            for (; deletedUp != deletedRowids_.end() && *deletedUp < bound && (!upTo || *deletedUp <= *upTo) && size() < count;
                 ++deletedUp)
                out.push_back(*deletedUp);
        else
            for (; deletedDown != deletedRowids_.rend() && *deletedDown > bound && (!upTo || *deletedDown >= *upTo) &&
                   size() < count;
                 ++deletedDown)
                out.push_back(*deletedDown);
    };
    // cursor is the last rowid read, so a further query continues after it.
    std::int64_t cursor = from;
    // A query can return fewer than wanted usable rows when added rows were skipped; the loop then
    // asks again from the cursor.
    while (size() < count) {
        const std::int64_t wanted = count - size();
        Statement& s = forward ? prepared(readForward_, QStringLiteral("rowid"), QStringLiteral("rowid > ? AND rowid < ?"),
                                          QStringLiteral("ORDER BY rowid LIMIT ?"))
                               : prepared(readBackward_, QStringLiteral("rowid"), QStringLiteral("rowid < ? AND rowid > ?"),
                                          QStringLiteral("ORDER BY rowid DESC LIMIT ?"));
        s.bindInt64(first, cursor);
        s.bindInt64(first + 1, bound);
        s.bindInt64(first + 2, wanted);
        std::int64_t got = 0;
        while (size() < count && s.step()) {
            const std::int64_t rowid = s.int64(0);
            ++got;
            cursor = rowid;
            mergeDeleted(rowid);
            // A rowid already merged as deleted is still in the table when its deletion was rolled
            // back, and this keeps it from being listed twice.
            if (size() < count && !addedIndex_.count(rowid) && !deletedRowids_.count(rowid)) out.push_back(rowid);
        }
        s.reset();
        // The table has no more live rows before the bound.
        if (got < wanted) {
            if (size() < count) mergeDeleted(std::nullopt);  // no live rows left
            break;
        }
    }
}

// Returns the rowid skip live rows past from, strictly before the bound, or nullopt when there are
// fewer. OFFSET counts rows that match the filter, including rows added through the set, and
// excludes rows deleted through it; callers correct for both with addedBetween and deletedBetween.
std::optional<std::int64_t> RowidKeys::rowidAfterSkipping(std::int64_t from, std::int64_t skip, bool forward,
                                                          std::int64_t bound) {
    Statement& s = forward ? prepared(jumpForward_, QStringLiteral("rowid"), QStringLiteral("rowid > ? AND rowid < ?"),
                                      QStringLiteral("ORDER BY rowid LIMIT 1 OFFSET ?"))
                           : prepared(jumpBackward_, QStringLiteral("rowid"), QStringLiteral("rowid < ? AND rowid > ?"),
                                      QStringLiteral("ORDER BY rowid DESC LIMIT 1 OFFSET ?"));
    const int first = static_cast<int>(source_.selection.parameters.size()) + 1;
    s.bindInt64(first, from);
    s.bindInt64(first + 1, bound);
    s.bindInt64(first + 2, skip);
    std::optional<std::int64_t> found;
    if (s.step()) found = s.int64(0);
    s.reset();
    return found;
}

// Counts rowids deleted through the set strictly between low and high.
std::int64_t RowidKeys::deletedBetween(std::int64_t low, std::int64_t high) const {
    if (low >= high) return 0;
    return std::distance(deletedRowids_.upper_bound(low), deletedRowids_.lower_bound(high));
}

// Tells whether any rowid added through the set lies in [low, high], both ends included.
bool RowidKeys::addedBetween(std::int64_t low, std::int64_t high) const {
    const auto it = std::lower_bound(addedRowids_.begin(), addedRowids_.end(), low);
    return it != addedRowids_.end() && *it <= high;
}

// Tells whether the rowid is in the table and matches the filter.
bool RowidKeys::belongs(std::int64_t rowid) {
    Statement& s = prepared(belongs_, QStringLiteral("rowid"), QStringLiteral("rowid = ?"), QString());
    s.bindInt64(static_cast<int>(source_.selection.parameters.size()) + 1, rowid);
    const bool found = s.step();
    s.reset();
    return found;
}

// Counts rows in the table that match the filter with rowids strictly between low and high.
std::int64_t RowidKeys::liveBetween(std::int64_t low, std::int64_t high) {
    Statement& s = prepared(liveBetween_, QStringLiteral("count(*)"), QStringLiteral("rowid > ? AND rowid < ?"), QString());
    const int first = static_cast<int>(source_.selection.parameters.size()) + 1;
    s.bindInt64(first, low);
    s.bindInt64(first + 1, high);
    // count(*) yields one row even when no rows match.
    s.step();
    const std::int64_t n = s.int64(0);
    s.reset();
    return n;
}

}  // namespace veranth::engine::native
