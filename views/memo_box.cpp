#include "views/memo_box.h"

#include "views/memo_text.h"

#include <QKeyEvent>

namespace veranth::views {

MemoBox::MemoBox(QWidget* parent) : QPlainTextEdit(parent) {
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!setting_) Q_EMIT Edited();
    });
}

void MemoBox::SetStoredText(const QString& stored) {
    stored_ = stored;
    setting_ = true;
    setPlainText(MemoShownText(stored));
    setting_ = false;
}

QString MemoBox::StoredText() const { return MemoEditedValue(toPlainText(), stored_); }

void MemoBox::keyPressEvent(QKeyEvent* event) {
    // Where Enter moves on to the next box, Ctrl+Enter or Shift+Enter still starts a new line:
    // a plain line feed, whatever the toolkit would make of a soft line break.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
        insertPlainText(QStringLiteral("\n"));
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

}  // namespace veranth::views
