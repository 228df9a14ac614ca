#pragma once

#include <QString>
#include <optional>

namespace veranth::db {

class Session;

// Passwords that opened a database are remembered in the session's secret store, never in the
// settings or the recent list: those keep a database's Connect without its password.

// The connect string without its password ("PWD=..." in any letter case). A value in braces may
// hold ';' and goes whole.
QString ConnectWithoutPassword(const QString& connect);
// The password a connect string carries, as written in it; empty when it carries none.
QString PasswordOfConnect(const QString& connect);

// What the recent list and the settings keep to reopen a database: its Connect without the
// password, and "Microsoft Access" for a native file whose Connect held nothing else (";pwd=...").
// A text without a password comes back as it is.
QString ReopenInformation(const QString& connect);

// Remembers the password of a database that has just opened with `connect`; nothing when the
// connect carries none.
void RememberPassword(Session& session, const QString& databaseName, const QString& connect);
// The password remembered for a database by its name and reopen information.
std::optional<QString> RememberedPassword(Session& session, const QString& databaseName, const QString& reopenInformation);

}  // namespace veranth::db
