#include "wizards/merge_source_lines.h"

#include "platform/cp1252.h"

#include <QIODevice>
#include <QStringDecoder>

namespace veranth::wizards {

bool MergeLineReader::AtEnd() const { return device_.atEnd(); }

std::optional<QString> MergeLineReader::Next() {
    if (device_.atEnd()) return std::nullopt;
    QByteArray line = device_.readLine(kMaxLineBytes + 1);
    if (line.isEmpty() && !device_.atEnd()) return std::nullopt;  // a read error ends the file
    if (line.endsWith('\n')) {
        line.chop(1);
    } else {
        // Cut at the limit: the rest of the line is skipped up to its end.
        while (!device_.atEnd()) {
            const QByteArray rest = device_.readLine(kMaxLineBytes + 1);
            if (rest.isEmpty() || rest.endsWith('\n')) break;
        }
    }
    if (line.endsWith('\r')) line.chop(1);
    QString text = DecodeMergeLine(line);
    if (first_ && text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    first_ = false;
    return text;
}

QString DecodeMergeLine(const QByteArray& bytes) {
    // A byte-order mark is the file's, so only the first line loses it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return platform::DecodeCp1252(bytes);
}

QStringList SplitAtTabs(const QString& line) { return line.split(QLatin1Char('\t')); }

}  // namespace veranth::wizards
