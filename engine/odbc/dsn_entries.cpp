/*
 * Reads a data source's section of odbc.ini through the installer library and turns it into a
 * DRIVER= connect string, so a connection does not depend on the driver manager's lookup of the
 * DSN. profileValue and profileKeys wrap SQLGetPrivateProfileString. registeredDriverConnect
 * merges the section's entries with the caller's own keys, and the caller's keys win.
 */
#include "engine/odbc/dsn_entries.h"

#include "engine/connect_string.h"

#include <QByteArray>
#include <QStringList>

#include <odbcinst.h>

namespace veranth::engine::odbc {

namespace {

// A missing key gives an empty string, because the default passed is "".
QString profileValue(const QByteArray& section, const QByteArray& key) {
    char buffer[4096] = {0};
    const int n = SQLGetPrivateProfileString(section.constData(), key.constData(), "", buffer, sizeof buffer, "odbc.ini");
    return n > 0 ? QString::fromUtf8(buffer, n) : QString();
}

// A null key asks for every key name in the section, returned as NUL-separated strings. Blank
// pieces, such as the trailing terminators, are dropped.
QStringList profileKeys(const QByteArray& section) {
    char buffer[8192] = {0};
    const int n = SQLGetPrivateProfileString(section.constData(), nullptr, "", buffer, sizeof buffer, "odbc.ini");
    QStringList keys;
    for (const QByteArray& key : QByteArray(buffer, n > 0 ? n : 0).split('\0'))
        if (!key.trimmed().isEmpty()) keys << QString::fromUtf8(key.trimmed());
    return keys;
}

// A value containing ';' is wrapped in braces so it is not split into a new attribute. A value
// already starting with '{' is left alone.
QString braced(const QString& value) {
    return value.contains(QLatin1Char(';')) && !value.startsWith(QLatin1Char('{')) ? QLatin1Char('{') + value + QLatin1Char('}') : value;
}

}  // namespace

// Nothing comes back for a blank DSN or a section without a Driver entry. For example, section
// Sales with Driver=PostgreSQL, Server=db1 and Database=erp, given
// "DSN=Sales;UID=a;Database=test", yields "DRIVER={PostgreSQL};Server=db1;UID=a;Database=test;".
std::optional<QString> registeredDriverConnect(const QString& dsn, const QString& given) {
    const QByteArray section = dsn.trimmed().toUtf8();
    if (section.isEmpty()) return std::nullopt;
    const QString driver = profileValue(section, "Driver").trimmed();
    if (driver.isEmpty()) return std::nullopt;

    QString connect = QStringLiteral("DRIVER={") + driver + QStringLiteral("};");
    for (const QString& key : profileKeys(section)) {
        if (key.compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0) continue;
        if (!connectValue(given, key).isEmpty()) continue;
        connect += key + QLatin1Char('=') + braced(profileValue(section, key.toUtf8())) + QLatin1Char(';');
    }
    // The caller's segments are copied as written, except DSN and DRIVER, so the section's driver
    // is the one loaded. Segments without a key are dropped.
    for (const QString& part : given.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString key = part.left(eq).trimmed();
        if (key.compare(QLatin1String("DSN"), Qt::CaseInsensitive) == 0 ||
            key.compare(QLatin1String("DRIVER"), Qt::CaseInsensitive) == 0)
            continue;
        connect += part.trimmed() + QLatin1Char(';');
    }
    return connect;
}

}  // namespace veranth::engine::odbc
