/*
 * Converts Memo line ends between the stored form and a box's line-feed form. Text left unchanged
 * comes back exactly as it was stored.
 */
#include "views/memo_text.h"

namespace veranth::views {

QString MemoShownText(const QString& stored) {
    QString shown = stored;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QString MemoEditedValue(const QString& shown, const QString& stored) {
    if (shown == MemoShownText(stored)) return stored;
    // For example, stored a CR LF b, edited to a LF c, gives a CR LF c.
    if (!stored.contains(QStringLiteral("\r\n"))) return shown;
    QString value = shown;
    value.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return value;
}

}  // namespace veranth::views
