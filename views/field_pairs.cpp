/*
 * Builds one QLabel and one QLineEdit per recordset field on the scroll area's panel. It places
 * them in fixed rows of 340 twips and turns their mouse, focus and key events into
 * FieldPairsHandler calls. labels_, boxes_ and types_ are appended together in Build, so one index
 * names the same field in each. Build must run before LayOut, Text, SetText and the event filter
 * have anything to act on. The object is parented to the form and filters the events of every
 * label and box it created.
 */
#include "views/field_pairs.h"

#include "engine/recordset.h"
#include "platform/widgets/form_helpers.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace veranth::views {
namespace {
constexpr int kLabelLeftTwips = 20;
constexpr int kLabelGapTwips = 20;
// Each box and label is 300 twips tall in a 340-twip row, which leaves a 40-twip gap before the
// next row.
constexpr int kRowGapTwips = 40;
}  // namespace

FieldPairs::FieldPairs(QWidget* form, FieldPairsHandler& handler)
    : QObject(form), form_(form), handler_(handler), scroll_(form) {}

int FieldPairs::Px(double twips) const { return platform::TwipsToPixels(form_, twips); }

void FieldPairs::Build(engine::Recordset& recordset) {
    QWidget* panel = scroll_.Panel();
    const int count = recordset.fields().count();
    QWidget* previous = nullptr;
    for (int i = 0; i < count; ++i) {
        const auto field = recordset.field(i);
        auto* label = new QLabel(field->name() + QLatin1Char(':'), panel);
        label->setObjectName(QStringLiteral("lblFieldName(%1)").arg(i));
        label->installEventFilter(this);
        auto* box = new QLineEdit(panel);
        box->setObjectName(QStringLiteral("txtFieldData(%1)").arg(i));
        box->setReadOnly(true);
        // Only Text fields with a positive size cap typing. Other types and Text fields of size 0
        // accept any length.
        if (field->type() == engine::FieldType::Text && field->size() > 0) box->setMaxLength(field->size());
        box->installEventFilter(this);
        // The lambda captures i by value, so each box reports its own field index.
        connect(box, &QLineEdit::textEdited, this, [this, i] { handler_.BoxEdited(i); });
        // Chaining each box after the previous one puts the tab order in field order.
        if (previous) QWidget::setTabOrder(previous, box);
        previous = box;
        labels_.push_back(label);
        boxes_.push_back(box);
        types_.push_back(field->type());
    }
}

QString FieldPairs::Text(int index) const {
    // An index out of range gives an empty string instead of touching the vector.
    return index >= 0 && index < Count() ? boxes_[static_cast<size_t>(index)]->text() : QString();
}

void FieldPairs::SetText(int index, const QString& text) {
    if (index < 0 || index >= Count()) return;
    QLineEdit* box = boxes_[static_cast<size_t>(index)];
    box->setText(text);
    // The cursor moves back to 0 so a long value shows its start, not its end.
    box->setCursorPosition(0);
}

void FieldPairs::SetEditable(bool editable) {
    for (QLineEdit* box : boxes_) box->setReadOnly(!editable);
}

void FieldPairs::FocusFirst() {
    if (!boxes_.empty()) boxes_.front()->setFocus();
}

int FieldPairs::LayOut(int formWidth, int top, int bottom) {
    const int count = Count();
    const double usable = UsableFieldWidth(formWidth, count);
    const int labelWidth = FieldLabelWidth(usable);
    const int boxLeft = kLabelLeftTwips + labelWidth + kLabelGapTwips;
    // The panel scrolls inside the area from top to bottom. The scroll bar's left edge sits 360
    // twips inside the window's right edge.
    scroll_.Place(top, bottom, FieldPanelWidth(formWidth, count), formWidth - kScrollBarInsetTwips, count);
    for (int i = 0; i < count; ++i) {
        const size_t k = static_cast<size_t>(i);
        const int rowTop = i * kFieldRowTwips;
        labels_[k]->setGeometry(Px(kLabelLeftTwips), Px(rowTop), Px(labelWidth), Px(kFieldRowTwips - kRowGapTwips));
        // The 200-twip floor covers narrow windows. For a usable width of 500, a Text box would
        // otherwise be 0.7 x 500 - 250 = 100 twips.
        boxes_[k]->setGeometry(Px(boxLeft), Px(rowTop), Px(std::max(200, FieldBoxWidth(usable, types_[k]))),
                               Px(kFieldRowTwips - kRowGapTwips));
    }
    return boxLeft;
}

bool FieldPairs::eventFilter(QObject* watched, QEvent* event) {
    for (size_t k = 0; k < boxes_.size(); ++k) {
        const int index = static_cast<int>(k);
        if (watched == labels_[k]) {
            // Labels react only to a double-click. Every other label event is passed on.
            if (event->type() != QEvent::MouseButtonDblClick) return false;
            handler_.ZoomRequested(index);
            return true;
        }
        if (watched != boxes_[k]) continue;
        switch (event->type()) {
        case QEvent::FocusIn: handler_.BoxFocused(index); break;
        case QEvent::FocusOut: handler_.BoxLostFocus(index); break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // The handler sees the key first, and when it takes the key the box never receives it.
            if (handler_.PreviewKey(key)) return true;
            switch (key->key()) {
            case Qt::Key_F4: handler_.ZoomRequested(index); return true;
            // The key is consumed only when Page reports that it scrolled.
            case Qt::Key_PageDown: return scroll_.Page(true);
            case Qt::Key_PageUp: return scroll_.Page(false);
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Enter is swallowed; while changing a Tab goes in its place and moves on.
                if (handler_.Changing()) {
                    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                    // The synthetic Tab is sent to the box itself, so the box's own focus handling
                    // moves on to the next field in tab order.
                    QCoreApplication::sendEvent(boxes_[k], &tab);
                }
                return true;
            default: break;
            }
            break;
        }
        default: break;
        }
        // Focus events and unhandled keys still reach the box after the handler has been told.
        return false;
    }
    // Objects this filter did not create go to QObject's default handling.
    return QObject::eventFilter(watched, event);
}

}  // namespace veranth::views
