#pragma once

#include <QString>

namespace veranth::db {

class Session;

// The database type a path given on the command line opens as: its extension, a table
// file's version byte, or for a folder the table files it holds. Anything else is taken for
// an engine file ("Microsoft Access"), whose open says what is wrong with it.
QString DataTypeOfPath(const QString& path);

// Opens the database at `path` as if chosen in File > Open DataBase for its type.
void OpenGivenDatabase(Session& session, const QString& path);

}  // namespace veranth::db
