/*
 * Builds the grid window: a button strip with a row-count label, then a BoundGrid fed by a
 * DataControl that holds the recordset, with the grid's and control's questions answered through
 * the session's Prompter. Commands that replace the rows (Refresh, Sort, Filter, a header click)
 * first settle any edit through the control's LeaveRow, then requery the recordset or hand the
 * control a new one. A header click passes its column to Sort through pendingSort_, so no prompt
 * is shown. A right-click on the control opens its properties dialog, which sets suspend_;
 * OnMouseUp clears it once the control's refresh has run or has failed.
 */
#include "views/data_grid_window.h"

#include "db/session.h"
#include "db/status.h"
#include "engine/errors.h"
#include "engine/recordset.h"
#include "platform/widgets/form_helpers.h"
#include "views/bound_grid.h"
#include "views/data_control.h"
#include "views/data_control_view.h"
#include "views/data_ctl_prop_window.h"
#include "views/data_grid_view.h"
#include "views/form_frame.h"
#include "views/lazy_grid_model.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace veranth::views {

using engine::EngineError;
using platform::MessageResult;

namespace {
// The window's size in twips, applied by SetFormSize at load and again after the first show.
constexpr int kGridWidthTwips = 5865;
constexpr int kGridHeightTwips = 5070;

// The object name is the control's name, so the widget can be looked up by it.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}
}  // namespace

FrmDataGrid::FrmDataGrid(db::Session& session, std::shared_ptr<engine::Recordset> recordset, QWidget* parent)
    : QWidget(parent), session_(session) {
    setObjectName(QStringLiteral("frmDataGrid"));
    setProperty("tag", QStringLiteral("Recordset"));
    picButtons_ = new QWidget(this);
    picButtons_->setObjectName(QStringLiteral("picButtons"));
    auto* cmdRefresh = Button(picButtons_, "cmdRefresh", QStringLiteral("&Refresh"));
    auto* cmdSort = Button(picButtons_, "cmdSort", QStringLiteral("&Sort"));
    auto* cmdFilter = Button(picButtons_, "cmdFilter", QStringLiteral("&Filter"));
    auto* cmdClose = Button(picButtons_, "cmdClose", QStringLiteral("&Close"));
    // Escape runs the same Close command as the button.
    cmdClose->setShortcut(Qt::Key_Escape);
    // How many rows the grid knows of: "1200+" while it is still counting.
    lblRowCount_ = new QLabel(picButtons_);
    lblRowCount_->setObjectName(QStringLiteral("lblRowCount"));
    auto* strip = new QHBoxLayout(picButtons_);
    strip->setContentsMargins(2, 2, 2, 2);
    for (QPushButton* b : {cmdRefresh, cmdSort, cmdFilter, cmdClose}) strip->addWidget(b);
    strip->addStretch();
    strip->addWidget(lblRowCount_);

    grdDataGrid_ = new BoundGrid(this);
    grdDataGrid_->setObjectName(QStringLiteral("grdDataGrid"));
    datDataCtl_ = new DataControl(session_, this);
    datDataCtl_->setObjectName(QStringLiteral("datDataCtl"));
    datDataCtl_->SetCaption(QStringLiteral("Right Click for Data Control Properties"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(picButtons_);
    layout->addWidget(grdDataGrid_, 1);
    layout->addWidget(datDataCtl_);

    connect(cmdRefresh, &QPushButton::clicked, this, &FrmDataGrid::Refresh);
    connect(cmdSort, &QPushButton::clicked, this, &FrmDataGrid::Sort);
    connect(cmdFilter, &QPushButton::clicked, this, &FrmDataGrid::Filter);
    connect(cmdClose, &QPushButton::clicked, this, &FrmDataGrid::CloseWindow);
    connect(grdDataGrid_, &BoundGrid::HeadClick, this, &FrmDataGrid::HeadClick);
    // Keeps the modifiers of the grid's last mouse event, so that HeadClick can tell whether a key
    // was held with the click.
    connect(grdDataGrid_, &BoundGrid::MouseEvent, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers modifiers) { shiftState_ = modifiers; });
    // The grid sends only the count, e.g. "340", which is shown as "340 Rows".
    connect(grdDataGrid_, &BoundGrid::CountChanged, lblRowCount_, [this](const QString& text) {
        lblRowCount_->setText(text + QStringLiteral(" Rows"));
    });
    // Anything but Yes, including a dismissed box, cancels the delete.
    connect(grdDataGrid_, &BoundGrid::BeforeDelete, this, [this](bool* cancel) {
        *cancel = session_.Prompter().Ask(QStringLiteral("Delete Current Row?")) != MessageResult::Yes;
    });
    // The question is asked only when the control means to save; No turns the save into a discard,
    // and a row the control won't save asks nothing.
    connect(datDataCtl_, &DataControl::Validate, this, [this](int, bool* save) {
        if (*save && session_.Prompter().Ask(QStringLiteral("Commit changes?")) != MessageResult::Yes) *save = false;
    });
    // Every error the control raises is shown with its number and answered with kDataErrContinue,
    // so the control does not report it a second time itself.
    connect(datDataCtl_, &DataControl::Error, this, [this](int number, const QString& description, int* response) {
        session_.Prompter().Inform(QStringLiteral("Error:") + QString::number(number) + QLatin1Char(' ') + description);
        *response = kDataErrContinue;
    });
    connect(datDataCtl_, &DataControl::MouseUp, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers) { OnMouseUp(b); });

    // A missing recordset throws into the same handler as an engine failure, so it is reported and
    // closes the window in the same way, and loaded_ stays false.
    try {
        if (!recordset) throw EngineError(engine::err::kInvalidOperation, QStringLiteral("There is no recordset to show."));
        grdDataGrid_->SetDataSource(datDataCtl_);
        datDataCtl_->SetRecordset(std::move(recordset));
        datDataCtl_->SetCaption(QStringLiteral("Right Click for Data Control Properties"));
        SetFormSize(this, kGridWidthTwips, kGridHeightTwips);
        loaded_ = true;
    } catch (const std::exception& e) {
        ShowGridError(e);
        // The close waits for the event loop: the constructor has not yet returned, and the window
        // may not be in its sub-window yet.
        QTimer::singleShot(0, this, &FrmDataGrid::CloseWindow);
    }
}

FrmDataGrid::~FrmDataGrid() = default;

std::shared_ptr<engine::Recordset> FrmDataGrid::MrsFormRecordset() const { return datDataCtl_->Recordset(); }

// Engine errors are worded by ViewErrorMessage; any other exception shows its what() text.
void FrmDataGrid::ShowGridError(const std::exception& error) {
    const auto* engineError = dynamic_cast<const EngineError*>(&error);
    session_.Prompter().Inform(engineError ? ViewErrorMessage(*engineError) : QString::fromUtf8(error.what()));
}

// Inside an MDI area the sub-window is closed, so its frame goes with the form; otherwise the
// widget closes itself.
void FrmDataGrid::CloseWindow() {
    if (parentWidget() && parentWidget()->inherits("QMdiSubWindow")) parentWidget()->close();
    else close();
}

void FrmDataGrid::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void FrmDataGrid::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Its size again once the work area has framed it, so the frame is the one at that size.
    if (loaded_) AfterFirstShow(this, placed_, [this] { SetFormSize(this, kGridWidthTwips, kGridHeightTwips); });
}

// The row is settled as for an unload; anything it throws is dropped, so the close always goes on.
void FrmDataGrid::closeEvent(QCloseEvent* event) {
    try {
        datDataCtl_->LeaveRow(data_action::kUnload);
    } catch (const std::exception&) {
    }
    QWidget::closeEvent(event);
}

bool FrmDataGrid::SettleEdit() { return datDataCtl_->LeaveRow(data_action::kMoveFirst); }

// With no recordset, or a save that failed, nothing is requeried. Afterwards the grid binds again
// to the new rows and the control is told that its position moved.
void FrmDataGrid::Refresh() {
    auto rs = datDataCtl_->Recordset();
    if (!rs || !SettleEdit()) return;
    try {
        rs->requery();
        grdDataGrid_->ReBind();
        datDataCtl_->Repositioned();
    } catch (const EngineError& e) {
        ShowGridError(e);
    }
}

// Reached only from Sort or Filter, which have already checked that there is a recordset. On
// failure the busy pointer and the status line are reset before the error is shown, and the
// control keeps its old rows.
void FrmDataGrid::Reordered(Reorder what, const QString& text) {
    if (!SettleEdit()) return;
    auto rs = datDataCtl_->Recordset();
    try {
        session_.Status().SetBusy(true);
        auto fresh = ReorderedRecordset(session_, *rs, what, text);
        datDataCtl_->SetRecordset(std::move(fresh));
        datDataCtl_->SetCaption(QStringLiteral("Right Click for Data Control Properties"));
    } catch (const EngineError& e) {
        session_.Status().SetBusy(false);
        db::ShowStatus(session_, QString());
        ShowGridError(e);
    }
}

// A table recordset can be refused here. A header click supplies pendingSort_ and skips the
// prompt; an empty or cancelled answer does nothing.
void FrmDataGrid::Sort() {
    auto rs = datDataCtl_->Recordset();
    if (!rs || RefusedOnTableRecordset(session_, *rs, Reorder::Sort)) return;
    QString text = pendingSort_;
    if (text.isEmpty()) {
        const auto answer = session_.Prompter().Input({QStringLiteral("Enter Sort Column:"), QStringLiteral("Veranth"), QString()});
        if (!answer || answer->isEmpty()) return;
        text = *answer;
    }
    Reordered(Reorder::Sort, text);
}

void FrmDataGrid::Filter() {
    auto rs = datDataCtl_->Recordset();
    if (!rs || RefusedOnTableRecordset(session_, *rs, Reorder::Filter)) return;
    const auto answer = session_.Prompter().Input({QStringLiteral("Enter Filter Expression:"), QStringLiteral("Veranth"), QString()});
    if (!answer || answer->isEmpty()) return;
    Reordered(Reorder::Filter, *answer);
}

// HeaderSort picks the sort text from the recordset type and the column's type and name; no text
// means that the column does not sort.
void FrmDataGrid::HeadClick(int column) {
    auto rs = datDataCtl_->Recordset();
    if (!rs) return;
    const bool keyHeld = shiftState_ != Qt::NoModifier;
    const auto sort = HeaderSort(rs->type() == engine::RecordsetType::Table, grdDataGrid_->Model()->FieldType(column),
                                 grdDataGrid_->Model()->FieldName(column), keyHeld);
    if (!sort) return;
    // The held key is used up, so a later click with no mouse event in between does not sort
    // descending again.
    if (keyHeld) shiftState_ = Qt::NoModifier;
    pendingSort_ = *sort;
    Sort();
    // Cleared again so that the Sort button goes back to asking.
    pendingSort_.clear();
}

// Only a right button opens the dialog. The busy pointer is set before it opens and is cleared on
// every path out.
void FrmDataGrid::OnMouseUp(Qt::MouseButton button) {
    if (button != Qt::RightButton) return;
    try {
        session_.Status().SetBusy(true);
        if (!EditDataControlProperties(session_, *datDataCtl_, suspend_, this)) {
            session_.Status().SetBusy(false);
            return;
        }
        datDataCtl_->Refresh();  // the grid rebuilds its columns from the new recordset
        datDataCtl_->SetCaption(QStringLiteral("Right Click for Data Control Properties"));
        suspend_ = false;
        session_.Status().SetBusy(false);
    } catch (const EngineError& e) {
        // The dialog set suspend_; it is cleared here too, so a failed refresh does not leave the
        // control suspended.
        suspend_ = false;
        session_.Status().SetBusy(false);
        ShowGridError(e);
        CloseWindow();
    }
}

}  // namespace veranth::views
