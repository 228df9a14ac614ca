#pragma once

#include "engine/native/row_backends.h"

#include <QHash>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>

namespace veranth::engine::native {

// Where a keyset's rows come from: one stored table, a filter on it, and its order (empty for
// rowid order).
struct KeySource {
    std::shared_ptr<SharedFile> file;
    TablePlace place;
    WhereOrder selection;
};

// The positions of a keyset's rows and the rowid at each; rows deleted through the set keep
// their places, rows added through it join the end.
class KeyList {
public:
    using Clock = std::chrono::steady_clock;
    // The rowid of a place whose row left the table, through another statement, before it was read.
    static constexpr std::int64_t kGone = std::numeric_limits<std::int64_t>::min();

    virtual ~KeyList() = default;

    virtual bool ensure(std::int64_t index) = 0;
    virtual std::int64_t knownCount() const = 0;
    virtual bool complete() const = 0;
    // For a place ensure() accepted.
    virtual std::int64_t rowidAt(std::int64_t index) = 0;
    virtual std::optional<std::int64_t> indexOf(std::int64_t rowid) = 0;
    // Before and after a row is added through the set; its place.
    virtual void beforeAppend() {}
    virtual std::int64_t append(std::int64_t rowid) = 0;
    virtual void markDeleted(std::int64_t /*rowid*/) {}
    // An append-only set lists none of the existing rows.
    virtual void startEmpty() = 0;

    // See RecordsetBackend.
    virtual bool startCounting() { return false; }
    virtual std::optional<std::int64_t> countedRows() { return std::nullopt; }
    virtual bool isNear(std::int64_t) { return true; }
    virtual bool approach(std::int64_t, Clock::time_point) { return true; }
};

// A keyset in another order than rowid's: the order is known only by listing every key, which
// happens at the first need, in one statement.
class SortedKeys : public KeyList {
public:
    explicit SortedKeys(KeySource source) : source_(std::move(source)) {}

    bool ensure(std::int64_t index) override;
    std::int64_t knownCount() const override { return static_cast<std::int64_t>(keys_.size()); }
    bool complete() const override { return complete_; }
    std::int64_t rowidAt(std::int64_t index) override { return keys_[static_cast<size_t>(index)]; }
    std::optional<std::int64_t> indexOf(std::int64_t rowid) override;
    std::int64_t append(std::int64_t rowid) override;
    void startEmpty() override { complete_ = true; }

private:
    void listAll();
    void remember(std::int64_t rowid);

    KeySource source_;
    std::vector<std::int64_t> keys_;
    std::set<std::int64_t> added_;  // added before the listing, so it does not list them twice
    QHash<std::int64_t, std::int64_t> positions_;  // rowid -> index, built on first need
    bool positionsBuilt_ = false;
    bool complete_ = false;
};

// The statements both key lists build: the set's filter joined with a condition of their own.
QString andJoin(const QString& a, const QString& b);

}  // namespace veranth::engine::native
