#pragma once

#include <QString>

#include <memory>

namespace veranth::engine {
class Database;
struct EngineContext;
}

namespace veranth::engine::odbc {

class OdbcDatabase;

// Statements of the engine's dialect that have no ODBC form (the & operator, IIf, Val, Format,
// DateDiff, ...) run on a private native database in memory that reaches the source's tables
// through the bridge, so they give what they give on a native file. The bridge reads and writes
// through the very database object given, on its connection: the rows a statement changes are
// part of the transaction open there, and it sees what that transaction has not committed yet.
//
// The host is made for one statement (and the recordset it opens, which keeps it): holding it
// in the database would make each keep the other alive.
std::shared_ptr<Database> localStatementHost(const std::shared_ptr<EngineContext>& context,
                                             const std::shared_ptr<OdbcDatabase>& database);

// The database a host's connect string stands for, when `connect` is one; null otherwise.
// A host's source that has gone gives 3151.
std::shared_ptr<Database> hostedSource(const QString& connect);

}  // namespace veranth::engine::odbc
