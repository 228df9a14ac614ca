/*
 * A table view that shows a data control's recordset through a LazyGridModel and keeps the grid's
 * current row and the recordset's position in step both ways. FollowControl moves the grid when
 * the control repositions. currentChanged moves the recordset when the user picks a row, first
 * asking the control to leave the old row and returning to it if the control refuses. The syncing_
 * flag is set around each side's moves so the other side's handler returns early instead of
 * echoing them back. Rows are counted and read lazily: TellVisibleRows reports the on-screen range
 * to the model, and GoToLastRow waits for a complete count through lastRowWanted_.
 */
#include "views/bound_grid.h"

#include "engine/errors.h"
#include "engine/recordset.h"
#include "views/lazy_grid_model.h"
#include "views/memo_box.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

namespace veranth::views {

namespace {

// A Memo cell opens as many lines as this, however low the row.
constexpr int kMemoEditorLines = 8;
// Minimum editor width in pixels, used even when the column is narrower.
constexpr int kMemoEditorMinWidth = 320;

// Only a LazyGridModel reports field types; a cell in any other model is never treated as Memo.
bool IsMemoColumn(const QModelIndex& index) {
    const auto* model = qobject_cast<const LazyGridModel*>(index.model());
    return model && model->FieldType(index.column()) == engine::FieldType::Memo;
}

// Cells whose row is still being read show a grey bar instead of text, so the window never waits.
// A Memo cell is edited whole in a multi-line box that opens over the rows below it.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!IsMemoColumn(index)) return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new MemoBox(parent);
        box->setObjectName(QStringLiteral("memoEditor"));
        // Tab leaves the cell, as in every other cell, and the value goes to the row.
        box->setTabChangesFocus(true);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // Reads EditRole, not display text, so the editor starts from the stored value.
        if (auto* box = qobject_cast<MemoBox*>(editor)) box->SetStoredText(index.data(Qt::EditRole).toString());
        else QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<MemoBox*>(editor)) model->setData(index, box->StoredText(), Qt::EditRole);
        else QStyledItemDelegate::setModelData(editor, model, index);
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!qobject_cast<MemoBox*>(editor)) {
            QStyledItemDelegate::updateEditorGeometry(editor, option, index);
            return;
        }
        QRect r = option.rect;
        r.setWidth(std::max(r.width(), kMemoEditorMinWidth));
        // Example: with a line spacing of 15, the box is at least 120 pixels high even on a
        // 22-pixel row.
        r.setHeight(std::max(r.height(), editor->fontMetrics().lineSpacing() * kMemoEditorLines));
        // Kept inside the grid: moved up or left rather than cut off.
        if (const QWidget* area = editor->parentWidget()) {
            // Example: area 300 high, box 120 high with its top at 250: the bottom would be 369,
            // so it moves to 299 and the top to 180. A box taller than the area keeps its top at
            // 0.
            if (r.bottom() > area->height()) r.moveBottom(std::max(r.height() - 1, area->height() - 1));
            if (r.right() > area->width()) r.moveRight(std::max(r.width() - 1, area->width() - 1));
        }
        editor->setGeometry(r);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!index.data(LazyGridModel::kPlaceholderRole).toBool()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The bar starts 4 pixels in, covers the middle third of the height and stops a third of
        // the width short of the right edge.
        const QRect r = option.rect.adjusted(4, option.rect.height() / 3, -option.rect.width() / 3, -option.rect.height() / 3);
        painter->fillRect(r, option.palette.color(QPalette::Midlight));
    }
};

}  // namespace

BoundGrid::BoundGrid(QWidget* parent) : QTableView(parent), model_(new LazyGridModel(this)) {
    setModel(model_);
    setItemDelegate(new GridDelegate(this));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows keep one fixed height of the font height plus 6 pixels; users cannot resize them.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Filtering both viewports makes presses on cells and on column heads both raise MouseEvent.
    viewport()->installEventFilter(this);
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &BoundGrid::HeadClick);
    connect(this, &QTableView::doubleClicked, this, [this] { Q_EMIT DblClick(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &BoundGrid::TellVisibleRows);
    // If Ctrl+End was waiting for the count, the jump is made once the count is complete.
    connect(model_, &LazyGridModel::CountChanged, this, [this](qint64, bool complete) {
        Q_EMIT CountChanged(model_->RowCountText());
        if (complete && lastRowWanted_) GoToLastRow();
    });
}

// The control is told the grid is going away.
BoundGrid::~BoundGrid() {
    if (control_) control_->DetachRowEditor(this);
}

void BoundGrid::SetDataSource(DataControl* control) {
    if (control_) {
        control_->DetachRowEditor(this);
        // Drops every connection from the old control to this grid before the new control is wired
        // up.
        disconnect(control_, nullptr, this, nullptr);
    }
    control_ = control;
    if (!control_) {
        model_->SetRecordset(nullptr);
        return;
    }
    control_->AttachRowEditor(this);
    connect(control_, &DataControl::RecordsetReplaced, this, &BoundGrid::ReBind);
    connect(control_, &DataControl::Reposition, this, &BoundGrid::FollowControl);
    // Clearing control_ when the control is destroyed keeps later calls from using a dangling
    // pointer.
    connect(control_, &QObject::destroyed, this, [this] { control_ = nullptr; });
    ReBind();
}

void BoundGrid::ReBind() {
    // A new recordset cancels any pending jump to the last row.
    lastRowWanted_ = false;
    model_->SetRecordset(control_ ? control_->Recordset() : nullptr);
    TellVisibleRows();
    FollowControl();
}

int BoundGrid::CurrentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

QString BoundGrid::ColumnText(int column) { return model_->TextAt(CurrentRow(), column); }

QString BoundGrid::RowCountText() const { return model_->RowCountText(); }

bool BoundGrid::RowEdited() const { return model_->HasPendingEdit(); }

void BoundGrid::SaveRow() { model_->CommitPendingEdit(); }

void BoundGrid::DropRow() { model_->DiscardPendingEdit(); }

// Pushes an open cell editor's text into the model and closes it, so the pending edit includes
// what was just typed.
void BoundGrid::FinishTyping() {
    if (state() != QAbstractItemView::EditingState) return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void BoundGrid::FollowControl() {
    // Returns while syncing_ is set, so a move the grid made itself is not echoed back.
    if (syncing_ || !control_ || !control_->Recordset() || !control_->Recordset()->isOpen()) return;
    const qint64 position = control_->Recordset()->absolutePosition();
    if (position < 0) return;
    const int row = model_->RowOfPosition(position);
    if (row >= model_->rowCount()) return;  // not counted yet
    syncing_ = true;
    const int column = std::max(0, currentIndex().column());
    setCurrentIndex(model_->index(row, column));
    scrollTo(currentIndex());
    syncing_ = false;
}

void BoundGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Moves within the same row, such as a column change, and moves the grid makes itself do not
    // touch the recordset.
    if (syncing_ || !current.isValid() || (previous.isValid() && previous.row() == current.row())) return;
    if (control_ && control_->Recordset() && control_->Recordset()->isOpen()) {
        // When the control will not leave the row, the grid returns to the previous cell only
        // after this event is done. The persistent index follows that cell if rows change in the
        // meantime.
        if (!control_->LeaveRow(data_action::kBookmark)) {
            // The row's changes could not be saved: stay on it.
            const QPersistentModelIndex back(previous);
            QTimer::singleShot(0, this, [this, back] {
                syncing_ = true;
                if (back.isValid()) setCurrentIndex(back);
                syncing_ = false;
            });
            return;
        }
        try {
            // An error in setting the position is passed to the control, and the grid still goes
            // on to announce the reposition.
            control_->Recordset()->setAbsolutePosition(model_->PositionOfRow(current.row()));
        } catch (const engine::EngineError& e) {
            control_->RaiseError(e);
        }
        // syncing_ makes any FollowControl call this reposition causes return early.
        syncing_ = true;
        control_->Repositioned();
        syncing_ = false;
    }
    // Carries the previous row, or -1 when there was none.
    Q_EMIT RowColChange(previous.isValid() ? previous.row() : -1);
}

void BoundGrid::DeleteCurrentRow() {
    // Without a control, the model's own recordset is used.
    auto rs = control_ ? control_->Recordset() : model_->Recordset();
    const int row = CurrentRow();
    if (!rs || !rs->isOpen() || !rs->updatable() || row < 0) return;
    bool cancel = false;
    Q_EMIT BeforeDelete(&cancel);
    if (cancel) return;
    const qint64 position = model_->PositionOfRow(row);
    try {
        // A pending edit on the row being deleted is dropped first, so it is never saved against a
        // removed row.
        if (model_->PendingRow() == row) model_->DiscardPendingEdit();
        rs->setAbsolutePosition(position);
        if (control_) control_->DeleteRecord();
        else rs->remove();
    } catch (const engine::EngineError& e) {
        // On failure the model keeps the row and AfterDelete is not emitted.
        if (control_) control_->RaiseError(e);
        return;
    }
    const int column = std::max(0, currentIndex().column());
    syncing_ = true;
    model_->RowRemoved(position);
    // Example: deleting row 5 of 6 selects row 4; deleting row 2 keeps index 2, which is now the
    // following row.
    const int next = std::min(row, model_->rowCount() - 1);
    if (next >= 0) {
        setCurrentIndex(model_->index(next, column));
        try {
            rs->setAbsolutePosition(model_->PositionOfRow(next));
        } catch (const engine::EngineError&) {
        }
    }
    if (control_) control_->Repositioned();
    syncing_ = false;
    Q_EMIT AfterDelete();
}

void BoundGrid::GoToLastRow() {
    // The count is requested, and the CountChanged handler calls back here once it is complete.
    if (!model_->CountComplete()) {
        lastRowWanted_ = true;
        model_->RequestCount();
        return;
    }
    lastRowWanted_ = false;
    const int row = model_->rowCount() - 1;
    if (row < 0) return;
    setCurrentIndex(model_->index(row, std::max(0, currentIndex().column())));
    scrollToBottom();
    // Scrolling changes the visible range, so the model is told which rows to read.
    TellVisibleRows();
}

void BoundGrid::keyPressEvent(QKeyEvent* event) {
    if (state() != QAbstractItemView::EditingState) {
        // Delete and Ctrl+End are handled here only while no cell is being edited; otherwise the
        // keys go to the base view.
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
            DeleteCurrentRow();
            return;
        }
        if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier)) {
            GoToLastRow();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

bool BoundGrid::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Emitted on both press and release, and the event still goes on to the base filter.
        Q_EMIT MouseEvent(mouse->button(), mouse->modifiers());
    }
    return QTableView::eventFilter(watched, event);
}

void BoundGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    TellVisibleRows();
}

void BoundGrid::TellVisibleRows() {
    // rowAt gives -1 below the last row, so a grid with 3 rows and room for 10 reports 0 to 2. An
    // empty model reports 0 to -1.
    const int first = std::max(0, rowAt(0));
    int last = rowAt(viewport()->height() - 1);
    if (last < 0) last = model_->rowCount() - 1;
    model_->SetVisibleRows(first, last);
}

}  // namespace veranth::views
