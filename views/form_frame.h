#pragma once

#include <QObject>
#include <QPoint>

#include <functional>
#include <optional>

class QWidget;

namespace veranth::db {
class Session;
}

namespace veranth::views {

// A view window's outer size and place, in twips. Its width is its frame's (the window's own
// without one); its height is the client area's plus a caption of kNominalCaptionTwips, so a
// layout computed from the outer height comes out the same with any frame style, or none.
inline constexpr int kNominalCaptionTwips = 400;
double FormWidthTwips(const QWidget* form);
double FormHeightTwips(const QWidget* form);
void SetFormSize(QWidget* form, int widthTwips, int heightTwips);
void PlaceForm(QWidget* form, int leftTwips, int topTwips);
// A point `offset` twips from the window's outer top left corner, in screen coordinates: where a
// dialog that belongs to the view opens.
QPoint FormPointOnScreen(const QWidget* form, int leftTwips, int topTwips);

// Runs `place` once, after the window's first show, when it has its frame (a window has none yet
// while its first show event runs); `done` remembers that it ran.
void AfterFirstShow(QObject* form, bool& done, std::function<void()> place);

// Keeps a window's outer height on base + k x 340 twips. A drag on the window's frame is left
// alone until the mouse button is released, so the snap never fights the user's hand; any other
// change of size is snapped once the event that made it is over. Nothing happens before the
// window's first placement, so the size it opens with stands.
class FormHeightSnapper : public QObject {
    Q_OBJECT
public:
    FormHeightSnapper(QWidget* form, int baseTwips);

    // From the window's show event. The first time, once the window has its frame, `place` gives
    // it the size (and place) it opens with; only sizes after that are snapped.
    void PlaceOnFirstShow(std::function<void()> place);
    // From the window's resize event.
    void Resized();
    // The window gets a size of the program's choosing (a new set of fields, say): it stands as
    // given, on the grid or not, until the user sizes the window otherwise.
    void SetSize(int widthTwips, int heightTwips);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Arm();
    void Snap();

    QWidget* form_;
    int base_;
    bool shown_ = false;
    bool armed_ = false;
    bool waitingForRelease_ = false;
    bool queued_ = false;
    std::optional<int> given_;  // the height the program gave, in twips
};

// A field-form or table view window taking a new size: the status line says so while `layOut`
// places its parts anew, and the height keeps to the snapper's grid.
void ResizeShowingStatus(db::Session& session, FormHeightSnapper& snapper, const std::function<void()>& layOut);

}  // namespace veranth::views
