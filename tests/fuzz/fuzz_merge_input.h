#pragma once

#include "wizards/merge_source.h"

#include <QBuffer>
#include <QByteArray>

// One hostile mail-merge source given to the viewer's line splitter: every line read, split and
// counted, and searched as the find dialog would. Nothing may crash, hang or throw. Shared by the
// libFuzzer target and by the test that replays its corpus.
namespace veranth::fuzzing {

inline qsizetype readMergeInput(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    wizards::MergeLineReader reader(buffer);
    QStringList header;
    qsizetype lines = 0;
    while (const auto line = reader.Next()) {
        const QStringList items = wizards::SplitAtTabs(*line);
        if (lines++ == 0) header = items;
        wizards::FieldCountLines(header.size(), items.size());
        wizards::FindInList(items, static_cast<int>(lines % 3) - 1, items.value(0).left(2));
    }
    return lines;
}

}  // namespace veranth::fuzzing
