#pragma once

#include <QString>

#include <functional>

namespace veranth::db {
class Session;
}

namespace veranth::browser {

// `ConfirmNameReuse`: whether a new table or stored query must give up the name it was to get.
// A table of that name (any letter case) is deleted after "Table already exists, Delete it?";
// in a native file a stored query likewise after "QueryDef already exists, Delete it?". No keeps
// the existing object and returns true (abandon); a free name, or a deleted one, returns false.
bool ConfirmNameReuse(db::Session& session, const QString& name);

// Makes a new object under `name` with `make`, after the questions of ConfirmNameReuse. The old
// object of that name is deleted in the same transaction as `make` runs in, so when `make` fails
// the old one is still there and the failure is raised. False when the user kept the old one.
bool ReplaceByName(db::Session& session, const QString& name, const std::function<void()>& make);

// Saves a statement as a new stored query under a name the user types, and returns whether it
// was saved. An empty name, or a refused name reuse, saves nothing; a query or table it replaces
// is kept when the new query cannot be saved.
bool SaveStatementAsQuery(db::Session& session, const QString& sql);

}  // namespace veranth::browser
