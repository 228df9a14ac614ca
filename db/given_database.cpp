/*
 * Decides which engine connect type a path opens as and passes it to the general open routine. A
 * file is classified by its extension, and a DBF file further by its first byte; a folder is
 * classified by the first table file found in it. OpenGivenDatabase stores the type in the
 * session, together with either the file itself or, for folder-based types, its containing folder,
 * before calling OpenDatabaseByType.
 */
#include "db/given_database.h"

#include "db/connection.h"
#include "db/session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace veranth::db {

namespace {

const QString kAccess = QString::fromLatin1(kAccessDataType);

// The first byte of a DBF file tells the family member that wrote it.
QString dbfTypeOf(const QString& file) {
    QFile f(file);
    char version = 0;
    // A file that cannot be opened or is empty leaves version at 0, which falls to the default
    // type.
    if (f.open(QIODevice::ReadOnly)) f.getChar(&version);
    switch (static_cast<unsigned char>(version)) {
    case 0x30:
    case 0x31:
    case 0x32: return QStringLiteral("FoxPro 3.0;");
    case 0xF5:
    case 0xFB: return QStringLiteral("FoxPro 2.6;");
    default: return QStringLiteral("Dbase IV;");
    }
}

QString typeOfFile(const QFileInfo& info) {
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("dbf")) return dbfTypeOf(info.absoluteFilePath());
    if (suffix == QLatin1String("db")) return QStringLiteral("Paradox 4.X;");
    if (suffix == QLatin1String("xls") || suffix == QLatin1String("xlsx")) return QStringLiteral("Excel 5.0;");
    if (suffix == QLatin1String("txt") || suffix == QLatin1String("csv") || suffix == QLatin1String("tab") ||
        suffix == QLatin1String("asc"))
        return QStringLiteral("Text;");
    // Any other extension, including none, is treated as an Access file.
    return kAccess;
}

}  // namespace

QString DataTypeOfPath(const QString& path) {
    const QFileInfo info(path);
    if (!info.isDir()) return typeOfFile(info);
    // A folder is a database of the first kind of table file found in it, in the order users
    // keep them most.
    const QDir folder(path);
    // Only the first file, in name order, of the first pattern with any match counts. A folder
    // holding both a.dbf and b.txt therefore opens as a DBF type.
    for (const char* pattern : {"*.dbf", "*.db", "*.txt", "*.csv"}) {
        const QFileInfoList found = folder.entryInfoList({QString::fromLatin1(pattern)}, QDir::Files, QDir::Name);
        if (!found.isEmpty()) return typeOfFile(found.first());
    }
    // An empty folder, or one with none of these files, opens as text.
    return QStringLiteral("Text;");
}

void OpenGivenDatabase(Session& session, const QString& path) {
    const QString type = DataTypeOfPath(path);
    session.connection.dataType = type;
    const QFileInfo info(path);
    // Access and Excel open the file itself, while every other type opens a folder. A given file
    // such as /d/t.csv therefore becomes the database name /d.
    const bool folderKind = type != kAccess && !type.startsWith(QLatin1String("Excel"));
    session.connection.databaseName = folderKind && !info.isDir() ? info.absolutePath() : info.absoluteFilePath();
    OpenDatabaseByType(session, true);
}

}  // namespace veranth::db
