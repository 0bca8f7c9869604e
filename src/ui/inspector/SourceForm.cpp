/*
 * Makes a plain text field whose height follows its line count up to a limit.
 */
#include "ui/inspector/SourceForm.h"

#include <QTextDocument>
#include <algorithm>

namespace qm {

QPlainTextEdit* makeGrowingTextField(const QString& placeholder, int maxLines) {
    auto* field = new QPlainTextEdit;
    field->setPlaceholderText(placeholder);
    field->setTabChangesFocus(true);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const auto fit = [field, maxLines] {
        const int wanted = field->document()->lineCount();
        // With maxLines 3, five lines give a height of three and a scroll bar when needed; an
        // empty field still gets one line.
        const int lines = std::clamp(wanted, 1, maxLines);
        // Only text beyond the last visible line scrolls.
        field->setVerticalScrollBarPolicy(wanted > maxLines ? Qt::ScrollBarAsNeeded
                                                            : Qt::ScrollBarAlwaysOff);
        const QMargins margins = field->contentsMargins();
        const int document = static_cast<int>(field->document()->documentMargin() * 2);
        field->setFixedHeight(lines * field->fontMetrics().lineSpacing() + document +
                              margins.top() + margins.bottom() + 2);
    };
    QObject::connect(field, &QPlainTextEdit::textChanged, field, fit);
    // No textChanged() has fired yet, so the starting height must be set by hand.
    fit();
    return field;
}

}  // namespace qm
