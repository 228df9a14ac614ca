/*
 * Keeps a process-wide numbered table of weak references to ODBC databases, so a native statement
 * host can reach one through a connect string. localStatementHost registers the database and opens
 * the host with a string such as "ODBC;VERANTH_HOSTED_SOURCE=7;". hostedSource turns that string
 * back into the database, under the same mutex.
 */
#include "engine/odbc/local_statements.h"

#include "engine/connect_string.h"
#include "engine/errors.h"
#include "engine/native/native_database.h"
#include "engine/odbc/odbc_database.h"

#include <map>
#include <mutex>

namespace veranth::engine::odbc {

namespace {

// The key no driver reads: the bridge passes this string back to the ODBC kind, which hands
// out the registered database instead of connecting again.
constexpr auto kHostKey = "VERANTH_HOSTED_SOURCE";

// next only grows, so a number is never reused after its entry is pruned. The entries are weak, so
// the registry never keeps a database alive.
struct Registry {
    std::mutex lock;
    long long next = 0;
    std::map<long long, std::weak_ptr<OdbcDatabase>> sources;
};

Registry& registry() {
    static Registry r;
    return r;
}

QString registerSource(const std::shared_ptr<OdbcDatabase>& database) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // Entries whose database is gone are pruned at each registration, while the lock is held.
    std::erase_if(r.sources, [](const auto& entry) { return entry.second.expired(); });
    const long long number = ++r.next;
    r.sources[number] = database;
    return QStringLiteral("ODBC;%1=%2;").arg(QLatin1String(kHostKey)).arg(number);
}

}  // namespace

std::shared_ptr<Database> localStatementHost(const std::shared_ptr<EngineContext>& context,
                                             const std::shared_ptr<OdbcDatabase>& database) {
    // The host is read-only exactly when the source database is.
    return native::NativeDatabase::openStatementHost(context, QString(), registerSource(database), database->isReadOnly());
}

// Gives null for a string without the host key. A number that was pruned, or whose database is
// destroyed or closed, gives kOdbcConnectionFailed instead of a new connection. A non-numeric
// value parses as 0, and 0 is never issued.
std::shared_ptr<Database> hostedSource(const QString& connect) {
    const QString key = connectValue(connect, QLatin1String(kHostKey));
    if (key.isEmpty()) return nullptr;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto found = r.sources.find(key.toLongLong());
    std::shared_ptr<OdbcDatabase> database = found == r.sources.end() ? nullptr : found->second.lock();
    if (!database || !database->isOpen())
        throw EngineError::withDescription(err::kOdbcConnectionFailed, QStringLiteral("ODBC--connection to the source of a statement failed: it is closed."));
    return database;
}

}  // namespace veranth::engine::odbc
