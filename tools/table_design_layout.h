#pragma once

#include <QString>

#include <initializer_list>
#include <utility>

class QFormLayout;
class QHBoxLayout;
class QLayout;
class QListWidget;
class QPushButton;
class QWidget;

// Small pieces the builder's and the designer's windows are laid out with.
namespace veranth::tools {

// Gives a control its name, as the program's windows find them.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

enum class Stretch { None, Before, After };
// The widgets side by side, with the free room before or after them.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, Stretch stretch = Stretch::None);
// Captioned rows of a form, in order.
void AddRows(QFormLayout* form, std::initializer_list<std::pair<const char*, QWidget*>> rows);
// A list under its caption (the caption's mnemonic focuses the list), with its buttons beside it.
QLayout* ListWithButtons(QWidget* parent, const QString& caption, QListWidget* list, std::initializer_list<QPushButton*> buttons);

}  // namespace veranth::tools
