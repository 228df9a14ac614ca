#pragma once

#include "tests/fuzz/fuzz_readers.h"

namespace veranth::fuzzing {

// A Paradox table; the input's tail past a 0x00 0xFF 0x00 "MB" marker, when there is one, is
// its BLOb file. (A longer marker than the other readers use: the three bytes alone are
// common in Paradox records.)
inline bool readParadoxInput(const QByteArray& input) {
    const QByteArray marker("\x00\xFF\x00MB", 5);
    const qsizetype mark = input.indexOf(marker);
    writeInput(QStringLiteral("T.db"), mark < 0 ? input : input.left(mark));
    writeInput(QStringLiteral("T.mb"), mark < 0 ? QByteArray() : input.mid(mark + marker.size()));
    return refusedOrRead([] { readTables(QStringLiteral("Paradox 5.X;")); });
}

}  // namespace veranth::fuzzing
