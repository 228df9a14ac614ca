#include "engine/isam/xls_container.h"

#include "engine/isam/isam_errors.h"

#include <algorithm>

namespace veranth::engine::isam {

namespace {

constexpr std::uint16_t kSharedStrings = 0x00FC;
constexpr std::uint16_t kDimensions = 0x0200;
constexpr std::uint16_t kBeginning = 0x0809;
constexpr qint64 kMostRows = 65536;
constexpr qint64 kMostColumns = 256;
// The smallest string a string table holds: its length and its flags.
constexpr qint64 kSmallestString = 3;

std::uint16_t u16(const char* p) { return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8)); }
std::uint32_t u32(const char* p) { return u16(p) | (static_cast<std::uint32_t>(u16(p + 2)) << 16); }

// Where a record of the Excel 97 format holds a string that cannot continue into the next
// record: the offset of its character count and that count's size in bytes.
struct StringAt {
    std::uint16_t type;
    int offset, countBytes;
    const char* record;
};
constexpr StringAt kStrings[] = {
    {0x041E, 2, 2, "number format"}, {0x0085, 6, 1, "sheet entry"}, {0x0031, 14, 1, "font"}, {0x0204, 6, 2, "text cell"},
};

// The bytes a string takes: its count, its flags, the runs and extension it announces, its characters.
qint64 stringBytes(const char* data, const StringAt& s) {
    const qint64 count = s.countBytes == 2 ? u16(data + s.offset) : static_cast<unsigned char>(data[s.offset]);
    const auto flags = static_cast<unsigned char>(data[s.offset + s.countBytes]);
    return s.countBytes + 1 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0) + count * ((flags & 0x01) ? 2 : 1);
}

// Cells a sheet may declare: a few cells at the far corner of the grid make a sparse sheet
// legitimately large, so the bound grows with the file rather than being a fixed few.
qint64 cellBudget(qsizetype streamBytes) { return std::max<qint64>(qint64{1} << 22, qint64{16} * streamBytes); }

// The records that hold one cell, or a run of cells in one row (multiple RK, multiple blank):
// each gives its row and first column as the first two 16-bit values, a run its last column
// as the last. A cell past the last column widens the sheet the library sets aside, whatever
// the size record said.
bool holdsCells(std::uint16_t type) {
    switch (type) {
    case 0x0201:  // blank
    case 0x0203:  // number
    case 0x0204:  // label
    case 0x0205:  // Boolean or error
    case 0x0006:  // formula
    case 0x027E:  // RK number
    case 0x00FD:  // shared-string label
    case 0x00D6:  // rich-text label
    case 0x00BD:  // multiple RK
    case 0x00BE:  // multiple blank
        return true;
    default: return false;
    }
}

bool isRun(std::uint16_t type) { return type == 0x00BD || type == 0x00BE; }

}  // namespace

void checkXlsSheetSize(const QString& path, int sheet, qint64 rows, qint64 columns, qsizetype streamBytes) {
    // Rows are read one by one even when they hold no columns: both are bounded by the format.
    if (rows > kMostRows || columns > kMostColumns || rows * columns > cellBudget(streamBytes))
        throw malformedFile(path, QStringLiteral("sheet %1 claims %2 rows of %3 columns, more cells than the file could hold").arg(sheet).arg(rows).arg(columns));
}

void checkXlsDeclaredSizes(const QString& path, const QByteArray& stream) {
    const char* bytes = stream.constData();
    int sheet = -1;      // the workbook's own records come first, then each sheet's
    bool sized = false;  // the current sheet has given its size
    bool excel97 = false;
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const std::uint16_t type = u16(bytes + at);
        const std::uint16_t length = u16(bytes + at + 2);
        const char* data = bytes + at + 4;
        if (at + 4 + length > stream.size()) break;  // the reader reports the record cut short
        if (type == kSharedStrings && length >= 8) {
            const std::uint32_t unique = u32(data + 4);
            if (unique > (stream.size() - at) / kSmallestString)
                throw malformedFile(path, QStringLiteral("its table of shared strings claims %1 strings, more than the file has room for").arg(unique));
        } else if (type == kBeginning) {
            if (sheet < 0 && length >= 2) excel97 = u16(data) == 0x0600;
            ++sheet;
            sized = false;
        } else if (type == kDimensions) {
            // A reader sets the sheet's cells aside by its size once: a second or short size
            // record leaves it with a grid that is not the one it set aside.
            if (sized || length < 10)
                throw malformedFile(path, QStringLiteral("sheet %1 gives its size %2").arg(sheet).arg(sized ? QStringLiteral("twice") : QStringLiteral("in a record cut short")));
            sized = true;
            // Later formats give the rows as 32 bits, earlier ones as 16.
            const bool wide = length >= 14;
            const qint64 rows = wide ? u32(data + 4) : u16(data + 2);
            const qint64 columns = u16(data + (wide ? 10 : 6));
            checkXlsSheetSize(path, sheet, rows, columns, stream.size());
        } else if (sheet >= 0 && holdsCells(type) && length >= 4) {
            const qint64 first = u16(data + 2);
            const qint64 column = isRun(type) && length >= 6 ? std::max<qint64>(first, u16(data + length - 2)) : first;
            if (column >= kMostColumns)
                throw malformedFile(path, QStringLiteral("sheet %1 has a cell at row %2, column %3, beyond the last column of the format")
                                              .arg(sheet).arg(u16(data) + 1).arg(column + 1));
        }
        if (excel97)
            for (const StringAt& string : kStrings)
                if (type == string.type && (length < string.offset + string.countBytes + 1 || string.offset + stringBytes(data, string) > length))
                    throw malformedFile(path, QStringLiteral("a %1 record at byte %2 of its workbook stream holds a string longer than the record")
                                                  .arg(QString::fromLatin1(string.record)).arg(at));
        at += 4 + length;
    }
}

}  // namespace veranth::engine::isam
