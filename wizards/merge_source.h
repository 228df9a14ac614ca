#pragma once

#include "wizards/merge_source_lines.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

// The mail-merge source viewer's logic: the header line and one record at a time, and the
// counts that show a misaligned record.
namespace veranth::wizards {

inline constexpr auto kMergeSourceName = "qormrg.txt";

// The site's merge source: the Local folder of [Database Paths] followed directly by
// "qormrg.txt", found without regard to case as QOR32.INI is. A non-empty site folder replaces
// the site directory.
QString MergeSourcePath(const QString& siteFolder = QString());

// `ShowFieldCounts`: the summary lines for a header and a record of these sizes.
QStringList FieldCountLines(qsizetype headerItems, qsizetype dataItems);

// `FindTextInListbox`: the first item after `selected` (from the top when `selected` is the last
// or none) that contains the trimmed text, case ignored; -1 when none does or nothing is sought.
int FindInList(const QStringList& items, int selected, const QString& text);

// The open file, the header and the current record.
class MergeSource {
public:
    explicit MergeSource(QString path) : path_(std::move(path)) {}

    const QString& Path() const { return path_; }

    // `OpenMergeSource` (at load and Reset): from the top, the header and the first record. False
    // when the file ended before both were read ("End Of File"). A file that cannot be opened
    // raises error 53 naming it.
    bool Open();
    // Next: the following record. False at the end of the file; the record shown stays.
    bool Next();

    const QStringList& Header() const { return header_; }
    const QStringList& Record() const { return record_; }
    // 1 for the first record, 0 before one was read.
    int RecordNumber() const { return recordNumber_; }
    QStringList Summary() const { return FieldCountLines(header_.size(), record_.size()); }

private:
    QString path_;
    std::unique_ptr<QFile> file_;
    std::unique_ptr<MergeLineReader> reader_;
    QStringList header_, record_;
    int recordNumber_ = 0;
};

}  // namespace veranth::wizards
