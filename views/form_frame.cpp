/*
 * Sizes, places and height-snaps view windows in twips, whether or not they sit in a QMdiSubWindow
 * frame. Sizes go to the frame when there is one, keeping its border and caption as they are, and
 * heights pass through the nominal caption so layouts ignore the real one. FormHeightSnapper does
 * nothing until its first-show callback has run and armed it. After that each resize is coalesced
 * into one queued Snap, or held until the mouse button comes up on the frame.
 */
#include "views/form_frame.h"

#include "db/status.h"
#include "platform/widgets/form_helpers.h"
#include "views/dyna_snap_layout.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace veranth::views {
namespace {

// Only a QMdiSubWindow parent counts as a frame; any other parent gives none.
QWidget* FrameOf(const QWidget* form) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget())) return frame;
    return nullptr;
}

// Gives the window this client height, growing or shrinking its frame by as much.
void SetClientHeight(QWidget* form, int width, int clientHeight) {
    if (QWidget* frame = FrameOf(form)) {
        // The frame's own decorations keep their size: a frame of 500 pixels with a client of 470,
        // asked for 600, becomes 630.
        frame->resize(width, frame->height() + clientHeight - form->height());
        return;
    }
    form->resize(width, clientHeight);
}

}  // namespace

double FormWidthTwips(const QWidget* form) {
    const QWidget* frame = FrameOf(form);
    return platform::PixelsToTwips(form, frame ? frame->width() : form->width());
}

double FormHeightTwips(const QWidget* form) { return platform::PixelsToTwips(form, form->height()) + kNominalCaptionTwips; }

void SetFormSize(QWidget* form, int widthTwips, int heightTwips) {
    SetClientHeight(form, platform::TwipsToPixels(form, widthTwips), platform::TwipsToPixels(form, heightTwips - kNominalCaptionTwips));
}

void PlaceForm(QWidget* form, int leftTwips, int topTwips) {
    QWidget* target = FrameOf(form) ? FrameOf(form) : form;
    target->move(platform::TwipsToPixels(form, leftTwips), platform::TwipsToPixels(form, topTwips));
}

QPoint FormPointOnScreen(const QWidget* form, int leftTwips, int topTwips) {
    const QWidget* outer = FrameOf(form) ? FrameOf(form) : form;
    // A top-level window's frame geometry includes its decorations; a child's corner is mapped
    // from its own origin.
    const QPoint corner = outer->isWindow() ? outer->frameGeometry().topLeft() : outer->mapToGlobal(QPoint(0, 0));
    return corner + QPoint(platform::TwipsToPixels(form, leftTwips), platform::TwipsToPixels(form, topTwips));
}

FormHeightSnapper::FormHeightSnapper(QWidget* form, int baseTwips) : QObject(form), form_(form), base_(baseTwips) {}

void AfterFirstShow(QObject* form, bool& done, std::function<void()> place) {
    if (done) return;
    // Marked before the call is queued, so a second show before it runs queues nothing more.
    done = true;
    // Queued, so it runs once the show event has returned.
    QMetaObject::invokeMethod(form, std::move(place), Qt::QueuedConnection);
}

void FormHeightSnapper::PlaceOnFirstShow(std::function<void()> place) {
    AfterFirstShow(this, shown_, [this, place = std::move(place)] {
        place();
        Arm();
    });
}

void FormHeightSnapper::Arm() {
    armed_ = true;
    // The filter goes on the frame, where the release that ends a drag arrives; without a frame
    // none is installed.
    if (QWidget* frame = FrameOf(form_)) frame->installEventFilter(this);
}

void FormHeightSnapper::Resized() {
    if (!armed_) return;
    const QWidget* outer = FrameOf(form_) ? FrameOf(form_) : form_;
    // A minimized or maximized window keeps the size it is given.
    if (outer->isMinimized() || outer->isMaximized()) return;
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        // The user is dragging the frame: the height is settled when the button comes up.
        waitingForRelease_ = true;
        return;
    }
    // Several resizes within one turn of the event loop give one Snap.
    if (queued_) return;
    queued_ = true;
    QTimer::singleShot(0, this, [this] {
        queued_ = false;
        Snap();
    });
}

bool FormHeightSnapper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && waitingForRelease_) {
        waitingForRelease_ = false;
        QTimer::singleShot(0, this, [this] { Snap(); });
    }
    // The event always goes on to the frame.
    return QObject::eventFilter(watched, event);
}

void FormHeightSnapper::SetSize(int widthTwips, int heightTwips) {
    // Recorded before the resize, so the Resized it causes leaves this height alone.
    given_ = heightTwips;
    SetFormSize(form_, widthTwips, heightTwips);
}

void FormHeightSnapper::Snap() {
    if (const QWidget* frame = FrameOf(form_); frame && (frame->isMinimized() || frame->isMaximized())) return;
    if (form_->isMinimized() || form_->isMaximized()) return;
    // Within a pixel of a grid line counts as on it, so twips lost to rounding never snap a
    // window a whole row smaller.
    const double pixelTwips = platform::PixelsToTwips(form_, 1);
    if (given_) {
        // Still the given height: left alone. Once the height differs by a pixel or more, the
        // given one is forgotten and snapping resumes.
        if (std::abs(FormHeightTwips(form_) - *given_) < pixelTwips) return;
        given_.reset();
    }
    const int height = static_cast<int>(std::lround(FormHeightTwips(form_)));
    const int snapped = SnapFormHeight(height + static_cast<int>(std::ceil(pixelTwips)), base_);
    // Already on the grid within a pixel: no resize, so the resize this call makes does not start
    // another.
    if (std::abs(snapped - FormHeightTwips(form_)) < pixelTwips) return;
    const QWidget* outer = FrameOf(form_) ? FrameOf(form_) : form_;
    // Only the height changes; the width stays the outer width.
    SetClientHeight(form_, outer->width(), platform::TwipsToPixels(form_, snapped - kNominalCaptionTwips));
    // The work area does not always repaint what a frame gives back right after the user's own
    // resize of it; the old border would stay drawn below the window.
    if (QWidget* frame = FrameOf(form_); frame && frame->parentWidget()) frame->parentWidget()->update();
}

void ResizeShowingStatus(db::Session& session, FormHeightSnapper& snapper, const std::function<void()>& layOut) {
    // Resized only queues a snap, so the snap runs after layOut, once the status line is cleared.
    db::ShowStatus(session, QStringLiteral("Resizing Form"), true);
    snapper.Resized();
    layOut();
    db::ShowStatus(session, QString());
}

}  // namespace veranth::views
