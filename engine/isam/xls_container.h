#pragma once

#include <QByteArray>
#include <QString>

namespace veranth::engine::isam {

// The workbook stream of an Excel 97-2003 file, taken from its compound document container.
// The container is checked as it is read (sector numbers, chains, directory entries), so a
// damaged or hostile file is refused with 3343 naming `path` before any library sees it.
QByteArray xlsWorkbookStream(const QString& path, const QByteArray& file);

// Refuses (3343 naming `path`) a workbook stream whose records declare more than the file can
// hold: a string table of more strings than it has bytes for, a sheet of more cells than any
// reader should set aside memory for.
void checkXlsDeclaredSizes(const QString& path, const QByteArray& stream);

// Refuses (3343 naming `path`) a sheet of more rows or columns than the format has, or of more
// cells than a stream of `streamBytes` could describe. Also applied to the size the reading
// library settles on, which damaged records can make other than any size record gives.
void checkXlsSheetSize(const QString& path, int sheet, qint64 rows, qint64 columns, qsizetype streamBytes);

}  // namespace veranth::engine::isam
