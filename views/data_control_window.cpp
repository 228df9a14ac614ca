/*
 * Shows a recordset one record at a time: the constructor builds the button strip, the field
 * scroll area, a height snapper and the data control, wires the control's events and the buttons,
 * then calls Load. Load picks a table's first index, hands the recordset to the data control, and
 * BuildBoundControls makes one label and one bound control per field, bound by field name, before
 * LayOut places everything in twips turned into pixels. The flags built_, resizing_ and suspend_
 * gate LayOut and resizeEvent, so nothing is placed during a rebuild, a nested resize or a
 * property change. Edits pass through the data control's LeaveRow, Validate and UpdateRecord,
 * while rows_ keeps a running count that UpdateCaption reloads and that Add, Update, Delete and
 * OnValidate adjust.
 */
#include "views/data_control_window.h"

#include "db/error_report.h"
#include "db/session.h"
#include "db/status.h"
#include "engine/database.h"
#include "engine/errors.h"
#include "engine/recordset.h"
#include "platform/widgets/form_helpers.h"
#include "views/data_control.h"
#include "views/data_control_view.h"
#include "views/data_ctl_prop_window.h"
#include "views/dyna_snap_layout.h"
#include "views/field_scroll_area.h"
#include "views/form_frame.h"
#include "views/memo_box.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace veranth::views {

using engine::EngineError;
using platform::MessageIcon;
using platform::MessageResult;

namespace {
// picButtons holds the buttons and the field header; picFields starts right under it.
constexpr int kButtonStripTwips = 700;
// The data control sits this far above the window's outer bottom edge; the scroll bar is this
// much shorter than the window.
constexpr int kDataControlFromBottomTwips = 650;
constexpr int kScrollBarShorterTwips = 1300;
// Labels start 60 twips from the left; each row sits 30 twips below its slot and is 40 twips
// shorter than a field row, so neighbouring boxes don't touch.
constexpr int kLabelLeftTwips = 60;
constexpr int kRowInsetTwips = 30;
constexpr int kRowGapTwips = 40;
// The height a picture box's click toggles against.
constexpr int kPictureRowTwips = 280;

// The object name lets the button be found by its form name.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// A Memo's box: the whole value, of any length and over many lines, in a box one field row high
// that reads like the other boxes: its first line shows, the caret scrolls through the rest and
// Tab moves on.
MemoBox* OneRowMemoBox(QWidget* parent) {
    auto* box = new MemoBox(parent);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setTabChangesFocus(true);
    box->document()->setDocumentMargin(1);
    return box;
}
}  // namespace

FrmDataControl::FrmDataControl(db::Session& session, std::shared_ptr<engine::Recordset> recordset, bool parameterized,
                               QWidget* parent)
    : QWidget(parent), session_(session), parameterized_(parameterized) {
    setObjectName(QStringLiteral("frmDataControl"));
    setProperty("tag", QStringLiteral("Recordset"));

    picButtons_ = new QWidget(this);
    picButtons_->setObjectName(QStringLiteral("picButtons"));
    cmdAdd_ = Button(picButtons_, "cmdAdd", QStringLiteral("&Add"));
    cmdCancelAdd_ = Button(picButtons_, "cmdCancelAdd", QStringLiteral("&Cancel"));
    cmdUpdate_ = Button(picButtons_, "cmdUpdate", QStringLiteral("&Update"));
    cmdDelete_ = Button(picButtons_, "cmdDelete", QStringLiteral("&Delete"));
    cmdFind_ = Button(picButtons_, "cmdFind", QStringLiteral("&Find"));
    cmdRefresh_ = Button(picButtons_, "cmdRefresh", QStringLiteral("&Refresh"));
    cmdClose_ = Button(picButtons_, "cmdClose", QStringLiteral("&Close"));
    // Escape clicks Close, which also closes the sub-window that hosts the form.
    cmdClose_->setShortcut(Qt::Key_Escape);
    // Add and Cancel swap places: Add shows Cancel for the new record, and UpdateCaption puts Add
    // back.
    cmdCancelAdd_->hide();
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    for (QPushButton* b : {cmdAdd_, cmdCancelAdd_, cmdUpdate_, cmdDelete_, cmdFind_, cmdRefresh_, cmdClose_}) buttons->addWidget(b);
    auto* lblFieldHeader = new QLabel(QStringLiteral("Field Name:"), picButtons_);
    lblFieldHeader->setObjectName(QStringLiteral("lblFieldHeader"));
    lblFieldValue_ = new QLabel(QStringLiteral("Value:"), picButtons_);
    lblFieldValue_->setObjectName(QStringLiteral("lblFieldValue"));
    auto* stripLayout = new QVBoxLayout(picButtons_);
    stripLayout->setContentsMargins(2, 2, 2, 0);
    stripLayout->addLayout(buttons);
    // The headers sit in a widget without a layout, so LayOut can move "Value:" over the control
    // column; the minimum height keeps the strip row from collapsing.
    auto* headers = new QWidget(picButtons_);
    lblFieldHeader->setParent(headers);
    lblFieldValue_->setParent(headers);
    headers->setMinimumHeight(lblFieldHeader->sizeHint().height());
    stripLayout->addWidget(headers);

    scroll_ = new FieldScrollArea(this);
    // The snapper keeps the outer height on the 1280 + k x 340 grid.
    snapper_ = new FormHeightSnapper(this, kDataFormHeightGridBaseTwips);
    datDataCtl_ = new DataControl(session_, this);
    datDataCtl_->setObjectName(QStringLiteral("datDataCtl"));

    connect(datDataCtl_, &DataControl::Reposition, this, &FrmDataControl::OnReposition);
    connect(datDataCtl_, &DataControl::Validate, this, &FrmDataControl::OnValidate);
    connect(datDataCtl_, &DataControl::Error, this, &FrmDataControl::OnError);
    connect(datDataCtl_, &DataControl::MouseUp, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers) { OnMouseUp(b); });
    connect(cmdAdd_, &QPushButton::clicked, this, &FrmDataControl::Add);
    connect(cmdCancelAdd_, &QPushButton::clicked, this, &FrmDataControl::CancelAdd);
    connect(cmdUpdate_, &QPushButton::clicked, this, &FrmDataControl::Update);
    connect(cmdDelete_, &QPushButton::clicked, this, &FrmDataControl::Delete);
    connect(cmdFind_, &QPushButton::clicked, this, &FrmDataControl::Find);
    connect(cmdRefresh_, &QPushButton::clicked, this, &FrmDataControl::Refresh);
    // Inside an MDI sub-window, that frame is closed so the frame goes with the form; otherwise
    // the widget itself closes.
    connect(cmdClose_, &QPushButton::clicked, this, [this] {
        if (parentWidget() && parentWidget()->inherits("QMdiSubWindow")) parentWidget()->close();
        else close();
    });
    // Load comes last because it needs every member above, including the data control and the
    // scroll area.
    Load(std::move(recordset));
}

FrmDataControl::~FrmDataControl() = default;

int FrmDataControl::Px(double twips) const { return platform::TwipsToPixels(this, twips); }

std::shared_ptr<engine::Recordset> FrmDataControl::MrsFormRecordset() const { return datDataCtl_->Recordset(); }

QWidget* FrmDataControl::BoundControl(int field) const {
    // Out-of-range fields give nullptr; a control already deleted gives null through its QPointer.
    return field >= 0 && field < static_cast<int>(controls_.size()) ? controls_[static_cast<size_t>(field)].data() : nullptr;
}

void FrmDataControl::ShowWindowError(const std::exception& error) {
    // Engine errors get the view's own "Error:n text" form; any other exception shows its what()
    // text.
    const auto* engineError = dynamic_cast<const EngineError*>(&error);
    session_.Prompter().Inform(engineError ? ViewErrorMessage(*engineError) : QString::fromUtf8(error.what()));
}

void FrmDataControl::Load(std::shared_ptr<engine::Recordset> recordset) {
    try {
        // A missing recordset takes the same failure path as any engine error, so the window
        // reports it and closes.
        if (!recordset) throw EngineError(engine::err::kInvalidOperation, QStringLiteral("There is no recordset to show."));
        if (recordset->type() == engine::RecordsetType::Table) {
            const QString index = FirstIndexName(session_.database.get(), recordset->name());
            // With no index, a table-type set keeps its current order.
            if (!index.isEmpty()) recordset->setIndex(index);
        }
        // One step forward and back on a set that has rows; an empty set is left alone, with
        // nothing to move to.
        if (recordset->recordCount() > 0) {
            recordset->moveNext();
            recordset->movePrevious();
        }
        datDataCtl_->SetRecordset(std::move(recordset));
        BuildBoundControls();
        UpdateCaption();
        loaded_ = true;
        FocusFirst();
    } catch (const std::exception& e) {
        // loaded_ false keeps showEvent from sizing the window, and the close is queued so it runs
        // after the constructor has returned and the widget has its parent frame.
        ShowWindowError(e);
        loaded_ = false;
        QTimer::singleShot(0, this, [this] { cmdClose_->click(); });
    }
}

void FrmDataControl::ClearBoundControls() {
    // Cleared first so LayOut and resizeEvent skip the controls while they are torn down.
    built_ = false;
    for (auto& l : labels_)
        if (l) {
            l->setText(QString());
            l->hide();
            // deleteLater, not delete: a control may still be handling an event while the set
            // changes.
            l->deleteLater();
        }
    for (auto& c : controls_)
        if (c) {
            c->hide();
            c->deleteLater();
        }
    // Unbound before the vectors are cleared, so the data control holds no binding to a widget
    // about to go.
    datDataCtl_->UnbindAll();
    labels_.clear();
    controls_.clear();
}

void FrmDataControl::BuildBoundControls() {
    ClearBoundControls();
    auto rs = datDataCtl_->Recordset();
    // With no recordset there are no fields, but the form is still sized and laid out.
    const int count = rs ? rs->fields().count() : 0;
    QWidget* picFields = scroll_->Panel();
    QWidget* previous = nullptr;
    for (int i = 0; i < count; ++i) {
        auto field = rs->field(i);
        auto* label = new QLabel(field->name() + QLatin1Char(':'), picFields);
        label->setObjectName(QStringLiteral("lblFieldName(%1)").arg(i));
        QWidget* control = nullptr;
        // The kind comes from the field type and the data control's Tag, so a Tag of "OLE" turns
        // Long Binary fields into OLE boxes.
        switch (ControlKindFor(field->type(), datDataCtl_->Tag())) {
        case BoundKind::CheckBox:
            control = new QCheckBox(picFields);
            control->setObjectName(QStringLiteral("chkFieldData(%1)").arg(i));
            break;
        case BoundKind::PictureBox: {
            auto* picture = new BoundPicture(picFields);
            picture->setObjectName(QStringLiteral("picFieldData(%1)").arg(i));
            // A click toggles the picture between a 280-twip row and its own size; LayOut keeps
            // whatever height it has.
            connect(picture, &BoundPicture::Clicked, this, [this, picture] { picture->ToggleSize(Px(kPictureRowTwips)); });
            connect(picture, &BoundPicture::DoubleClicked, this, [this, picture] { LoadPicture(picture); });
            control = picture;
            break;
        }
        case BoundKind::OleBox: {
            auto* ole = new BoundOle(picFields);
            ole->setObjectName(QStringLiteral("oleFieldData(%1)").arg(i));
            // The OLE box only reports how many bytes the field holds.
            connect(ole, &BoundOle::ActionRequested, this, [this, ole] {
                session_.Prompter().Inform(ole->Bytes().isEmpty() ? QStringLiteral("The field holds no object.")
                                                                  : QStringLiteral("OLE Object of %1 bytes").arg(ole->Bytes().size()),
                                           QStringLiteral("Veranth"), MessageIcon::Information);
            });
            control = ole;
            break;
        }
        case BoundKind::TextBox: {
            if (field->type() == engine::FieldType::Memo) {
                control = OneRowMemoBox(picFields);
            } else {
                auto* box = new QLineEdit(picFields);
                // Only Text fields with a positive size cap the input length; other types and zero
                // sizes take any length.
                if (field->type() == engine::FieldType::Text && field->size() > 0) box->setMaxLength(field->size());
                control = box;
            }
            control->setObjectName(QStringLiteral("txtFieldData(%1)").arg(i));
            // The filter turns Enter into Tab in text and Memo boxes.
            control->installEventFilter(this);
            break;
        }
        }
        label->show();
        control->show();
        // Tab order follows field order.
        if (previous) setTabOrder(previous, control);
        previous = control;
        labels_.emplace_back(label);
        controls_.emplace_back(control);
        datDataCtl_->Bind(control, field->name());
    }
    // built_ is set before LayOut runs, or LayOut would return at once.
    built_ = true;
    const DataFormSize size = DataControlFormSize(count);
    // The fields' scroll area starts right under the 700-twip button strip.
    scroll_->Configure(size.scrollBar, DataControlScroll(kButtonStripTwips, count), kButtonStripTwips);
    snapper_->SetSize(size.width, size.height);
    // Fills the new controls with the current row's values before they are placed.
    datDataCtl_->UpdateControls();
    LayOut();
}

void FrmDataControl::LayOut() {
    // resizing_ stops a geometry change made here from running LayOut again through resizeEvent.
    if (resizing_ || suspend_ || !built_) return;
    resizing_ = true;
    const int widthTw = static_cast<int>(FormWidthTwips(this));
    const int heightTw = static_cast<int>(FormHeightTwips(this));
    const int clientTw = static_cast<int>(platform::PixelsToTwips(this, height()));
    const int count = static_cast<int>(controls_.size());
    picButtons_->setGeometry(0, 0, Px(widthTw - 20), Px(kButtonStripTwips));

    // The data control at height - 650, but whole even where the font makes it taller.
    const int dataHeight = std::max(datDataCtl_->minimumSizeHint().height(), Px(clientTw - (heightTw - kDataControlFromBottomTwips)));
    // The data control never rises into the button strip, however short the window.
    const int dataTop = std::max(Px(kButtonStripTwips), height() - dataHeight);
    datDataCtl_->setGeometry(0, dataTop, width(), height() - dataTop);
    // The fields end at the data control's top or 1300 twips short of the outer height, whichever
    // is higher; a window 4000 twips tall gives 700 + 2700 = 3400 twips at most.
    const int fieldsBottom = std::min(static_cast<int>(platform::PixelsToTwips(this, dataTop)),
                                      kButtonStripTwips + std::max(0, heightTw - kScrollBarShorterTwips));
    scroll_->Place(kButtonStripTwips, fieldsBottom, FieldPanelWidth(widthTw, count), widthTw - kScrollBarInsetTwips, count);

    const double usable = UsableFieldWidth(widthTw, count);
    // Labels are at least 100 twips wide and controls at least 300, even in a very narrow window.
    const int labelWidth = DataControlLabelWidth(usable);
    const int controlLeft = kLabelLeftTwips + labelWidth + kDataControlGapTwips;
    auto rs = datDataCtl_->Recordset();
    for (int i = 0; i < count; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (!labels_[k] || !controls_[k]) continue;
        // Row i starts i field rows down plus the 30-twip inset: with 340-twip rows, row 2 starts
        // at 710 twips.
        const int top = Px(i * kDataFieldRowTwips + kRowInsetTwips);
        const int rowHeight = Px(kDataFieldRowTwips - kRowGapTwips);
        labels_[k]->setGeometry(Px(kLabelLeftTwips), top, Px(std::max(100, labelWidth)), rowHeight);
        // With no recordset a field is laid out as Text.
        const auto type = rs ? rs->field(i)->type() : engine::FieldType::Text;
        // A picture box keeps the height its click gave it.
        const int h = qobject_cast<BoundPicture*>(controls_[k].data()) ? controls_[k]->height() : rowHeight;
        controls_[k]->setGeometry(Px(controlLeft), top, Px(std::max(300, DataControlBoxWidth(usable, type))), std::max(h, rowHeight));
    }
    // The "Value:" header above the first control.
    lblFieldValue_->move(Px(controlLeft), 0);
    resizing_ = false;
}

void FrmDataControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A minimized window, or one mid-rebuild or mid-layout, is neither snapped nor laid out.
    if (isMinimized() || resizing_ || suspend_ || !built_) return;
    // The snapper moves the height onto its grid before the controls are placed for it.
    snapper_->Resized();
    LayOut();
}

void FrmDataControl::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After a failed Load the window is about to close and is not sized.
    if (!loaded_) return;
    // The size Load gave it.
    snapper_->PlaceOnFirstShow([this] {
        const DataFormSize size = DataControlFormSize(static_cast<int>(controls_.size()));
        snapper_->SetSize(size.width, size.height);
    });
}

void FrmDataControl::FocusFirst() {
    if (!controls_.empty() && controls_.front()) controls_.front()->setFocus();
}

void FrmDataControl::UpdateCaption() {
    auto rs = datDataCtl_->Recordset();
    // A closed or missing set leaves the caption and buttons as they are.
    if (!rs || !rs->isOpen()) return;
    try {
        rows_ = rs->recordCount();
        // rows_ is still refreshed during Add, but the "New Record" caption and the Cancel button
        // are kept.
        if (datDataCtl_->EditMode() == static_cast<int>(engine::EditMode::Add)) return;
        const bool countOnly = rs->type() == engine::RecordsetType::Table && TableWithoutIndexes(datDataCtl_->Database().get(), rs->name());
        const bool updatable = rs->updatable();
        datDataCtl_->SetCaption(DataControlCaption(rs->bof(), rs->eof(), rs->percentPosition(), rows_, countOnly,
                                                   datDataCtl_->ForwardOnly(), updatable));
        // Add, Cancel, Update and Delete are enabled only for a set that can be changed.
        for (QPushButton* b : {cmdAdd_, cmdCancelAdd_, cmdUpdate_, cmdDelete_}) b->setEnabled(updatable);
        cmdCancelAdd_->hide();
        cmdAdd_->show();
    } catch (const EngineError& e) {
        // "No current record" is swallowed, since an empty or moved-off set raises it; other
        // errors are shown.
        if (e.number() != engine::err::kNoCurrentRecord) ShowWindowError(e);
    }
}

void FrmDataControl::OnReposition() {
    // suspend_ is set while the property dialog changes the data control, so repositions during
    // the change are ignored.
    if (suspend_) return;
    auto rs = datDataCtl_->Recordset();
    if (!rs || !rs->isOpen()) return;
    // An empty set that can be changed goes straight to a new record, unless one is already being
    // added.
    if (rs->bof() && rs->eof() && datDataCtl_->EditMode() != static_cast<int>(engine::EditMode::Add) && rs->updatable()) {
        Add();
        return;
    }
    UpdateCaption();
}

void FrmDataControl::OnValidate(int action, bool* save) {
    // CancelAdd sets this flag so the new record is dropped without a question; it is cleared
    // after one use.
    if (cancellingAdd_) {
        *save = false;
        cancellingAdd_ = false;
        return;
    }
    // Nothing to save means nothing to ask.
    if (!*save) return;
    const bool adding = datDataCtl_->EditMode() == static_cast<int>(engine::EditMode::Add);
    const QString question = ValidateQuestion(action, adding);
    if (question.isEmpty()) return;
    if (session_.Prompter().Ask(question) == MessageResult::Yes) {
        // Saving a new record while moving counts it at once, since no Update click will count it.
        if (adding && action >= data_action::kMoveFirst && action <= data_action::kMoveLast) ++rows_;
    } else {
        *save = false;
    }
}

void FrmDataControl::OnError(int dataError, const QString& description, int* response) {
    QString message;
    if (DataErrorShown(dataError, description, &message)) session_.Prompter().Inform(message);
    *response = kDataErrContinue;
}

void FrmDataControl::OnMouseUp(Qt::MouseButton button) {
    if (button != Qt::RightButton) return;
    // A parameterized query's source can't be refreshed, so the properties dialog isn't offered.
    if (parameterized_) {
        session_.Prompter().Inform(QLatin1String(kNotForParameterized), QStringLiteral("Veranth"), MessageIcon::Information);
        return;
    }
    try {
        session_.Status().SetBusy(true);
        // Source, database and Tag are kept to tell after the dialog whether the bound fields can
        // have changed.
        const QString source = datDataCtl_->RecordSource(), database = datDataCtl_->DatabaseName(), tag = datDataCtl_->Tag();
        // False means the dialog was cancelled or the row could not be left; nothing else changes.
        if (!EditDataControlProperties(session_, *datDataCtl_, suspend_, this)) {
            session_.Status().SetBusy(false);
            return;
        }
        const bool changed = source != datDataCtl_->RecordSource() || database != datDataCtl_->DatabaseName() ||
                             tag != datDataCtl_->Tag();
        // The old controls go before Refresh, since the new set may have other fields.
        if (changed) ClearBoundControls();
        datDataCtl_->Refresh();
        if (changed) {
            // The count comes from a clone, so the data control's own position is untouched; a
            // forward-only set can't be cloned and counts 0.
            auto clone = datDataCtl_->ForwardOnly() ? nullptr : datDataCtl_->Recordset()->clone();
            rows_ = 0;
            if (clone) {
                clone->moveFirst();
                // moveLast before reading recordCount so every row has been counted; an empty
                // clone keeps 0.
                if (!clone->eof()) {
                    clone->moveLast();
                    rows_ = clone->recordCount();
                }
                clone->close();
            }
            // suspend_ is cleared before the rebuild, since LayOut does nothing while it is set.
            suspend_ = false;
            BuildBoundControls();
            UpdateCaption();
        } else if (datDataCtl_->ForwardOnly()) {
            suspend_ = false;
            UpdateCaption();
        }
        suspend_ = false;
        if (tag != datDataCtl_->Tag()) LayOut();
        session_.Status().SetBusy(false);
    } catch (const EngineError& e) {
        suspend_ = false;
        session_.Status().SetBusy(false);
        db::ShowError(session_, e);
        // A failed refresh leaves no usable set, so the window closes.
        cmdClose_->click();
    }
}

void FrmDataControl::Add() {
    auto rs = datDataCtl_->Recordset();
    if (!rs) return;
    try {
        QByteArray bookmark;
        // A bookmark is only taken on a current row; an empty set or one at BOF or EOF leaves it
        // empty.
        if (rs->recordCount() > 0 && !rs->bof() && !rs->eof()) bookmark = rs->bookmark();
        rs->addNew();
        // Kept only after addNew succeeds, so CancelAdd returns to the row the user came from.
        addBookmark_ = bookmark;
        datDataCtl_->UpdateControls();
        datDataCtl_->SetCaption(QStringLiteral("New Record"));
        cmdAdd_->hide();
        cmdCancelAdd_->show();
        if (!addBookmark_.isEmpty()) FocusFirst();
    } catch (const EngineError& e) {
        ShowWindowError(e);
    }
}

void FrmDataControl::CancelAdd() {
    // Tells OnValidate to drop the new record rather than ask about saving it.
    cancellingAdd_ = true;
    try {
        auto rs = datDataCtl_->Recordset();
        if (!addBookmark_.isEmpty()) {
            // Leaving by bookmark moves back to the saved row; with none, the add is simply
            // cancelled.
            datDataCtl_->LeaveRow(data_action::kBookmark);
            rs->setBookmark(addBookmark_);
        } else {
            datDataCtl_->LeaveRow(data_action::kCancel);
        }
        addBookmark_.clear();
        datDataCtl_->Repositioned();
    } catch (const EngineError&) {
        // Nothing to go back to: the new record is dropped either way.
    }
    // Reset here too, in case leaving the row raised no Validate.
    cancellingAdd_ = false;
}

void FrmDataControl::Update() {
    auto rs = datDataCtl_->Recordset();
    if (!rs) return;
    const bool adding = datDataCtl_->EditMode() == static_cast<int>(engine::EditMode::Add);
    // Nothing is written unless the user says Yes.
    if (session_.Prompter().Ask(adding ? QStringLiteral("Save New Record?") : QStringLiteral("Commit Changes?")) !=
        MessageResult::Yes)
        return;
    session_.Status().SetBusy(true);
    try {
        datDataCtl_->UpdateRecord();
        if (adding) {
            ++rows_;
            // A saved new record is counted and shown as the last row.
            rs->moveLast();
        }
        addBookmark_.clear();
        datDataCtl_->Repositioned();
    } catch (const EngineError& e) {
        db::ShowError(session_, e);
    }
    // Locks are freed and busy cleared whether or not the update failed.
    session_.Engine().idle(engine::dbengine_idle::kFreeLocks);
    session_.Status().SetBusy(false);
}

void FrmDataControl::Delete() {
    auto rs = datDataCtl_->Recordset();
    if (!rs) return;
    if (session_.Prompter().Ask(QStringLiteral("Delete Current Record?")) != MessageResult::Yes) return;
    try {
        // The row is marked unchanged first, so its edits are dropped with it rather than asked
        // about.
        datDataCtl_->SetDataChanged(false);
        datDataCtl_->DeleteRecord();
        --rows_;
        rs->moveNext();
        // After deleting the last of 5 rows, rows_ is 4 and moveNext hits EOF, so the new last row
        // is shown; an emptied set stays at EOF.
        if (rs->eof() && rows_ > 0) rs->moveLast();
        datDataCtl_->Repositioned();
        FocusFirst();
    } catch (const EngineError& e) {
        db::ShowError(session_, e);
    }
}

void FrmDataControl::Find() {
    auto rs = datDataCtl_->Recordset();
    if (!rs) return;
    // A table-type set is sought on its index for an equal value; other sets take a search
    // expression.
    const bool table = rs->type() == engine::RecordsetType::Table;
    const auto answer = session_.Prompter().Input(
        {table ? QStringLiteral("Enter Seek Value:") : QStringLiteral("Enter Search Expression:"), QStringLiteral("Veranth"), QString()});
    // Cancel or an empty answer does nothing.
    if (!answer || answer->isEmpty()) return;
    try {
        // A row that can't be left (its changes refused) stops the search.
        if (!datDataCtl_->LeaveRow(data_action::kFind)) return;
        QByteArray back;
        if (!rs->bof() && !rs->eof()) back = rs->bookmark();
        if (table) rs->seek(QStringLiteral("="), {engine::Value::string(*answer)});
        else rs->findFirst(*answer);
        // On no match the set goes back to the row it was on; with no row to go back to it stays
        // where the search left it.
        if (rs->noMatch() && !back.isEmpty()) rs->setBookmark(back);
        datDataCtl_->Repositioned();
    } catch (const EngineError& e) {
        db::ShowError(session_, e);
    }
    FocusFirst();
}

void FrmDataControl::Refresh() {
    // A parameterized query can't be read anew, so Refresh only explains why.
    if (parameterized_) {
        session_.Prompter().Inform(QLatin1String(kNotForParameterized), QStringLiteral("Veranth"), MessageIcon::Information);
        return;
    }
    try {
        // The rows are read anew: the row's changes are settled first.
        if (datDataCtl_->LeaveRow(data_action::kMoveFirst)) datDataCtl_->Refresh();
    } catch (const EngineError& e) {
        ShowWindowError(e);
    }
}

void FrmDataControl::LoadPicture(QWidget* picture) {
    platform::FileDialogRequest request;
    request.title = QStringLiteral("Select a Picture File to Load");
    // Pairs of caption and pattern split by "|"; filterIndex 1 picks the first pair, Bitmaps.
    request.filter = QStringLiteral("Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|Metafiles (*.wmf)|*.wmf|All Files (*.*)|*.*");
    request.filterIndex = 1;
    const auto result = session_.Prompter().FileDialog(request);
    if (!result.accepted || result.fileName.isEmpty()) return;
    QFile file(result.fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // An unreadable file gives the view's own access error and leaves the picture as it was.
        session_.Prompter().Inform(QStringLiteral("Error:75 Path/File access error"));
        return;
    }
    // Only picture boxes reach here, through their double-click.
    static_cast<BoundPicture*>(picture)->LoadBytes(file.readAll());
}

bool FrmDataControl::eventFilter(QObject* watched, QEvent* event) {
    // Only text and Memo boxes have this filter, installed in BuildBoundControls.
    if (event->type() == QEvent::KeyPress && (qobject_cast<QLineEdit*>(watched) || qobject_cast<MemoBox*>(watched))) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        // A Memo's box takes Ctrl+Enter or Shift+Enter as a new line.
        const bool newLine = qobject_cast<MemoBox*>(watched) && (keyEvent->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !newLine) {
            focusNextChild();  // Enter moves on as Tab does
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FrmDataControl::closeEvent(QCloseEvent* event) {
    // closing_ makes the unload run once, even if close arrives again through the hosting frame.
    if (!closing_) {
        closing_ = true;
        try {
            // Errors leaving the row are ignored, so the window still closes.
            datDataCtl_->LeaveRow(data_action::kUnload);
        } catch (const std::exception&) {
        }
        // Locks are freed even if leaving the row failed.
        session_.Engine().idle(engine::dbengine_idle::kFreeLocks);
    }
    QWidget::closeEvent(event);
}

}  // namespace veranth::views
