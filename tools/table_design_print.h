#pragma once

#include <QStringList>

class QWidget;

namespace veranth::db {
class Session;
}

namespace veranth::tools {

// Prints lines of text, one a line, on pages of the default printer through its print preview.
// With no printer configured the pages go into a PDF file the user names (`suggestedName` is
// offered, in the home folder); no name, no print. Returns whether anything was printed.
bool PrintLines(db::Session& session, const QStringList& lines, const QString& suggestedName, QWidget* parent);

// The same lines straight into a PDF file, for the command line and the tests. Raises the
// engine's path error when the file cannot be written.
void PrintLinesToPdf(const QStringList& lines, const QString& path);

}  // namespace veranth::tools
