/*
 * Builds frmTableObj's widgets, passes every button, key and value-box event to a TableObjForm
 * that holds the record logic, and answers that form's requests (field text, status, zoom, seek,
 * change mode) through its TableObjView side. The constructor builds the controls, fills
 * cboIndexes and the field pairs, and calls Load inside db::Guarded. Only after a successful Load
 * does it connect the index list, size the window and lay it out. Geometry is worked out by hand
 * in twips and turned into pixels. Resize and show do nothing while loaded_ is false.
 */
#include "views/table_obj_window.h"

#include "db/error_report.h"
#include "db/session.h"
#include "engine/errors.h"
#include "engine/recordset.h"
#include "platform/widgets/form_helpers.h"
#include "views/form_frame.h"
#include "views/seek_form.h"
#include "views/zoom_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>

namespace veranth::views {
namespace {

// Vertical zones of the window, in twips: the buttons, the index row, the field header; the
// fields start at kTableFieldsOriginTwips.
constexpr int kButtonRowTwips = 360;
// With kButtonRowTwips the top zone ends at 660, so the field header runs from 660 to
// kTableFieldsOriginTwips (960), 300 twips high.
constexpr int kIndexRowTwips = 300;
// The bottom strip sits this far above the window's outer bottom edge.
constexpr int kStripFromBottomTwips = 650;
// The strip keeps this height even when the client area leaves less room below its top.
constexpr int kMinStripTwips = 250;
constexpr int kNavigationButtonTwips = 370;
// Just right of cmdFirst and cmdPrevious, which together take 2 x 370 = 740 twips.
constexpr int kStatusLeftTwips = 745;
// frmZoom opens this far in from the view's top left corner.
constexpr int kZoomLeftTwips = 250;
constexpr int kZoomTopTwips = 1200;

// Not auto-default, so Enter typed in a value box does not press whichever button is the default.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(QLatin1String(caption), parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    // The value boxes keep the focus, so a box's lost focus writes it before a button acts.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

FrmTableObj::FrmTableObj(db::Session& session, std::shared_ptr<engine::Recordset> recordset, QWidget* parent)
    : QWidget(parent), session_(session), form_(session, std::move(recordset), *this) {
    setObjectName(QStringLiteral("frmTableObj"));
    setProperty("tag", QStringLiteral("Recordset"));
    setFocusPolicy(Qt::StrongFocus);
    BuildControls();
    // An exception thrown in here skips the assignment to loaded_, so it stays false and the
    // window closes below.
    db::Guarded(session_, [this] {
        // Checked first, because every later step dereferences the recordset through Recordset().
        if (!form_.RecordsetPtr()) throw engine::EngineError(engine::err::kInvalidOperation, QStringLiteral("There is no recordset to show."));
        const QStringList entries = form_.IndexEntries();
        {
            // addItems makes row 0 current, which emits currentIndexChanged; blocked so that
            // filling the list does not count as a choice, since Load applies the first entry
            // itself.
            const QSignalBlocker block(cboIndexes_);
            cboIndexes_->addItems(entries);
        }
        pairs_->Build(form_.Recordset());
        // value(0) gives an empty entry when the table has no index.
        loaded_ = form_.Load(entries.value(0));
    });
    if (!loaded_) {
        // Closing from inside the constructor would delete the object under its creator.
        QMetaObject::invokeMethod(this, [this] { CloseWindow(); }, Qt::QueuedConnection);
        return;
    }
    // Connected only after Load, so the first entry is not applied a second time. A row of -1 (an
    // empty list) is ignored.
    connect(cboIndexes_, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (row >= 0) form_.IndexChosen(cboIndexes_->itemText(row));
    });
    const TableFormSize size = TableObjFormSize(pairs_->Count());
    SetFormSize(this, size.width, size.height);
    pairs_->Scroll().Configure(size.scrollBar, {size.scrollMin, size.scrollMax}, kTableFieldsOriginTwips);
    LayOut();
}

// Also reached when the window is destroyed without a close event; after a normal close, Unload
// has already been called from closeEvent.
FrmTableObj::~FrmTableObj() { form_.Unload(); }

int FrmTableObj::Px(double twips) const { return platform::TwipsToPixels(this, twips); }
double FrmTableObj::Tw(int pixels) const { return platform::PixelsToTwips(this, pixels); }

FrmSeek* FrmTableObj::SeekDialog() const { return &SharedSeekDialog(); }

void FrmTableObj::BuildControls() {
    // The view bar and the change bar share the top row; SetChanging shows exactly one of them.
    picViewButtons_ = new QWidget(this);
    picViewButtons_->setObjectName(QStringLiteral("picViewButtons"));
    QPushButton* cmdAdd = MakeButton(picViewButtons_, "cmdAdd", "&Add");
    QPushButton* cmdEdit = MakeButton(picViewButtons_, "cmdEdit", "&Edit");
    QPushButton* cmdDelete = MakeButton(picViewButtons_, "cmdDelete", "&Delete");
    QPushButton* cmdSeek = MakeButton(picViewButtons_, "cmdSeek", "&Seek");
    QPushButton* cmdFilter = MakeButton(picViewButtons_, "cmdFilter", "F&ilter");
    QPushButton* cmdClose = MakeButton(picViewButtons_, "cmdClose", "&Close");
    lblIndex_ = new QLabel(QStringLiteral("Index:"), picViewButtons_);
    lblIndex_->setObjectName(QStringLiteral("lblIndex"));
    cboIndexes_ = new QComboBox(picViewButtons_);
    cboIndexes_->setObjectName(QStringLiteral("cboIndexes"));
    cboIndexes_->setFocusPolicy(Qt::NoFocus);
    picChangeButtons_ = new QWidget(this);
    picChangeButtons_->setObjectName(QStringLiteral("picChangeButtons"));
    QPushButton* cmdUpdate = MakeButton(picChangeButtons_, "cmdUpdate", "&Update");
    QPushButton* cmdCancel = MakeButton(picChangeButtons_, "cmdCancel", "&Cancel");
    picChangeButtons_->hide();

    connect(cmdAdd, &QPushButton::clicked, this, [this] { form_.Add(); });
    connect(cmdEdit, &QPushButton::clicked, this, [this] { form_.Edit(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { form_.Delete(); });
    connect(cmdSeek, &QPushButton::clicked, this, [this] { form_.Seek(); });
    connect(cmdFilter, &QPushButton::clicked, this, [this] { form_.Filter(); });
    // Through CloseWindow, so that inside a work area the whole subwindow closes, not only this
    // widget.
    connect(cmdClose, &QPushButton::clicked, this, &FrmTableObj::CloseWindow);
    connect(cmdUpdate, &QPushButton::clicked, this, [this] { form_.Update(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { form_.Cancel(); });
    // cmdClose is the Cancel key of the window.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc counts only while the focus is in this window or its children, so one window's Esc does
    // not close another.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, cmdClose, &QPushButton::click);

    picFieldHeader_ = new QWidget(this);
    picFieldHeader_->setObjectName(QStringLiteral("picFieldHeader"));
    lblFieldHdr_ = new QLabel(QStringLiteral("Field NAme:"), picFieldHeader_);
    lblFieldHdr_->setObjectName(QStringLiteral("lblFieldHdr"));
    lblFieldValue_ = new QLabel(QStringLiteral("Value (F4=Zoom)"), picFieldHeader_);
    lblFieldValue_->setObjectName(QStringLiteral("lblFieldValue"));

    pairs_ = new FieldPairs(this, *this);
    // Snaps the outer height to the grid that starts at kTableHeightGridBaseTwips.
    snapper_ = new FormHeightSnapper(this, kTableHeightGridBaseTwips);

    picStatBox_ = new QWidget(this);
    picStatBox_->setObjectName(QStringLiteral("picStatBox"));
    // The order of navigation_ matters: LayOut places buttons by index 0 to 3, and the connections
    // below pair index i with moves[i].
    navigation_.push_back(MakeButton(picStatBox_, "cmdFirst", "|<"));
    navigation_.push_back(MakeButton(picStatBox_, "cmdPrevious", "<"));
    lblStatus_ = new QLabel(picStatBox_);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    // Bordered and white. Drawn by the label itself rather than filled as an opaque child: the
    // first frame of a window in the work area could otherwise come up without it.
    lblStatus_->setStyleSheet(QStringLiteral("QLabel { background: white; border: 1px solid palette(shadow); }"));
    navigation_.push_back(MakeButton(picStatBox_, "cmdNext", ">"));
    navigation_.push_back(MakeButton(picStatBox_, "cmdLast", ">|"));
    const TableMove moves[] = {TableMove::First, TableMove::Previous, TableMove::Next, TableMove::Last};
    for (size_t i = 0; i < navigation_.size(); ++i)
        connect(navigation_[i], &QPushButton::clicked, this, [this, move = moves[i]] { form_.Navigate(move); });
}

void FrmTableObj::LayOut() {
    const int widthTw = static_cast<int>(FormWidthTwips(this));
    const int heightTw = static_cast<int>(FormHeightTwips(this));
    const int clientTw = static_cast<int>(Tw(height()));

    // Six buttons in a row, the index list under them.
    const QList<QPushButton*> viewButtons = picViewButtons_->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    // At the default width: 5508 / 6 = 918 twips per button, so button i starts at i x 918.
    const int buttonWidth = widthTw / 6;
    picViewButtons_->setGeometry(0, 0, width(), Px(kButtonRowTwips + kIndexRowTwips));
    for (int i = 0; i < viewButtons.size(); ++i)
        viewButtons[i]->setGeometry(Px(i * buttonWidth), 0, Px(buttonWidth), Px(kButtonRowTwips));
    lblIndex_->setGeometry(Px(60), Px(kButtonRowTwips), Px(600), Px(kIndexRowTwips - 20));
    // At least 600 twips wide; at 5508 twips it is 5508 - 800 = 4708.
    cboIndexes_->setGeometry(Px(660), Px(kButtonRowTwips), Px(std::max(600, widthTw - 800)), Px(kIndexRowTwips - 20));
    // Update and Cancel take the first two slots of the same row grid as the view buttons.
    picChangeButtons_->setGeometry(0, 0, width(), Px(kButtonRowTwips));
    const QList<QPushButton*> changeButtons = picChangeButtons_->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < changeButtons.size(); ++i)
        changeButtons[i]->setGeometry(Px(i * buttonWidth), 0, Px(buttonWidth), Px(kButtonRowTwips));

    // The bottom strip at height - 650, never above the first field row.
    const TableStripLayout strip = TableObjStripLayout(widthTw, heightTw);
    // For an outer height of 2000 the strip would sit at 1350; it is never placed above the bottom
    // of the first field row.
    const int stripTop = std::max(kTableFieldsOriginTwips + kFieldRowTwips, strip.stripTop);
    // The strip fills from its top to the client bottom, with a minimum of 250 twips.
    const int stripHeight = std::max(kMinStripTwips, clientTw - stripTop);
    // The field rows fit between the origin and the strip, and the call returns the left edge of
    // the value boxes, which the header below lines up with.
    const int boxLeft = pairs_->LayOut(widthTw, kTableFieldsOriginTwips, stripTop);

    const int headerTop = kButtonRowTwips + kIndexRowTwips;
    picFieldHeader_->setGeometry(0, Px(headerTop), width(), Px(kTableFieldsOriginTwips - headerTop));
    lblFieldHdr_->setGeometry(Px(20), 0, Px(std::max(200, boxLeft - 40)), picFieldHeader_->height());
    // The "Value" header starts above the first value box.
    lblFieldValue_->setGeometry(Px(boxLeft), 0, Px(std::max(200, widthTw - 40 - boxLeft)), picFieldHeader_->height());

    picStatBox_->setGeometry(0, Px(stripTop), width(), Px(stripHeight));
    const int rowHeight = Px(stripHeight - 20);
    navigation_[0]->setGeometry(0, 0, Px(kNavigationButtonTwips), rowHeight);
    navigation_[1]->setGeometry(Px(kNavigationButtonTwips), 0, Px(kNavigationButtonTwips), rowHeight);
    // At width 5508: status 3908 wide at 745, ">" at 4653, ">|" at 5023, ending at 5393, inside
    // the window.
    lblStatus_->setGeometry(Px(kStatusLeftTwips), 0, Px(std::max(200, strip.statusWidth)), rowHeight);
    navigation_[2]->setGeometry(Px(strip.nextLeft), 0, Px(kNavigationButtonTwips), rowHeight);
    navigation_[3]->setGeometry(Px(strip.lastLeft), 0, Px(kNavigationButtonTwips), rowHeight);
}

void FrmTableObj::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A minimized window has no size worth laying out, and after a failed Load the controls were
    // never sized.
    if (isMinimized() || !loaded_) return;
    ResizeShowingStatus(session_, *snapper_, [this] { LayOut(); });
}

void FrmTableObj::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!loaded_) return;
    // Its size from Load, 1000 twips in from the top left of the main window's work area.
    snapper_->PlaceOnFirstShow([this] {
        const TableFormSize size = TableObjFormSize(pairs_->Count());
        SetFormSize(this, size.width, size.height);
        PlaceForm(this, 1000, 1000);
    });
}

void FrmTableObj::closeEvent(QCloseEvent* event) {
    form_.Unload();
    QWidget::closeEvent(event);
}

void FrmTableObj::CloseWindow() {
    // Inside a QMdiSubWindow the frame is closed so the subwindow does not stay open empty; the
    // close still reaches this widget's closeEvent.
    if (auto* frame = parentWidget(); frame && frame->inherits("QMdiSubWindow")) frame->close();
    else close();
}

void FrmTableObj::keyPressEvent(QKeyEvent* event) {
    // Moves the form takes are consumed; any other key, and any key while a change is pending,
    // goes to QWidget.
    if (form_.Key(event->key(), event->modifiers() & Qt::ControlModifier)) return;
    QWidget::keyPressEvent(event);
}

// The same test for keys the value boxes see first, so a move key in a box browses records instead
// of editing text.
bool FrmTableObj::PreviewKey(QKeyEvent* event) { return form_.Key(event->key(), event->modifiers() & Qt::ControlModifier); }

QString FrmTableObj::FieldText(int index) const { return pairs_->Text(index); }

void FrmTableObj::SetFieldText(int index, const QString& text) { pairs_->SetText(index, text); }

QString FrmTableObj::ShowZoom(const ZoomRequest& request) {
    return ShowZoomDialog(this, request, FormPointOnScreen(this, kZoomLeftTwips, kZoomTopTwips));
}

void FrmTableObj::SetStatusText(const QString& text) { lblStatus_->setText(text); }

void FrmTableObj::SetChanging(bool changing) {
    // While changing, the record cannot be left: navigation is disabled and only Update and Cancel
    // are shown.
    picChangeButtons_->setVisible(changing);
    picViewButtons_->setVisible(!changing);
    for (QPushButton* button : navigation_) button->setEnabled(!changing);
    pairs_->SetEditable(changing);
}

void FrmTableObj::FocusFirstBox() { pairs_->FocusFirst(); }

SeekRequest FrmTableObj::ShowSeekDialog() {
    // The seek dialog is one shared instance, shown modally; its Request is read after exec
    // returns.
    FrmSeek& seek = SharedSeekDialog();
    seek.exec();
    return seek.Request();
}

}  // namespace veranth::views
