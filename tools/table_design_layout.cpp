/*
 * Builds the small layouts the designer's windows share. Each function returns a new layout with
 * no parent, so the caller must add it to another layout or set it on a widget. ListWithButtons
 * puts the caption above a row in which the list takes all the spare width and the buttons sit in
 * a column beside it, pushed to the top by a stretch.
 */
#include "tools/table_design_layout.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace veranth::tools {

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, Stretch stretch) {
    auto* row = new QHBoxLayout;
    if (stretch == Stretch::Before) row->addStretch();
    for (QWidget* w : widgets) row->addWidget(w);
    if (stretch == Stretch::After) row->addStretch();
    return row;
}

void AddRows(QFormLayout* form, std::initializer_list<std::pair<const char*, QWidget*>> rows) {
    // The captions are Latin-1 literals; rows appear in the order given.
    for (const auto& [caption, box] : rows) form->addRow(QLatin1String(caption), box);
}

QLayout* ListWithButtons(QWidget* parent, const QString& caption, QListWidget* list, std::initializer_list<QPushButton*> buttons) {
    auto* label = new QLabel(caption, parent);
    label->setBuddy(list);
    auto* column = new QVBoxLayout;
    for (QPushButton* b : buttons) column->addWidget(b);
    column->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(list, 1);
    row->addLayout(column);
    auto* block = new QVBoxLayout;
    block->addWidget(label);
    block->addLayout(row);
    return block;
}

}  // namespace veranth::tools
