#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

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

// Keeps a window's outer height on base + k x 340 twips. A drag on the window's frame is left
// alone until the mouse button is released, so the snap never fights the user's hand; any other
// change of size is snapped once the event that made it is over. Nothing happens before Arm(),
// so the size a window opens with stands.
class FormHeightSnapper : public QObject {
    Q_OBJECT
public:
    FormHeightSnapper(QWidget* form, int baseTwips);

    // After the window has its first size and place.
    void Arm();
    // From the window's resize event.
    void Resized();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Snap();

    QWidget* form_;
    int base_;
    bool armed_ = false;
    bool waitingForRelease_ = false;
    bool queued_ = false;
};

}  // namespace veranth::views
