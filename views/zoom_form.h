#pragma once

#include "views/field_boxes.h"
#include "views/find_request.h"

#include <QDialog>
#include <QPoint>

#include <optional>

class QLineEdit;
class QPushButton;

namespace veranth::views {

class MemoBox;

// frmZoom: one Text or Memo value in a larger box; editable only while the view edits or adds.
class FrmZoom : public QDialog {
    Q_OBJECT
public:
    explicit FrmZoom(QWidget* parent = nullptr);

    // Caption, buttons, box and height as the view asks.
    void Configure(const ZoomRequest& request);
    // The text to save, or kZoomCancelled.
    const QString& Result() const { return result_; }
    // Esc and the window's close mean "Close w/o Changes".
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Save();
    void LayOut();

    QLineEdit* txtZoomData_;
    MemoBox* txtMemo_;
    QPushButton* cmdSave_;
    QPushButton* cmdCloseNoSave_;
    QPushButton* cmdClose_;
    QString result_ = QLatin1String(kZoomCancelled);
};

// Shows frmZoom modally for a view, at `place` (screen coordinates) when given; the text to save,
// or kZoomCancelled.
QString ShowZoomDialog(QWidget* view, const ZoomRequest& request, std::optional<QPoint> place = std::nullopt);

}  // namespace veranth::views
