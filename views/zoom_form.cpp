#include "views/zoom_form.h"

#include "platform/widgets/form_helpers.h"
#include "views/memo_box.h"

#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextCursor>

namespace veranth::views {
namespace {
// The boxes are this much narrower than the window; the Memo box this much shorter.
constexpr int kBoxMarginTwips = 200;
constexpr int kMemoMarginTwips = 850;
}  // namespace

FrmZoom::FrmZoom(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmZoom"));
    setModal(true);
    txtZoomData_ = new QLineEdit(this);
    txtZoomData_->setObjectName(QStringLiteral("txtZoomData"));
    // A zoom holds a Memo's first 20050 characters, more than a line box takes by default.
    txtZoomData_->setMaxLength(1 << 20);
    txtMemo_ = new MemoBox(this);
    txtMemo_->setObjectName(QStringLiteral("txtMemo"));
    txtMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtMemo_->hide();
    cmdSave_ = new QPushButton(QStringLiteral("&Save Changes"), this);
    cmdSave_->setObjectName(QStringLiteral("cmdSave"));
    cmdCloseNoSave_ = new QPushButton(QStringLiteral("&Close w/o Changes"), this);
    cmdCloseNoSave_->setObjectName(QStringLiteral("cmdCloseNoSave"));
    cmdClose_ = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose_->setObjectName(QStringLiteral("cmdClose"));
    for (QPushButton* b : {cmdSave_, cmdCloseNoSave_, cmdClose_}) {
        b->setAutoDefault(false);
        b->hide();
    }


    connect(cmdSave_, &QPushButton::clicked, this, &FrmZoom::Save);
    connect(cmdCloseNoSave_, &QPushButton::clicked, this, &FrmZoom::reject);
    connect(cmdClose_, &QPushButton::clicked, this, &FrmZoom::reject);
}

void FrmZoom::Configure(const ZoomRequest& request) {
    setWindowTitle(request.caption);
    cmdSave_->setVisible(request.editable);
    cmdCloseNoSave_->setVisible(request.editable);
    cmdClose_->setVisible(!request.editable);
    txtZoomData_->setVisible(!request.memo);
    txtMemo_->setVisible(request.memo);
    // A read-only zoom takes no typing in either box: nothing typed there could be saved.
    txtZoomData_->setReadOnly(!request.editable);
    txtMemo_->setReadOnly(!request.editable);
    if (request.memo) txtMemo_->SetStoredText(request.text);
    else txtZoomData_->setText(request.text);
    resize(platform::TwipsToPixels(this, 4600), platform::TwipsToPixels(this, request.memo ? 2205 : 1125));
}

void FrmZoom::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    LayOut();
    // The caret goes to the end of the text.
    if (txtMemo_->isVisibleTo(this)) {
        txtMemo_->moveCursor(QTextCursor::End);
        txtMemo_->setFocus();
    } else {
        txtZoomData_->end(false);
        txtZoomData_->setFocus();
    }
}

void FrmZoom::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOut();
}

void FrmZoom::LayOut() {
    // Placed by hand: a box sized from the window inside a layout sized from the box would make
    // the window grow on every resize.
    const auto px = [this](int twips) { return platform::TwipsToPixels(this, twips); };
    const int boxWidth = std::max(0, width() - px(kBoxMarginTwips));
    txtZoomData_->setGeometry(px(kBoxMarginTwips / 2), px(kBoxMarginTwips / 2), boxWidth, txtZoomData_->sizeHint().height());
    txtMemo_->setGeometry(px(kBoxMarginTwips / 2), px(kBoxMarginTwips / 2), boxWidth, std::max(0, height() - px(kMemoMarginTwips)));
    int right = width() - px(kBoxMarginTwips / 2);
    for (QPushButton* button : {cmdClose_, cmdCloseNoSave_, cmdSave_}) {
        if (button->isHidden()) continue;
        const QSize size = button->sizeHint();
        button->setGeometry(right - size.width(), height() - px(kBoxMarginTwips / 2) - size.height(), size.width(), size.height());
        right -= size.width() + px(60);
    }
}

void FrmZoom::Save() {
    if (txtZoomData_->isVisibleTo(this)) {
        result_ = txtZoomData_->text();
    } else {
        result_ = txtMemo_->StoredText();
    }
    accept();
}

void FrmZoom::reject() {
    result_ = QLatin1String(kZoomCancelled);
    QDialog::reject();
}

QString ShowZoomDialog(QWidget* view, const ZoomRequest& request, std::optional<QPoint> place) {
    FrmZoom zoom(view);
    zoom.Configure(request);
    if (place) zoom.move(*place);
    zoom.exec();
    return zoom.Result();
}

}  // namespace veranth::views
