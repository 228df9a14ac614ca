/*
 * Reads an Excel 97-2003 workbook into sheet grids of Values through the FreeXL library, after
 * checking the container and the sizes its records declare with the functions of xls_container.h.
 * The library is opened on the file at `path` and walked sheet by sheet. Each sheet is selected,
 * its dimensions are checked again, and each cell of its grid is read and turned into a number,
 * text or date Value. A library failure, or a date that does not parse, ends in malformedFile, and
 * Handle closes the library's workbook on every way out.
 */
#include "engine/isam/sheet_reading.h"

#include "engine/conversions.h"
#include "engine/isam/isam_errors.h"
#include "engine/isam/xls_container.h"

#include <QFile>

#include <freexl.h>

namespace veranth::engine::isam {

namespace {

// Turns a FreeXL error code into the phrase a malformedFile message carries; codes not listed here
// keep their number in the text.
QString freexlFault(int code) {
    switch (code) {
    case FREEXL_FILE_NOT_FOUND: return QStringLiteral("the file cannot be opened");
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("it needs more memory than there is");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE: return QStringLiteral("it is not an Excel workbook (its container header is wrong)");
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR: return QStringLiteral("it is cut short");
    case FREEXL_CFBF_INVALID_SECTOR_SIZE: return QStringLiteral("its container has an invalid sector size");
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY: return QStringLiteral("its container's sector table is damaged");
    case FREEXL_BIFF_INVALID_BOF: return QStringLiteral("its workbook stream does not begin as a workbook does");
    case FREEXL_BIFF_INVALID_SST:
    case FREEXL_BIFF_ILLEGAL_SST_INDEX: return QStringLiteral("its table of shared strings is damaged");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return QStringLiteral("it holds no workbook stream");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET: return QStringLiteral("it holds text in a character set that cannot be read");
    case FREEXL_ILLEGAL_RK_VALUE: return QStringLiteral("it holds a damaged number");
    case FREEXL_INVALID_MINI_STREAM:
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY: return QStringLiteral("its container's small-stream table is damaged");
    case FREEXL_CRAFTED_FILE: return QStringLiteral("it is severely damaged");
    default: return QStringLiteral("it cannot be read (fault %1)").arg(code);
    }
}

// Owns the library's workbook so that it is closed when readXlsWorkbook returns or throws.
struct Handle {
    const void* h = nullptr;
    ~Handle() {
        if (h) freexl_close(h);
    }
};

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS" as the library gives dates and times.
std::optional<double> serialOf(const char* text, unsigned char type) {
    // The defaults fill what a format leaves out: a time alone keeps the date 1899-12-30, and a
    // date alone keeps midnight.
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0;
    int read = 0;
    // read becomes 1 only when every field of the expected pattern was parsed.
    if (type == FREEXL_CELL_DATE) read = std::sscanf(text, "%d-%d-%d", &y, &mo, &d) == 3;
    else if (type == FREEXL_CELL_DATETIME) read = std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) == 6;
    else read = std::sscanf(text, "%d:%d:%d", &h, &mi, &s) == 3;
    if (!read || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return std::nullopt;
    return dateSerial(y, mo, d, h, mi, s);
}

}  // namespace

WorkbookContent readXlsWorkbook(const QString& path, const QByteArray& bytes) {
    // The library trusts the sizes and lengths the file gives: they are checked first.
    const QByteArray stream = xlsWorkbookStream(path, bytes);
    // Runs over the stream taken from `bytes`, before the library parses anything.
    checkXlsDeclaredSizes(path, stream);
    Handle handle;
    // The library opens the file itself, by its name in the platform's file-name encoding.
    const QByteArray file = QFile::encodeName(path);
    if (const int rc = freexl_open(file.constData(), &handle.h); rc != FREEXL_OK) throw malformedFile(path, freexlFault(rc));
    // The library answers some damage with success and no workbook.
    if (!handle.h) throw malformedFile(path, QStringLiteral("its workbook stream is damaged"));
    unsigned int sheets = 0;
    if (freexl_get_info(handle.h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) throw malformedFile(path, QStringLiteral("its sheets cannot be listed"));
    unsigned int password = 0;
    if (freexl_get_info(handle.h, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED)
        throw malformedFile(path, QStringLiteral("it is protected by a password"));
    WorkbookContent content;
    // The bound keeps i within the unsigned short that the library's sheet calls take.
    for (unsigned int i = 0; i < sheets && i < 65536; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle.h, static_cast<unsigned short>(i), &name) != FREEXL_OK || !name)
            throw malformedFile(path, QStringLiteral("sheet %1 has no name").arg(i + 1));
        // The dimensions and cell reads below apply to the sheet selected here.
        if (const int rc = freexl_select_active_worksheet(handle.h, static_cast<unsigned short>(i)); rc != FREEXL_OK)
            throw malformedFile(path, freexlFault(rc));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (const int rc = freexl_worksheet_dimensions(handle.h, &rows, &columns); rc != FREEXL_OK) throw malformedFile(path, freexlFault(rc));
        // The library's own size is checked too, since damaged records can make it differ from the
        // size record checked earlier; sheets are numbered from 1, as in the message.
        checkXlsSheetSize(path, static_cast<int>(i) + 1, rows, columns, stream.size());
        SheetGrid grid;
        grid.name = QString::fromUtf8(name);
        // Every row up to the library's count is kept, so empty rows inside the sheet stay as
        // empty vectors.
        for (unsigned int r = 0; r < rows; ++r) {
            std::vector<Value> cells;
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                if (const int rc = freexl_get_cell_value(handle.h, r, c, &cell); rc != FREEXL_OK)
                    throw malformedFile(path, QStringLiteral("the cell at row %1, column %2 of the sheet '%3': %4")
                                                  .arg(r + 1).arg(c + 1).arg(grid.name, freexlFault(rc)));
                Value v;
                switch (cell.type) {
                case FREEXL_CELL_INT: v = Value::doubleValue(cell.value.int_value); break;
                case FREEXL_CELL_DOUBLE: v = Value::doubleValue(cell.value.double_value); break;
                case FREEXL_CELL_TEXT:
                // A null text pointer reads as an empty string.
                case FREEXL_CELL_SST_TEXT: v = Value(QString::fromUtf8(cell.value.text_value ? cell.value.text_value : "")); break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: {
                    // Both a missing text and one that serialOf cannot parse refuse the file.
                    const auto serial = cell.value.text_value ? serialOf(cell.value.text_value, cell.type) : std::nullopt;
                    if (!serial)
                        throw malformedFile(path, QStringLiteral("the cell at row %1, column %2 of the sheet '%3' holds a date that is no date")
                                                      .arg(r + 1).arg(c + 1).arg(grid.name));
                    v = Value::date(*serial);
                    break;
                }
                // Other cell types, empty ones among them, are skipped, leaving a gap that reads
                // as null if a later cell widens the row.
                default: continue;
                }
                // A row grows only as far as its last value: a single value in column 3 gives four
                // entries, the first three null.
                if (cells.size() <= c) cells.resize(static_cast<size_t>(c) + 1, Value::null());
                cells[c] = std::move(v);
            }
            grid.rows.push_back(std::move(cells));
        }
        while (!grid.rows.empty() && grid.rows.back().empty()) grid.rows.pop_back();
        content.sheets.push_back(std::move(grid));
    }
    return content;
}

}  // namespace veranth::engine::isam
