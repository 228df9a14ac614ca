/*
 * Formats every line of the transfer log and turns lists of lines into the bytes that are written.
 * The header and footer frame a run. MovedLine, RejectedLine, FailedLine and TerminatedLine each
 * give one line for a record or for a fatal stop. LogBytes adds the encoding and the line ends,
 * and adds the leading marker only for the first write to the file.
 */
#include "wizards/document_transfer_log.h"

#include "engine/conversions.h"
#include "wizards/document_transfer.h"

namespace veranth::wizards {
namespace {

// 88 dashes, placed above and below the banner.
const QString kRule = QString(88, QLatin1Char('-'));

// Every label is 18 characters wide, then a TAB and ":  ".
QString Labelled(const char* label, const QString& value) {
    // leftJustified pads but does not truncate, so a label longer than 18 characters would push
    // the tab further along.
    return QString::fromLatin1(label).leftJustified(18, QLatin1Char(' ')) + QStringLiteral("\t:  ") + value;
}

QString YesNo(bool value) { return value ? QStringLiteral("Yes") : QStringLiteral("No"); }

// "dd mmm yyyy hh:mm:ss".
QString Stamp(const QDateTime& when) {
    const QDate d = when.date();
    const QTime t = when.time();
    // The day and year are zero-padded to 2 and 4 digits, so day 5 becomes "05"; the month is the
    // short name from engine::monthName.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(engine::monthName(d.month(), true))
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(t.toString(QStringLiteral("HH:mm:ss")));
}

}  // namespace

QStringList TransferLogHeader(const TransferOptions& o, const QDateTime& begun) {
    return {kRule,
            QStringLiteral("TRANSFER OF IMAGES AND POSTROOM DOCUMENTS"),
            kRule,
            QString(),
            Labelled("Parent folder", o.destination),
            Labelled("Include images", YesNo(o.includeAttachments)),
            Labelled("Include documents", YesNo(o.includeDocuments)),
            Labelled("Rename file", YesNo(false)),
            Labelled("Client sub-folder", YesNo(o.clientSubfolder)),
            Labelled("Plan sub-folder", YesNo(o.planSubfolder)),
            Labelled("Maintain links", YesNo(o.maintainLinks)),
            Labelled("Remove originals", YesNo(o.removeOriginals)),
            QString(),
            Labelled("Client Group", o.groupCaption),
            QStringLiteral("Process begun: ") + Stamp(begun),
            QString()};
}

QStringList TransferLogFooter(const QDateTime& ended) { return {QString(), QStringLiteral("Process ended: ") + Stamp(ended), QString()}; }

QString MovedLine(const QString& imageRef, const QString& source, const QString& target, const QString& destination) {
    QString shown = target;
    // Only an exact, case-sensitive prefix is shortened; for example, destination "\\srv\new" and
    // target "\\srv\new\Smith\a.pdf" show as "...\Smith\a.pdf".
    if (!destination.isEmpty() && shown.startsWith(destination)) shown = QStringLiteral("...") + shown.mid(destination.size());
    return imageRef + QStringLiteral(" Moved: ") + source + QStringLiteral(" -> ") + shown;
}

QString RejectedLine(const QString& imageRef, const QString& message, const QString& folder) {
    return imageRef + QStringLiteral(" Error: ") + message + (folder.isEmpty() ? QString() : QStringLiteral(": ") + folder);
}

QString FailedLine(const QString& imageRef, const QString& message, const QString& folder, int number) {
    // For example, a permission failure ends the rejected line with " (70)".
    return RejectedLine(imageRef, message, folder) + QStringLiteral(" (") + QString::number(number) + QLatin1Char(')');
}

QString TerminatedLine(int number, const QString& description) {
    return QStringLiteral("Process Terminated following error ") + QString::number(number) + QLatin1Char(' ') + description;
}

QByteArray LogBytes(const QStringList& lines, bool startOfFile) {
    // The marker is added only when startOfFile is set, so later appends do not repeat it partway
    // through the file.
    QByteArray bytes = startOfFile ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const QString& line : lines) bytes += line.toUtf8() + "\r\n";
    return bytes;
}

}  // namespace veranth::wizards
