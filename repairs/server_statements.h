#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The text the database ID conversion sends to a server past the engine, in one place: it is
// the only text of the utilities that a server reads as it stands, so what a server accepts is
// settled here and nowhere else.
namespace veranth::repairs::server {

// A table or column name as the server reads it: double quotes (the standard form, which
// servers read with their default connection settings), embedded quotes doubled.
QString Name(const QString& name);

// The rows of a column that may hold references of `oldId`. Whole-number columns are narrowed
// to the references' range, so the server's index finds them; other columns (a text
// PRINTEDBY) return every value, and the caller keeps those that belong.
QString ReferenceCandidates(const QString& table, const QString& column, bool wholeNumbers, std::int32_t oldId);

// Whether the decimal text of a value carries the ID: its digits first, then exactly six more.
bool BelongsTo(const QString& valueText, std::int32_t id);

// The statement that frees the transaction log after a column, or none. A conversion runs as
// one transaction, whose log a server cannot free before it ends, and the truncation once
// written here is refused by current servers: it is left out, and the run says so in the log.
std::optional<QString> LogTruncation(const QString& database);

}  // namespace veranth::repairs::server
