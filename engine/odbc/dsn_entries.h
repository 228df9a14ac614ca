#pragma once

#include <QString>

#include <optional>

namespace veranth::engine::odbc {

// The driver connect string a data source's entries in odbc.ini stand for:
// "DRIVER={driver};KEY=value;..." with the keys of `given` (UID, PWD, DATABASE, ...) in place
// of the data source's own. Nothing when the data source is not registered.
//
// The driver manager remembers for a while what it read of odbc.ini, a name it did not find
// included, and offers no way to forget; a data source registered after a failed logon would
// stay unknown to it. The installer library re-reads after every write, so a connection can
// reach a just-registered source through these entries.
std::optional<QString> registeredDriverConnect(const QString& dsn, const QString& given);

}  // namespace veranth::engine::odbc
