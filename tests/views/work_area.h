#pragma once

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace veranth::testing {

// A work area like the main window's: view windows are shown framed in it, as the program does.
struct WorkArea {
    QMdiArea area;

    WorkArea() {
        area.resize(1400, 1000);
        area.show();
    }
    // Frames the window (the work area owns it from now on), shows it and lets it settle.
    QMdiSubWindow* Show(QWidget* window) {
        QMdiSubWindow* frame = area.addSubWindow(window);
        window->show();
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        return frame;
    }
};

}  // namespace veranth::testing
