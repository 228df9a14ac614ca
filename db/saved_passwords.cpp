/*
 * Splits connect strings at ';' while keeping braced values whole, removes or reads their PWD
 * segment, and keeps passwords in the session's secret store. The key is built from the database
 * name and its password-free reopen information. RememberPassword and RememberedPassword both pass
 * their text through ReopenInformation, so a key written at open matches the one read at reopen.
 */
#include "db/saved_passwords.h"

#include "db/session.h"
#include "engine/connect_string.h"
#include "engine/native/file_names.h"

#include <QFileInfo>
#include <QStringList>

namespace veranth::db {
namespace {

// Splits at the ';' that end segments; a '{' opens a value that only '}' closes ("}}" is a brace).
QStringList Segments(const QString& connect) {
    QStringList segments;
    QString current;
    bool braced = false;
    // For example, "DSN=x;PWD={a;b}}c};UID=u" splits into "DSN=x", "PWD={a;b}}c}" and "UID=u". A
    // '{' anywhere outside braces opens a brace.
    for (qsizetype i = 0; i < connect.size(); ++i) {
        const QChar ch = connect[i];
        if (braced) {
            current += ch;
            if (ch == QLatin1Char('}')) {
                if (i + 1 < connect.size() && connect[i + 1] == QLatin1Char('}')) current += connect[++i];
                else braced = false;
            }
        } else if (ch == QLatin1Char(';')) {
            segments.append(current);
            current.clear();
        } else {
            if (ch == QLatin1Char('{')) braced = true;
            current += ch;
        }
    }
    // The last segment is always appended, so a trailing ';' leaves an empty segment and joining
    // restores that ';'.
    segments.append(current);
    return segments;
}

bool IsPasswordSegment(const QString& segment) {
    const qsizetype equals = segment.indexOf(QLatin1Char('='));
    // A key must come before the '='. It is trimmed and compared without regard to case.
    return equals > 0 && segment.left(equals).trimmed().compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0;
}

bool IsOdbc(const QString& connect) { return connect.trimmed().left(5).compare(QLatin1String("ODBC;"), Qt::CaseInsensitive) == 0; }

// The ODBC key is the whole password-free connect string, so two user names on one source get
// different keys.
QString PasswordKey(const QString& databaseName, const QString& reopenInformation) {
    if (IsOdbc(reopenInformation)) return QStringLiteral("odbc ") + reopenInformation;
    // One file has one key however it was named: with or without its ".mdb", relative or not.
    const QString file = engine::native::resolveDatabaseFile(databaseName);
    return QStringLiteral("file ") + (file.isEmpty() ? QFileInfo(databaseName).absoluteFilePath() : file);
}

}  // namespace

QString ConnectWithoutPassword(const QString& connect) {
    QStringList kept;
    bool removed = false;
    for (const QString& segment : Segments(connect)) {
        if (IsPasswordSegment(segment)) removed = true;
        else kept.append(segment);
    }
    return removed ? kept.join(QLatin1Char(';')) : connect;
}

QString PasswordOfConnect(const QString& connect) {
    for (const QString& segment : Segments(connect))
        if (IsPasswordSegment(segment)) return segment.mid(segment.indexOf(QLatin1Char('=')) + 1);
    return QString();
}

QString ReopenInformation(const QString& connect) {
    const QString clean = ConnectWithoutPassword(connect);
    if (clean == connect) return connect;
    // A native file's Connect holds only its password: ";pwd=..." leaves ";".
    if (engine::connectPrefix(clean).isEmpty() && Segments(clean).join(QString()).trimmed().isEmpty())
        return QLatin1String(kAccessDataType);
    return clean;
}

void RememberPassword(Session& session, const QString& databaseName, const QString& connect) {
    const QString password = PasswordOfConnect(connect);
    if (password.isEmpty()) return;
    session.Secrets().Write(PasswordKey(databaseName, ReopenInformation(connect)), password);
}

std::optional<QString> RememberedPassword(Session& session, const QString& databaseName, const QString& reopenInformation) {
    // A text that still holds a password maps to the same key it was written under.
    return session.Secrets().Read(PasswordKey(databaseName, ReopenInformation(reopenInformation)));
}

}  // namespace veranth::db
