#include "engine/native/background_count.h"

#include "engine/native/sqlite_db.h"

#include <sqlite3.h>

#include <chrono>

namespace veranth::engine::native {

namespace {

std::mutex hookMutex;
std::function<void(const std::atomic<bool>&)> whileCountingHook;

struct ProgressContext {
    const std::atomic<bool>* cancelled;
    std::function<void(const std::atomic<bool>&)> hook;
    bool hookCalled = false;
};

// SQLite asks every few thousand instructions whether to go on.
int keepGoing(void* data) {
    auto* context = static_cast<ProgressContext*>(data);
    if (context->hook && !context->hookCalled) {
        context->hookCalled = true;
        context->hook(*context->cancelled);
    }
    return context->cancelled->load() ? 1 : 0;
}

int waitUnlessCancelled(void* data, int attempts) {
    const auto* cancelled = static_cast<const std::atomic<bool>*>(data);
    if (cancelled->load() || attempts >= 600) return 0;  // about the file connection's own 3 s
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return 1;
}

}  // namespace

RowsAndLastRowid countRows(Connection& connection, const QString& from, const QString& where, const BoundValues& parameters) {
    // Apart: count(*) alone over a whole table is answered from its smallest b-tree, and max(rowid)
    // alone from the end of the table, where together they would read every row.
    const QString condition = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
    RowsAndLastRowid out;
    Statement count = connection.prepare(QStringLiteral("SELECT count(*) FROM %1%2").arg(from, condition));
    bindAll(count, parameters);
    count.step();
    out.rows = count.int64(0);
    Statement last = connection.prepare(QStringLiteral("SELECT max(rowid) FROM %1%2").arg(from, condition));
    bindAll(last, parameters);
    last.step();
    if (!last.isNull(0)) out.lastRowid = last.int64(0);
    return out;
}

void BackgroundCount::setWhileCountingHookForTests(std::function<void(const std::atomic<bool>&)> hook) {
    std::lock_guard lock(hookMutex);
    whileCountingHook = std::move(hook);
}

BackgroundCount::BackgroundCount(const QString& path, const QString& from, const QString& where, BoundValues parameters) {
    thread_ = std::thread(&BackgroundCount::run, this, path, from, where, std::move(parameters));
}

BackgroundCount::~BackgroundCount() {
    cancel();
    if (thread_.joinable()) thread_.join();
}

BackgroundCount::Result BackgroundCount::result() const {
    std::lock_guard lock(mutex_);
    return result_;
}

void BackgroundCount::run(QString path, QString from, QString where, BoundValues parameters) {
    try {
        // The same functions and collation as the file's own connection, so a filter reads alike.
        auto connection = Connection::open(path, true, false);
        ProgressContext context{&cancelled_, {}};
        {
            std::lock_guard lock(hookMutex);
            context.hook = whileCountingHook;
        }
        sqlite3_progress_handler(connection->handle(), 1000, keepGoing, &context);
        // Waiting for another process's write ends as soon as the count is no longer wanted.
        sqlite3_busy_handler(connection->handle(), waitUnlessCancelled, &cancelled_);
        // One read transaction for both figures, so they agree.
        connection->exec(QStringLiteral("BEGIN"));
        const RowsAndLastRowid figures = countRows(*connection, from, where, parameters);
        connection->exec(QStringLiteral("COMMIT"));
        sqlite3_progress_handler(connection->handle(), 0, nullptr, nullptr);
        Result r{figures.rows, figures.lastRowid};
        {
            std::lock_guard lock(mutex_);
            result_ = r;
        }
        state_ = cancelled_ ? State::Failed : State::Done;
    } catch (...) {
        // Busy past the timeout, interrupted, or the file went away: the caller lists instead.
        state_ = State::Failed;
    }
}

}  // namespace veranth::engine::native
