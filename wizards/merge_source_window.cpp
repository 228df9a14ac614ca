/*
 * Shows the merge source as three lists: list1 holds the header's field names, list2 the current
 * record's values and list3 the field-count summary. Clicking or scrolling list1 or list2 moves
 * the other to the same row and top row. Next and Reset go through MergeSource and then refill
 * list2 (and list1 on Reset) and the summary. F3 or Ctrl+F in either list opens FrmFind modally on
 * that list, and every resize recomputes the layout in twips.
 */
#include "wizards/merge_source_window.h"

#include "db/session.h"
#include "platform/widgets/form_helpers.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>

namespace veranth::wizards {
namespace {

// Per-item scrolling makes the scroll bar's value the index of the top row, which TopIndex and
// SetTopIndex rely on; uniform item sizes keep the rows of both lists matched.
QListWidget* List(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list->setUniformItemSizes(true);
    return list;
}

// The row at the top of a list's view; in item scrolling it is the scroll bar's value.
int TopIndex(QListWidget* list) { return list->verticalScrollBar()->value(); }
// The scroll bar clamps an out-of-range value to its range, so a shorter list simply stops at its
// last page.
void SetTopIndex(QListWidget* list, int top) { list->verticalScrollBar()->setValue(top); }

// The palette covers the whole list, so every item's text changes colour, not just the found one.
void SetTextColour(QListWidget* list, const QColor& colour) {
    QPalette palette = list->palette();
    palette.setColor(QPalette::Text, colour);
    list->setPalette(palette);
}

}  // namespace

// Find is the default button, so Enter in the text box runs the search.
FrmFind::FrmFind(QWidget* parent) : QDialog(parent), txtFind_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Find text..."));
    setModal(true);
    txtFind_->setObjectName(QStringLiteral("txt_Find"));
    auto* label = new QLabel(QStringLiteral("Find Text"), this);
    auto* find = new QPushButton(QStringLiteral("Find"), this);
    find->setObjectName(QStringLiteral("cmdFind"));
    find->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(txtFind_, 0, 1, 1, 2);
    grid->addWidget(find, 1, 1);
    grid->addWidget(cancel, 1, 2);
    connect(find, &QPushButton::clicked, this, &FrmFind::FindTextInListbox);
    connect(cancel, &QPushButton::clicked, this, &FrmFind::Cancel);
}

// The search starts after the current row, so pressing Find again steps to the next match and
// wraps past the last item.
void FrmFind::FindTextInListbox() {
    if (!listBx_) return;
    QStringList items;
    for (int i = 0; i < listBx_->count(); ++i) items.append(listBx_->item(i)->text());
    const int found = FindInList(items, listBx_->currentRow(), txtFind_->text());
    if (found < 0) return;
    listBx_->setCurrentRow(found);
    SetTextColour(listBx_, Qt::blue);
}

// Puts the list's text back to black, undoing the blue that a successful find left.
void FrmFind::Cancel() {
    if (listBx_) SetTextColour(listBx_, Qt::black);
    reject();
}

FrmQorMrg::FrmQorMrg(db::Session& session, const QString& path, QWidget* parent)
    : QWidget(parent), session_(session), source_(path), list1_(List(this, "List1")), list2_(List(this, "List2")),
      list3_(List(this, "List3")), cmdReset_(new QPushButton(QStringLiteral("&Reset"), this)),
      cmdNext_(new QPushButton(QStringLiteral("&Next"), this)), cmdClose_(new QPushButton(QStringLiteral("&Close"), this)) {
    setObjectName(QStringLiteral("frmqorMrg"));
    setWindowTitle(QStringLiteral("CV Mailmerge Source"));
    cmdReset_->setObjectName(QStringLiteral("cmdReset"));
    cmdNext_->setObjectName(QStringLiteral("cmdNext"));
    cmdClose_->setObjectName(QStringLiteral("cmdClose"));
    // Fixed before any layout, because ArrangeMergeLists reads cmdReset_'s height to place the
    // lists.
    for (QPushButton* b : {cmdReset_, cmdNext_, cmdClose_}) b->setFixedSize(platform::TwipsToPixels(this, 1100), platform::TwipsToPixels(this, 375));
    // Close is the Cancel button: Escape anywhere in this window, and only here.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, cmdClose_, &QPushButton::click);

    // Only list1 and list2 are paired, in both directions; list3 neither follows nor filters keys.
    const std::pair<QListWidget*, QListWidget*> pairs[] = {{list1_, list2_}, {list2_, list1_}};
    for (const auto& pair : pairs) {
        QListWidget* from = pair.first;
        QListWidget* to = pair.second;
        from->installEventFilter(this);
        connect(from, &QListWidget::itemClicked, this, [this, from, to] { Align(from, to); });
        // The echo back to `from` stops at once, because a scroll bar emits valueChanged only when
        // its value actually changes.
        connect(from->verticalScrollBar(), &QScrollBar::valueChanged, this, [to](int top) { SetTopIndex(to, top); });
    }
    connect(cmdNext_, &QPushButton::clicked, this, &FrmQorMrg::Next);
    connect(cmdReset_, &QPushButton::clicked, this, &FrmQorMrg::Reset);
    connect(cmdClose_, &QPushButton::clicked, this, [this] {
        // Inside the work area the frame is the window that closes (and deletes this one).
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->close();
        else close();
    });

    resize(sizeHint());
    OpenMergeSource();
}

QSize FrmQorMrg::sizeHint() const { return {platform::TwipsToPixels(this, 9000), platform::TwipsToPixels(this, 6000)}; }

// Both lists are filled even when Open fails, so whatever was read before the end still shows
// before the message.
void FrmQorMrg::OpenMergeSource() {
    const bool both = source_.Open();
    Fill(list1_, source_.Header());
    Fill(list2_, source_.Record());
    ShowFieldCounts();
    if (!both) Say(QStringLiteral("End Of File"));
}

// The row and top are taken before Fill, because Fill clears list2 and selects row 0. For example,
// with field 5 selected and row 3 at the top, the next record again shows row 3 first and selects
// row 5, as long as it has at least 6 values.
void FrmQorMrg::Next() {
    const int selected = list2_->currentRow();
    const int top = TopIndex(list2_);
    if (!source_.Next()) {
        Say(QStringLiteral("End of File"));
        return;
    }
    Fill(list2_, source_.Record());
    ShowFieldCounts();
    // The same field stays selected from record to record.
    SetTopIndex(list2_, top);
    if (selected >= 0 && selected < list2_->count()) list2_->setCurrentRow(selected);
}

void FrmQorMrg::Reset() { OpenMergeSource(); }

void FrmQorMrg::Fill(QListWidget* list, const QStringList& items) {
    list->clear();
    list->addItems(items);
    // Empty input leaves no selection, so currentRow is -1.
    if (!items.isEmpty()) list->setCurrentRow(0);
}

void FrmQorMrg::ShowFieldCounts() {
    list3_->clear();
    list3_->addItems(source_.Summary());
}

// When the record is shorter than the header, clicking a header row past its end leaves list2 as
// it was. For example, with 10 fields and 8 values, clicking row 9 changes nothing.
void FrmQorMrg::Align(QListWidget* from, QListWidget* to) {
    const int index = from->currentRow();
    if (index < 0 || index >= to->count()) return;
    to->setCurrentRow(index);
    SetTopIndex(to, TopIndex(from));
}

void FrmQorMrg::Say(const QString& text) { session_.Prompter().Inform(text); }

// This filter is installed on list1 and list2 only. Returning true consumes the key, so the list
// does not also handle it.
bool FrmQorMrg::eventFilter(QObject* watched, QEvent* event) {
    auto* list = qobject_cast<QListWidget*>(watched);
    if (list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool find = key->key() == Qt::Key_F3 || (key->key() == Qt::Key_F && (key->modifiers() & Qt::ControlModifier));
        if (find) {
            FrmFind dialog(this);
            dialog.SetListBx(list);
            // The dialog lives on the stack, so the hook must finish with it before the call
            // returns.
            if (runFind) runFind(dialog);
            else dialog.exec();
            return true;
        }
        if (key->text() == QString(QChar(6))) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FrmQorMrg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ArrangeMergeLists();
}

// Margins are 256 twips. For example, at 9000 × 6000 twips with 375-twip buttons, each list is
// 3988 wide and list2 starts at 4500. The lists are 3577 high, the summary's top is at 4089, and
// the buttons' top is at 5177.
void FrmQorMrg::ArrangeMergeLists() {
    const auto px = [this](double twips) { return platform::TwipsToPixels(this, twips); };
    const double width = platform::PixelsToTwips(this, this->width());
    const double height = platform::PixelsToTwips(this, this->height());
    const double buttonHeight = platform::PixelsToTwips(this, cmdReset_->height());
    const double listWidth = std::max(0.0, width / 2 - 512);
    const double listHeight = std::max(0.0, height - (1024 + buttonHeight + 1024));
    list1_->setGeometry(px(256), px(256), px(listWidth), px(listHeight));
    list2_->setGeometry(px(256 + listWidth + 256), px(256), px(listWidth), px(listHeight));
    const double summaryTop = 256 + listHeight + 256;
    list3_->setGeometry(px(256), px(summaryTop), px(std::max(0.0, width - 512)), px(1024));
    const int buttonsTop = px(summaryTop + 1024 + 64);
    cmdReset_->move(list1_->x(), buttonsTop);
    // Close's right edge lines up with list2's, and Next sits 256 twips to its left.
    cmdClose_->move(list2_->geometry().right() + 1 - cmdClose_->width(), buttonsTop);
    cmdNext_->move(cmdClose_->x() - px(256) - cmdNext_->width(), buttonsTop);
}

}  // namespace veranth::wizards
