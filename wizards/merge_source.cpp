/*
 * Finds and reads a tab-separated merge source. MergeSourcePath joins the site's local database
 * folder with the merge source name, falling back to a case-insensitive match when that exact file
 * is missing. Open reads the header line and then the first record, and Next reads each further
 * record into record_ and counts it. FieldCountLines reports a mismatch between header and data
 * item counts, and FindInList searches a list onward from the current selection.
 */
#include "wizards/merge_source.h"

#include "engine/errors.h"
#include "platform/paths.h"
#include "platform/site_profile.h"

#include <QDir>

namespace veranth::wizards {
namespace {

// Error number given to the EngineError when the file cannot be opened.
constexpr int kFileNotFound = 53;

}  // namespace

QString MergeSourcePath(const QString& siteFolder) {
    const QString exact = platform::ReadSiteSetting(QStringLiteral("Database Paths"), QStringLiteral("Local"), siteFolder) +
                          QLatin1String(kMergeSourceName);
    if (QFile::exists(exact)) return exact;
    // Windows wrote the name in any case.
    const QString folder = platform::FolderOfPath(exact);
    const QString name = platform::FileNameOfPath(exact);
    // An empty folder part searches the current directory.
    const QStringList entries = QDir(folder.isEmpty() ? QStringLiteral(".") : folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return folder + entry;
    // With no match the exact path is still returned, so opening it fails with that path in the
    // message.
    return exact;
}

QStringList FieldCountLines(qsizetype headerItems, qsizetype dataItems) {
    QStringList lines{QStringLiteral("Number of TABs in HEADER = ") + QString::number(headerItems),
                      QStringLiteral("Number of TABs in DATA = ") + QString::number(dataItems)};
    // Equal counts give only the two count lines; a mismatch adds one explanatory line.
    if (headerItems < dataItems)
        lines.append(QStringLiteral("There are more DATA items than HEADER items indicating either a missing header or an extra TAB in the data"));
    if (dataItems < headerItems)
        lines.append(QStringLiteral("There are more HEADER items than DATA items indicating either missing data or a missing TAB in the data"));
    return lines;
}

int FindInList(const QStringList& items, int selected, const QString& text) {
    const QString sought = text.trimmed();
    if (sought.isEmpty() || items.isEmpty()) return -1;
    // The search starts just after the selection and does not wrap back round. With 5 items and
    // selection 1 it checks 2 to 4; with no selection (-1) or the last item (4) selected it checks
    // from 0.
    int start = selected + 1;
    if (selected < 0 || selected >= items.size() - 1) start = 0;
    for (int i = start; i < items.size(); ++i)
        if (items[i].contains(sought, Qt::CaseInsensitive)) return i;
    return -1;
}

bool MergeSource::Open() {
    // All state is reset first, so reopening starts again from the header and a failed open leaves
    // no stale reader.
    reader_.reset();
    file_ = std::make_unique<QFile>(path_);
    header_.clear();
    record_.clear();
    recordNumber_ = 0;
    // A failed open throws instead of returning false, and the message includes the system's
    // reason.
    if (!file_->open(QIODevice::ReadOnly)) {
        const QString why = file_->errorString();
        file_.reset();
        throw engine::EngineError::withDescription(kFileNotFound, QStringLiteral("File not found: %1 (%2)").arg(path_, why));
    }
    reader_ = std::make_unique<MergeLineReader>(*file_);
    const auto header = reader_->Next();
    // An empty file gives false with an empty header.
    if (!header) return false;
    header_ = SplitAtTabs(*header);
    // A file holding only a header gives false, with the header filled and recordNumber_ still 0.
    return Next();
}

bool MergeSource::Next() {
    // Next before a successful Open returns false.
    if (!reader_) return false;
    const auto line = reader_->Next();
    if (!line) return false;
    record_ = SplitAtTabs(*line);
    // The first data record is number 1; the header is not counted.
    ++recordNumber_;
    return true;
}

}  // namespace veranth::wizards
