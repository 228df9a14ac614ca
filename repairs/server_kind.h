#pragma once

#include "engine/database.h"

namespace veranth::repairs {

// The current database is reached through an ODBC source: its statements go to the server as
// pass-through text. A native file opened with its password also carries a connect string
// (";pwd=..."), so a connect string that is merely not empty says nothing.
inline bool IsOdbc(const engine::Database& db) { return db.connect().startsWith(QLatin1String("ODBC"), Qt::CaseInsensitive); }

}  // namespace veranth::repairs
