#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <vector>

namespace qm::test {

// Every text a widget tree shows or tells: labels, buttons, what fields draw (bullets while
// masked) and their placeholders, combo items, tool tips, window titles and accessible texts.
inline std::vector<QString> shownTexts(const QWidget& root) {
    std::vector<QString> texts;
    auto add = [&](const QWidget& widget) {
        texts.push_back(widget.toolTip());
        texts.push_back(widget.accessibleName());
        texts.push_back(widget.accessibleDescription());
        texts.push_back(widget.windowTitle());
        if (auto* label = qobject_cast<const QLabel*>(&widget)) texts.push_back(label->text());
        if (auto* button = qobject_cast<const QAbstractButton*>(&widget))
            texts.push_back(button->text());
        if (auto* field = qobject_cast<const QLineEdit*>(&widget)) {
            texts.push_back(field->displayText());
            texts.push_back(field->placeholderText());
        }
        if (auto* edit = qobject_cast<const QPlainTextEdit*>(&widget)) {
            texts.push_back(edit->toPlainText());
            texts.push_back(edit->placeholderText());
        }
        if (auto* combo = qobject_cast<const QComboBox*>(&widget)) {
            for (int i = 0; i < combo->count(); ++i) {
                texts.push_back(combo->itemText(i));
                texts.push_back(combo->itemData(i).toString());
            }
        }
    };
    add(root);
    for (const QWidget* child : root.findChildren<QWidget*>()) add(*child);
    return texts;
}

}  // namespace qm::test
