/*
 * Small widget helpers: centring a window on its screen, setting or clearing a line edit's
 * selection, converting between twips and pixels at a widget's logical DPI, and making named
 * word-wrapping labels.
 */
#include "platform/widgets/form_helpers.h"

#include "platform/twips.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

namespace veranth::platform {

void CenterForm(QWidget* form) {
    // A full-screen window is also left where it is, as is a null form.
    if (!form || (form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) return;
    const QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The centre uses the whole screen geometry, not the area left by panels; the frame size
    // includes the window decorations.
    const QRect area = screen->geometry();
    const QSize size = form->frameGeometry().size();
    form->move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

void SelectAllText(QLineEdit* box, bool selectAll) {
    if (!box) return;
    if (selectAll) box->selectAll();
    else box->deselect();
}

static double LogicalDpi(const QWidget* widget) {
    if (widget) return widget->logicalDpiX();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With neither a widget nor a screen, 96 DPI is used.
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

int TwipsToPixels(const QWidget* widget, double twips) { return TwipsToPixels(twips, LogicalDpi(widget)); }
double PixelsToTwips(const QWidget* widget, int pixels) { return PixelsToTwips(pixels, LogicalDpi(widget)); }

QLabel* NamedLabel(QWidget* parent, const char* name, const QString& text) {
    // When a parent is given, it owns the label.
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    return label;
}

}  // namespace veranth::platform
