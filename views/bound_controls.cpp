/*
 * Moves field values between engine Values and the widgets a data control binds to fields. KindOf
 * sorts a widget into one of four kinds by its class; ShowBoundValue uses that kind to display a
 * Value, and BoundValue reads the widget back into a Value. The picture and OLE boxes keep their
 * raw bytes themselves, so what was read is what gets written, and they turn mouse clicks into
 * signals for the owning window. LoadBytes differs from SetBytes only by emitting Changed.
 */
#include "views/bound_controls.h"

#include "engine/conversions.h"
#include "views/memo_box.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>

namespace veranth::views {

using engine::Value;

BoundPicture::BoundPicture(QWidget* parent) : QLabel(parent) {
    setFrameShape(QFrame::Box);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// The bytes are kept even when they do not decode, so BoundValue still writes them back unchanged
// and only the display goes blank. Empty bytes report true; non-empty bytes that QImage cannot
// read report false.
bool BoundPicture::SetBytes(const QByteArray& bytes) {
    bytes_ = bytes;
    QImage image;
    if (bytes.isEmpty() || !image.loadFromData(bytes)) {
        clear();
        return bytes.isEmpty();
    }
    setPixmap(QPixmap::fromImage(image));
    return true;
}

bool BoundPicture::LoadBytes(const QByteArray& bytes) {
    const bool shown = SetBytes(bytes);
    Q_EMIT Changed();
    return shown;
}

void BoundPicture::ToggleSize(int rowHeight) {
    // Taller than a row shrinks to a row; otherwise it grows to the picture.
    const int full = pixmap().isNull() ? rowHeight : pixmap().height() + 2 * frameWidth();
    // Example: rowHeight 20, a 100-pixel picture and a 1-pixel frame give full = 102, so a 20-high
    // box grows to 102 and a 102-high box shrinks to 20. With no pixmap, full equals rowHeight and
    // the box stays one row high.
    if (height() > rowHeight) {
        autoSize_ = false;
        resize(width(), rowHeight);
    } else {
        autoSize_ = true;
        resize(width(), std::max(full, rowHeight));
    }
}

void BoundPicture::mouseReleaseEvent(QMouseEvent* event) {
    // The signal comes first, then the base handler, so QLabel's own handling is kept.
    if (event->button() == Qt::LeftButton) Q_EMIT Clicked();
    QLabel::mouseReleaseEvent(event);
}

void BoundPicture::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Q_EMIT DoubleClicked();
    QLabel::mouseDoubleClickEvent(event);
}

BoundOle::BoundOle(QWidget* parent) : QLabel(parent) { setFrameShape(QFrame::Box); }

void BoundOle::SetBytes(const QByteArray& bytes) {
    bytes_ = bytes;
    setText(bytes.isEmpty() ? QString() : QStringLiteral("OLE Object (%1 bytes)").arg(bytes.size()));
}

void BoundOle::LoadBytes(const QByteArray& bytes) {
    SetBytes(bytes);
    Q_EMIT Changed();
}

void BoundOle::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) Q_EMIT DoubleClicked();
    QLabel::mouseDoubleClickEvent(event);
}

void BoundOle::mouseReleaseEvent(QMouseEvent* event) {
    // Only a right-button release asks for the action; a left release does nothing here.
    if (event->button() == Qt::RightButton) Q_EMIT ActionRequested();
    QLabel::mouseReleaseEvent(event);
}

// TextBox is the fallback: any widget that is none of the three classes counts as a text box.
BoundKind KindOf(const QWidget* control) {
    if (qobject_cast<const QCheckBox*>(control)) return BoundKind::CheckBox;
    if (qobject_cast<const BoundPicture*>(control)) return BoundKind::PictureBox;
    if (qobject_cast<const BoundOle*>(control)) return BoundKind::OleBox;
    return BoundKind::TextBox;
}

void ShowBoundValue(QWidget* control, const Value& value) {
    // Only a Binary value yields bytes; any other type gives an empty array, which blanks a
    // picture or OLE box.
    const QByteArray bytes = value.type() == engine::ValueType::Binary ? value.rawBinary() : QByteArray();
    switch (KindOf(control)) {
    case BoundKind::CheckBox: {
        auto* box = static_cast<QCheckBox*>(control);
        // A missing value unchecks the box without being converted.
        box->setChecked(!value.isMissing() && engine::toBoolean(value));
        break;
    }
    case BoundKind::PictureBox:
        static_cast<BoundPicture*>(control)->SetBytes(bytes);
        break;
    case BoundKind::OleBox:
        static_cast<BoundOle*>(control)->SetBytes(bytes);
        break;
    case BoundKind::TextBox:
        // A text-kind widget of any other class is left untouched.
        if (auto* box = qobject_cast<QLineEdit*>(control)) {
            box->setText(engine::toDisplayText(value));
            // The cursor goes back to 0 so a long value shows its start.
            box->setCursorPosition(0);
        } else if (auto* memo = qobject_cast<MemoBox*>(control)) {
            memo->SetStoredText(engine::toDisplayText(value));
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
            plain->setPlainText(engine::toDisplayText(value));
        }
        break;
    }
}

Value BoundValue(const QWidget* control, bool textField) {
    switch (KindOf(control)) {
    case BoundKind::CheckBox:
        return Value::boolean(static_cast<const QCheckBox*>(control)->isChecked());
    case BoundKind::PictureBox: {
        const QByteArray& b = static_cast<const BoundPicture*>(control)->Bytes();
        // Empty bytes are written as Null, not as a zero-length binary.
        return b.isEmpty() ? Value::null() : Value::binary(b);
    }
    case BoundKind::OleBox: {
        const QByteArray& b = static_cast<const BoundOle*>(control)->Bytes();
        return b.isEmpty() ? Value::null() : Value::binary(b);
    }
    case BoundKind::TextBox:
        break;
    }
    QString text;
    if (const auto* box = qobject_cast<const QLineEdit*>(control)) text = box->text();
    else if (const auto* memo = qobject_cast<const MemoBox*>(control)) text = memo->StoredText();
    else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(control)) text = plain->toPlainText();
    // With textField true, empty text stays an empty string, as a Text or Memo field keeps it.
    if (text.isEmpty() && !textField) return Value::null();
    return Value::string(text);
}

}  // namespace veranth::views
