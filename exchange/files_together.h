#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace veranth::exchange {

struct FileContents {
    QString path;
    QByteArray bytes;
};

// Writes every file or none: all are written to temporary files beside their targets first, then
// put in place one after the other; a failure at any step puts back what was there before (the
// old file, or nothing). False with the reason when nothing was changed.
bool WriteFilesTogether(const std::vector<FileContents>& files, QString* error);

// Tests stand a failure in for the step of putting file `index` in place.
void FailPlacingFileForTesting(int index);

}  // namespace veranth::exchange
