#pragma once

#include "engine/native/row_backends.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace veranth::engine::native {

struct RowsAndLastRowid {
    std::int64_t rows = 0;
    std::optional<std::int64_t> lastRowid;  // none without rows
};
// The rows of a table that pass a filter, and the last one's rowid, on any connection.
RowsAndLastRowid countRows(Connection& connection, const QString& from, const QString& where, const BoundValues& parameters);

// One count of a table's rows, run on a read-only connection and a thread of its own so the
// window that asked for it keeps running. It holds a read lock on the file only while its one
// statement runs, and gives it up at once when cancelled, so a write waiting for the file is
// never held up for long.
class BackgroundCount {
public:
    enum class State { Running, Done, Failed };
    struct Result {
        std::int64_t rows = 0;
        std::optional<std::int64_t> maxRowid;  // none for an empty table
    };

    // Counts the rows of `from` (a table) passing `where` on the file at `path`.
    BackgroundCount(const QString& path, const QString& from, const QString& where, BoundValues parameters);
    ~BackgroundCount();  // cancels, and waits for the thread to end
    BackgroundCount(const BackgroundCount&) = delete;
    BackgroundCount& operator=(const BackgroundCount&) = delete;

    // Stops the statement; the count then ends as Failed.
    void cancel() { cancelled_ = true; }
    State state() const { return state_.load(); }
    Result result() const;  // once Done

    // Called on the counting thread while the statement runs and holds its read lock, with the
    // flag a cancel sets; tests pause a count there to write while it runs.
    static void setWhileCountingHookForTests(std::function<void(const std::atomic<bool>& cancelled)> hook);

private:
    void run(QString path, QString from, QString where, BoundValues parameters);

    std::atomic<bool> cancelled_{false};
    std::atomic<State> state_{State::Running};
    mutable std::mutex mutex_;
    Result result_;
    std::thread thread_;
};

}  // namespace veranth::engine::native
