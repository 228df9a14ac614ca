#include "wizards/merge_source_lines.h"

#include "platform/cp1252.h"

#include <QIODevice>
#include <QStringDecoder>

namespace veranth::wizards {

bool MergeLineReader::AtEnd() const { return device_.atEnd(); }

std::optional<QString> MergeLineReader::Next() {
    if (device_.atEnd()) return std::nullopt;
    // Read in pieces, so an ordinary line costs an ordinary amount and a huge one no more than
    // the limit; what lies past the limit is skipped up to the line's end.
    constexpr qint64 kPiece = 64 * 1024;
    QByteArray line;
    bool ended = false;
    while (!ended && !device_.atEnd()) {
        const QByteArray piece = device_.readLine(kPiece + 1);
        if (piece.isEmpty()) break;  // a read error ends the file
        ended = piece.endsWith('\n');
        if (line.size() < kMaxLineBytes) line += piece.left(kMaxLineBytes - line.size() + (ended ? 1 : 0));
    }
    if (line.endsWith('\n')) line.chop(1);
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
