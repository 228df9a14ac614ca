#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The lines of the document transfer's log.
namespace veranth::wizards {

struct TransferOptions;

// Lines 1 to 16: the banner, the options, the client group and the start time.
QStringList TransferLogHeader(const TransferOptions& options, const QDateTime& begun);
// The empty line, "Process ended: ..." and the empty line that close it.
QStringList TransferLogFooter(const QDateTime& ended);

inline constexpr auto kNoRecordsLine = "No records found in recordset requested.";

// "ImageRef Moved: SOURCE -> TARGET", the destination folder of the target shown as "...".
QString MovedLine(const QString& imageRef, const QString& source, const QString& target, const QString& destination);
// "ImageRef Error: MESSAGE: FOLDER" for a record a check rejected; FOLDER is the plan path, else
// the client path, and is left out (with its ": ") when neither is in use.
QString RejectedLine(const QString& imageRef, const QString& message, const QString& folder);
// The same with " (NUMBER)" for a record that failed while its file or link was changed.
QString FailedLine(const QString& imageRef, const QString& message, const QString& folder, int number);
QString TerminatedLine(int number, const QString& description);

// The bytes of lines as the log holds them: UTF-8, each line ended by CR LF; the byte-order
// mark before the first line of the file.
QByteArray LogBytes(const QStringList& lines, bool startOfFile);

}  // namespace veranth::wizards
