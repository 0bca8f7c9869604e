/*
 * Supplies the shared building blocks of the inspector's forms: titled panels, columns of rows,
 * labelled rows and help lines. The functions keep no state and hand back new objects, which the
 * caller places into its own layout.
 */
#include "ui/inspector/SectionPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/kit/HelpText.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/SliderRow.h"
#include "ui/kit/TextStyles.h"

namespace qm {

QWidget* sectionPanel(const QString& title, QWidget* content) {
    auto* panel = new RoundedPanel;
    panel->setObjectName(title);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(8);
    auto* header = new QLabel(title);
    // Plain text keeps a title with markup characters from being rendered as rich text.
    header->setTextFormat(Qt::PlainText);
    header->setFont(textFont(TextStyle::headline));
    column->addWidget(header);
    column->addWidget(content);
    return panel;
}

QVBoxLayout* formColumn(QWidget* owner) {
    auto* rows = new QVBoxLayout(owner);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    return rows;
}

QHBoxLayout* labelledRow(const QString& label, QWidget* control) {
    // The row starts without a parent; adding it to a widget's layout gives the label and the
    // control their parent.
    auto* row = new QHBoxLayout;
    auto* text = new QLabel(label);
    text->setMinimumWidth(SliderRow::kLabelWidth);
    // The buddy links label and control, so a mnemonic in the label would move focus to the
    // control.
    text->setBuddy(control);
    control->setAccessibleName(label);
    row->addWidget(text);
    // A control of limited width stays beside its label.
    if (control->maximumWidth() < QWIDGETSIZE_MAX)
        row->addWidget(control, 1, Qt::AlignLeft);
    else
        row->addWidget(control, 1);
    return row;
}

QLabel* note(const QString& text, Foreground style) {
    auto* label = new HelpText(text);
    setForeground(*label, style);
    return label;
}

}  // namespace qm
