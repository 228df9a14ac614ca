/*
 * Shows a recordset one record at a time in a Qt widget whose behaviour lives in the DynaSnapForm
 * member form_. The window implements DynaSnapView and FieldPairsHandler privately. Button clicks,
 * box events and slider moves are forwarded to form_, and form_ calls back through those
 * interfaces to set texts, slider scales, modes and dialogs. Every layout is recomputed in twips
 * from the current size by LayOut. Unload's body runs once, whichever of closeEvent, the
 * destructor or the form reaches it first. A close that arrives while a count is running is held
 * until SetCounting(false).
 */
#include "views/dyna_snap_window.h"

#include "db/error_report.h"
#include "db/session.h"
#include "engine/recordset.h"
#include "platform/widgets/form_helpers.h"
#include "views/dyna_snap_layout.h"
#include "views/find_form.h"
#include "views/form_frame.h"
#include "views/zoom_form.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>

namespace veranth::views {
namespace {

// Vertical zones of the window, in twips: two rows of buttons, the header, the fields, the slider.
constexpr int kButtonRowTwips = 360;
constexpr int kFieldsTopTwips = 1080;
// With kBottomStripTwips, these form the header's bottom edge and the slider strip's height.
// LayOut keeps the field area between them.
constexpr int kBottomStripTwips = 460;
// The outer height a resize keeps: 1420 + k x 340.
constexpr int kHeightGridBaseTwips = 1420;

// Buttons are not auto-default, so Enter pressed inside the window does not click whichever button
// had the focus last.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(QLatin1String(caption), parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// form_ receives *this before any control exists. BuildControls must create pairs_ before the
// guarded block calls pairs_->Build.
FrmDynaSnap::FrmDynaSnap(db::Session& session, std::shared_ptr<engine::Recordset> recordset, QWidget* parent)
    : QWidget(parent), session_(session), form_(session, std::move(recordset), *this) {
    setObjectName(QStringLiteral("frmDynaSnap"));
    setProperty("tag", QStringLiteral("Recordset"));
    BuildControls();
    db::Guarded(session_, [this] {
        pairs_->Build(form_.Recordset());
        // loaded_ stays false unless Load returned true inside the guarded block. resizeEvent and
        // showEvent then do nothing.
        loaded_ = form_.Load();
    });
    if (!loaded_) {
        // Closing from inside the constructor would delete the object under its creator.
        QMetaObject::invokeMethod(this, [this] { CloseWindow(); }, Qt::QueuedConnection);
        return;
    }
    // This is the same size showEvent reapplies. For 12 fields it is 5840 x 4368 with a scroll
    // bar.
    const FormSize size = DynaSnapFormSize(pairs_->Count());
    SetFormSize(this, size.width, size.height);
    pairs_->Scroll().Configure(size.scrollBar, size.scroll, kFieldsTopTwips);
    LayOut();
}

// After a closeEvent has already unloaded, unloaded_ makes this a no-op.
FrmDynaSnap::~FrmDynaSnap() { Unload(); }

int FrmDynaSnap::Px(double twips) const { return platform::TwipsToPixels(this, twips); }
double FrmDynaSnap::Tw(int pixels) const { return platform::PixelsToTwips(this, pixels); }

void FrmDynaSnap::BuildControls() {
    picViewButtons_ = new QWidget(this);
    picViewButtons_->setObjectName(QStringLiteral("picViewButtons"));
    QPushButton* cmdAdd = MakeButton(picViewButtons_, "cmdAdd", "&Add");
    QPushButton* cmdEdit = MakeButton(picViewButtons_, "cmdEdit", "&Edit");
    QPushButton* cmdDelete = MakeButton(picViewButtons_, "cmdDelete", "&Delete");
    QPushButton* cmdClose = MakeButton(picViewButtons_, "cmdClose", "&Close");
    QPushButton* cmdSort = MakeButton(picViewButtons_, "cmdSort", "&Sort");
    QPushButton* cmdFilter = MakeButton(picViewButtons_, "cmdFilter", "F&ilter");
    QPushButton* cmdMove = MakeButton(picViewButtons_, "cmdMove", "&Move");
    QPushButton* cmdFind = MakeButton(picViewButtons_, "cmdFind", "&Find");
    picChangeButtons_ = new QWidget(this);
    picChangeButtons_->setObjectName(QStringLiteral("picChangeButtons"));
    QPushButton* cmdUpdate = MakeButton(picChangeButtons_, "cmdUpdate", "&Update");
    QPushButton* cmdCancel = MakeButton(picChangeButtons_, "cmdCancel", "&Cancel");
    picChangeButtons_->hide();

    connect(cmdAdd, &QPushButton::clicked, this, [this] { form_.Add(); });
    connect(cmdEdit, &QPushButton::clicked, this, [this] { form_.Edit(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { form_.Delete(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] {
        // Locks are freed before every close requested by this button, including Escape, which
        // clicks it.
        session_.Engine().idle(engine::dbengine_idle::kFreeLocks);
        CloseWindow();
    });
    connect(cmdSort, &QPushButton::clicked, this, [this] { form_.Sort(); });
    connect(cmdFilter, &QPushButton::clicked, this, [this] { form_.Filter(); });
    connect(cmdMove, &QPushButton::clicked, this, [this] { form_.Move(); });
    connect(cmdFind, &QPushButton::clicked, this, [this] { form_.Find(); });
    connect(cmdUpdate, &QPushButton::clicked, this, [this] { form_.Update(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { form_.Cancel(); });
    // cmdClose is the Cancel key of the window.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut fires only while the focus is in this window or one of its children, so Escape
    // does not close other open windows.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, cmdClose, &QPushButton::click);

    picFldHdr_ = new QWidget(this);
    picFldHdr_->setObjectName(QStringLiteral("picFldHdr"));
    auto* lblFieldHdr = new QLabel(QStringLiteral("Field Name:"), picFldHdr_);
    lblFieldHdr->setObjectName(QStringLiteral("lblFieldHdr"));
    lblFieldValue_ = new QLabel(QStringLiteral("Value (F4=Zoom)"), picFldHdr_);
    lblFieldValue_->setObjectName(QStringLiteral("lblFieldValue"));

    pairs_ = new FieldPairs(this, *this);
    // The snapper keeps resized heights on 1420 + k x 340.
    snapper_ = new FormHeightSnapper(this, kHeightGridBaseTwips);

    picMoveButtons_ = new QWidget(this);
    picMoveButtons_->setObjectName(QStringLiteral("picMoveButtons"));
    hsclCurrRow_ = new QScrollBar(Qt::Horizontal, picMoveButtons_);
    hsclCurrRow_->setObjectName(QStringLiteral("hsclCurrRow"));
    // This placeholder range lasts until SetSliderScale sets the form's scale.
    hsclCurrRow_->setRange(0, 100);
    lblStatus_ = new QLabel(picMoveButtons_);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    // SetSliderScale and ShowSliderValue block this signal, so only the user's moves reach
    // SliderChanged.
    connect(hsclCurrRow_, &QScrollBar::valueChanged, this, [this](int value) { form_.SliderChanged(value); });
}

void FrmDynaSnap::LayOut() {
    const int widthTw = static_cast<int>(FormWidthTwips(this));
    const int heightTw = static_cast<int>(Tw(height()));
    const int half = widthTw / 2;

    // The buttons: four to a row.
    const auto placeRow = [&](QWidget* strip) {
        strip->setGeometry(0, 0, width(), Px(2 * kButtonRowTwips));
        const QList<QPushButton*> buttons = strip->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
        // For a 5580-twip window each button is 1395 twips. Buttons 4 to 7 go in the second row,
        // 360 twips down.
        const int buttonWidth = widthTw / 4;
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setGeometry(Px((i % 4) * buttonWidth), Px((i / 4) * kButtonRowTwips), Px(buttonWidth), Px(kButtonRowTwips));
    };
    placeRow(picViewButtons_);
    // Both strips take the same place. SetChanging keeps exactly one of them visible.
    placeRow(picChangeButtons_);

    // The clamp stops the field area from turning negative in windows under 1540 twips. For
    // example, a 3640-twip window gives a bottom of 3180.
    const int fieldsBottom = std::max(kFieldsTopTwips, heightTw - kBottomStripTwips);
    // This must run before the header is placed, because the header's columns align to the
    // returned box left.
    const int boxLeft = pairs_->LayOut(widthTw, kFieldsTopTwips, fieldsBottom);

    picFldHdr_->setGeometry(0, Px(2 * kButtonRowTwips), width(), Px(kFieldsTopTwips - 2 * kButtonRowTwips));
    auto* lblFieldHdr = picFldHdr_->findChild<QLabel*>(QStringLiteral("lblFieldHdr"));
    // For 5 fields in 5580 twips, boxLeft is 20 + 1659 + 20 = 1699, so this label is 1659 twips
    // wide.
    lblFieldHdr->setGeometry(Px(20), 0, Px(boxLeft - 40), picFldHdr_->height());
    // The "Value" header starts above the first value box.
    lblFieldValue_->setGeometry(Px(boxLeft), 0, Px(std::max(200, widthTw - 40 - boxLeft)), picFldHdr_->height());

    // The slider and the position text share the bottom strip, the text 10 twips right of it.
    picMoveButtons_->setGeometry(0, Px(fieldsBottom), width(), Px(kBottomStripTwips));
    // The slider takes the left half of the strip and sits 60 twips below the strip's top.
    hsclCurrRow_->setGeometry(0, Px(60), Px(half), Px(300));
    lblStatus_->setGeometry(Px(half + 10), Px(60), Px(widthTw - half - 10), Px(300));
}

void FrmDynaSnap::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A minimized window's size gives no usable geometry, so it skips snapping and layout.
    if (isMinimized() || !loaded_) return;
    ResizeShowingStatus(session_, *snapper_, [this] { LayOut(); });
}

void FrmDynaSnap::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!loaded_) return;
    // Its size from Load, 1000 twips in from the top left of the main window's work area.
    snapper_->PlaceOnFirstShow([this] {
        const FormSize size = DynaSnapFormSize(pairs_->Count());
        SetFormSize(this, size.width, size.height);
        PlaceForm(this, 1000, 1000);
    });
}

void FrmDynaSnap::closeEvent(QCloseEvent* event) {
    if (form_.Counting()) {
        // The count is in the middle of a call of this window: it closes when the count ends.
        closeRequested_ = true;
        // Ignoring the event keeps the window open. closeRequested_ lets SetCounting(false) queue
        // the close once the count ends.
        event->ignore();
        return;
    }
    Unload();
    QWidget::closeEvent(event);
}

void FrmDynaSnap::CloseWindow() {
    // Inside an MDI subwindow the frame is closed. Otherwise the widget itself is closed.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->close();
    else close();
}

void FrmDynaSnap::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    // findForm_ is a QPointer, so a dialog already destroyed reads as null here.
    if (findForm_) delete findForm_;
    form_.Unload();
}

void FrmDynaSnap::SetCounting(bool counting) {
    // The cast gives the braced list a single element type, QWidget*. The strips, field panel and
    // slider are disabled together for the count.
    for (QWidget* part : {picViewButtons_, picChangeButtons_, pairs_->Scroll().Panel(), static_cast<QWidget*>(hsclCurrRow_)})
        part->setEnabled(!counting);
    // The close is queued so it runs after the call currently on the stack returns, rather than
    // deleting the window under it.
    if (!counting && closeRequested_) QMetaObject::invokeMethod(this, [this] { CloseWindow(); }, Qt::QueuedConnection);
}

void FrmDynaSnap::SetStatusText(const QString& text) { lblStatus_->setText(text); }

QString FrmDynaSnap::FieldText(int index) const { return pairs_->Text(index); }

void FrmDynaSnap::SetFieldText(int index, const QString& text) { pairs_->SetText(index, text); }

void FrmDynaSnap::SetSliderScale(const SliderScale& scale) {
    // setRange can clamp the value and emit valueChanged. The blocker keeps that from reaching
    // form_.SliderChanged.
    const QSignalBlocker block(hsclCurrRow_);
    hsclCurrRow_->setRange(0, scale.max);
    hsclCurrRow_->setSingleStep(scale.smallChange);
    hsclCurrRow_->setPageStep(scale.largeChange);
}

void FrmDynaSnap::ShowSliderValue(int value) {
    const QSignalBlocker block(hsclCurrRow_);
    hsclCurrRow_->setValue(value);
}

void FrmDynaSnap::SetChanging(bool changing) {
    picViewButtons_->setVisible(!changing);
    picChangeButtons_->setVisible(changing);
    // The slider is disabled so the row cannot move while an edit or add is pending.
    hsclCurrRow_->setEnabled(!changing);
    // While browsing the boxes take no typing.
    pairs_->SetEditable(changing);
}

void FrmDynaSnap::FocusFirstBox() { pairs_->FocusFirst(); }

void FrmDynaSnap::FocusSlider() { hsclCurrRow_->setFocus(); }

void FrmDynaSnap::FillFindFields(const QStringList& names) {
    // The dialog is created on first need, here or in ShowFindDialog, and parented to this window.
    if (!findForm_) findForm_ = new FrmFindForm(this);
    findForm_->SetFieldNames(names);
}

FindRequest FrmDynaSnap::ShowFindDialog() {
    if (!findForm_) findForm_ = new FrmFindForm(this);
    // A cancel left from an earlier search is cleared so it does not carry into this Request.
    findForm_->ClearCancelled();
    findForm_->exec();
    return findForm_->Request();
}

QString FrmDynaSnap::ShowZoom(const ZoomRequest& request) { return ShowZoomDialog(this, request); }

}  // namespace veranth::views
