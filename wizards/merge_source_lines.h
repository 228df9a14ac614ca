#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

// The mail-merge source file as lines: what Corvane writes for letters is one header line of field
// names and one line per record, the values separated by TABs. Files come from Windows
// workstations (Windows-1252, CR LF) or from newer ones (UTF-8), so each line is read on its own.
namespace veranth::wizards {

// Reads a device forward one line at a time; a line ends at LF, a CR before it is dropped, and a
// last line without a newline is still a line. Nothing is held but the line being read.
class MergeLineReader {
public:
    // Past this many bytes a line is cut and the rest of it skipped: a file that is not text
    // shows what it can instead of filling the memory.
    static constexpr qsizetype kMaxLineBytes = 4 * 1024 * 1024;

    explicit MergeLineReader(QIODevice& device) : device_(device) {}

    bool AtEnd() const;
    // The next line decoded, or nullopt at the end of the file.
    std::optional<QString> Next();

private:
    QIODevice& device_;
    bool first_ = true;
};

// A line's bytes as text: UTF-8 when they are valid UTF-8, else Windows-1252.
QString DecodeMergeLine(const QByteArray& bytes);

// `SplitAtTabs`: a line with n TABs gives n + 1 items, empty ones included.
QStringList SplitAtTabs(const QString& line);

}  // namespace veranth::wizards
