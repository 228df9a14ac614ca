#pragma once

#include "engine/native/key_lists.h"

#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace veranth::engine::native {

class BackgroundCount;

// A keyset in rowid order that never lists more than it is asked for. A place is found from
// the nearest place whose rowid is known (an anchor): a short jump through the table's rowids
// (LIMIT 1 OFFSET n) from there, forwards or backwards, and then the rowids of its block are
// read. Blocks far from use are released, so memory stays small however big the table is.
//
// Until the number of rows is known the set is read from the top, as far as asked. The number
// comes from a count: on a read-only connection of its own and another thread when a window asks
// (startCounting), or at once on the file's connection when the end is needed now (MoveLast).
// With it the end of the set is an anchor too, and the last rows are read backwards from it.
//
// Rows deleted through the set keep their places (their rowids are merged back into every read),
// rows added through it join the end. A row deleted by another statement before its block is read
// leaves a place with no row, which reads as deleted, so the count and every other place stay put.
class RowidKeys : public KeyList, public WriteWatcher {
public:
    explicit RowidKeys(KeySource source);
    ~RowidKeys() override;

    bool ensure(std::int64_t index) override;
    std::int64_t knownCount() const override { return reached_; }
    bool complete() const override;
    std::int64_t rowidAt(std::int64_t index) override;
    std::optional<std::int64_t> indexOf(std::int64_t rowid) override;
    void beforeAppend() override;
    std::int64_t append(std::int64_t rowid) override;
    void markDeleted(std::int64_t rowid) override;
    void startEmpty() override;

    bool startCounting() override;
    std::optional<std::int64_t> countedRows() override;
    bool isNear(std::int64_t index) override;
    bool approach(std::int64_t index, Clock::time_point until) override;

    void writeStarting() override;

    // Rows per block (and the reach of one jump, in blocks) for tests that show the paths on a
    // few thousand rows; 0 restores the normal size.
    static void setBlockRowsForTests(int rows);

private:
    struct Anchor {
        std::int64_t position;
        std::int64_t rowid;
    };
    struct Block {
        std::vector<std::int64_t> rowids;
        std::uint64_t used = 0;
    };

    std::int64_t all() const { return *total_ + static_cast<std::int64_t>(added_.size()); }
    bool canCountAside() const;
    void settleCount();
    void countNow();
    void takeTotal(std::int64_t liveRows, std::optional<std::int64_t> maxRowid);
    void setEnd(std::int64_t total, std::int64_t endRowid);
    void walkTo(std::int64_t index);

    void addAnchor(std::int64_t position, std::int64_t rowid);
    Anchor below(std::int64_t position) const;
    std::optional<Anchor> above(std::int64_t position) const;
    bool nearBlock(std::int64_t block) const;
    bool step(std::int64_t target);
    bool stepForward(const Anchor& from, std::int64_t target);
    bool stepBackward(const Anchor& from, std::int64_t target);
    const std::vector<std::int64_t>& block(std::int64_t index);
    void fillForward(Anchor from, std::int64_t start, std::int64_t end, std::vector<std::int64_t>& rowids);
    void fillBackward(Anchor from, std::int64_t start, std::int64_t end, std::vector<std::int64_t>& rowids);
    void releaseFarBlocks();

    // Rows of the set after (or before) a rowid, nearest first: rows deleted through the set
    // merged in, rows added through it left out.
    // `bound` is the rowid of the anchor on the far side: rows are read only up to it.
    void readRows(std::int64_t from, std::int64_t count, bool forward, std::int64_t bound, std::vector<std::int64_t>& out);
    std::optional<std::int64_t> rowidAfterSkipping(std::int64_t from, std::int64_t skip, bool forward, std::int64_t bound);
    std::int64_t deletedBetween(std::int64_t low, std::int64_t high) const;  // both exclusive
    bool addedBetween(std::int64_t low, std::int64_t high) const;            // both inclusive
    bool belongs(std::int64_t rowid);  // exists and passes the filter
    std::int64_t liveBetween(std::int64_t low, std::int64_t high);  // both exclusive
    Statement& prepared(std::optional<Statement>& slot, const QString& select, const QString& condition,
                        const QString& tail);

    KeySource source_;
    const std::int64_t blockRows_;
    const std::int64_t jumpRows_;
    std::optional<std::int64_t> total_;  // rows of the set before any added through it
    std::int64_t reached_ = 0;
    std::vector<std::int64_t> added_;
    std::unordered_map<std::int64_t, std::int64_t> addedIndex_;
    std::vector<std::int64_t> addedRowids_;  // sorted; new rows mostly come last, so kept cheaply
    std::set<std::int64_t> deletedRowids_;  // rows of the set deleted through it
    std::map<std::int64_t, std::int64_t> anchors_;         // position -> rowid
    std::map<std::int64_t, std::int64_t> anchorsByRowid_;  // rowid -> position
    std::unordered_map<std::int64_t, Block> blocks_;
    std::uint64_t clock_ = 0;
    std::unique_ptr<BackgroundCount> count_;
    std::vector<std::unique_ptr<BackgroundCount>> stopped_;  // cancelled, ending on their own
    bool countStopped_ = false;  // by a write: its figure may miss the write
    bool countFailed_ = false;
    std::optional<Statement> jumpForward_, jumpBackward_, readForward_, readBackward_, belongs_, liveBetween_;
};

}  // namespace veranth::engine::native
