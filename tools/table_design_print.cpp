/*
 * Lays plain text lines out on pages, either through the default printer's print preview or, when
 * no printer is configured, into a PDF file the user names; PrintLinesToPdf writes a PDF directly
 * to a given path. Every route draws through Paint, one line per line-height at the page's left
 * edge in a 10-point font, starting a new page when the next baseline passes the page height. A
 * painter that does not start, or a PDF file that does not exist afterwards, is raised as an
 * EngineError with code kPathFileAccessError and a description.
 */
#include "tools/table_design_print.h"

#include "db/session.h"
#include "engine/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace veranth::tools {
namespace {

constexpr int kPathFileAccessError = 75;

// One line after another down the page, a new page when the next would not fit.
void Paint(QPrinter& printer, const QStringList& lines) {
    QPainter painter;
    if (!painter.begin(&printer))
        throw engine::EngineError::withDescription(kPathFileAccessError, QStringLiteral("The printer could not be started."));
    painter.setFont(QFont(QStringLiteral("Sans Serif"), 10));
    const int height = painter.fontMetrics().lineSpacing();
    const QRect page = painter.viewport();
    // y is the baseline, so starting one line-height down keeps the first line's ascent on the
    // page. Example: with line spacing 50 and page height 1000, lines go at 50, 100 … 1000; the
    // next y is 1050 > 1000, so the 21st line starts a new page at 50.
    int y = height;
    for (const QString& line : lines) {
        if (y > page.height()) {
            printer.newPage();
            y = height;
        }
        painter.drawText(0, y, line);
        y += height;
    }
    painter.end();
}

}  // namespace

void PrintLinesToPdf(const QStringList& lines, const QString& path) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    Paint(printer, lines);
    // The file's existence after painting is the only failure test here, for example when the
    // folder cannot be written.
    if (!QFileInfo::exists(path))
        throw engine::EngineError::withDescription(kPathFileAccessError, QStringLiteral("The file '%1' could not be written.").arg(path));
}

bool PrintLines(db::Session& session, const QStringList& lines, const QString& suggestedName, QWidget* parent) {
    // No configured printer: the lines go to a PDF chosen in a save dialog; a cancel or an empty
    // name returns false and writes nothing.
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        platform::FileDialogRequest request;
        request.mode = platform::FileDialogRequest::Mode::Save;
        request.title = QStringLiteral("Print to a PDF File");
        request.filter = QStringLiteral("PDF Files (*.pdf)|*.pdf");
        request.fileName = suggestedName;
        request.initialDir = QDir::homePath();
        request.flags = platform::FileDialogFlags::OverwritePrompt | platform::FileDialogFlags::PathMustExist;
        const platform::FileDialogResult chosen = session.Prompter().FileDialog(request);
        if (!chosen.accepted || chosen.fileName.isEmpty()) return false;
        PrintLinesToPdf(lines, chosen.fileName);
        return true;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter());
    QPrintPreviewDialog preview(&printer, parent);
    bool printed = false;
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* target) {
        // Nothing may be thrown through the dialog's event loop; a printer that does not start
        // shows an empty preview.
        try {
            Paint(*target, lines);
            printed = true;
        } catch (const engine::EngineError&) {
        }
    });
    // The preview may call paintRequested several times; true only when the user printed from it
    // and Paint completed at least once.
    return preview.exec() == QDialog::Accepted && printed;
}

}  // namespace veranth::tools
