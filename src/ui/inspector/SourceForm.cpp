#include "ui/inspector/SourceForm.h"

#include <QTextDocument>
#include <algorithm>

namespace qm {

QPlainTextEdit* makeGrowingTextField(const QString& placeholder, int maxLines) {
    auto* field = new QPlainTextEdit;
    field->setPlaceholderText(placeholder);
    field->setTabChangesFocus(true);
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const auto fit = [field, maxLines] {
        const int lines = std::clamp(field->document()->lineCount(), 1, maxLines);
        const QMargins margins = field->contentsMargins();
        const int frame = static_cast<int>(field->document()->documentMargin() * 2);
        field->setFixedHeight(lines * field->fontMetrics().lineSpacing() + frame + margins.top() +
                              margins.bottom());
    };
    QObject::connect(field, &QPlainTextEdit::textChanged, field, fit);
    fit();
    return field;
}

}  // namespace qm
