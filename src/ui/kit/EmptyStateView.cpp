/*
 * Stacks a symbol and one or two wrapped text lines in a column, all built once in the
 * constructor.
 */
#include "ui/kit/EmptyStateView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {
namespace {

// Makes one wrapped, centred text line. The format is set to plain before the text, so that
// characters that look like markup are shown as written.
QLabel* centredLine(const QString& text, const QFont& font, Foreground foreground,
                    QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setForeground(*label, foreground);
    return label;
}

}  // namespace

EmptyStateView::EmptyStateView(const std::string& systemImage, const QString& message,
                               const std::optional<QString>& hint, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kVerticalMargin, 0, kVerticalMargin);
    layout->setSpacing(kSpacing);

    auto* symbol = new QLabel(this);
    symbol->setPixmap(symbolPixmap(systemImage, kSymbolSize, foregroundColor(Foreground::tertiary),
                                   devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);
    layout->addWidget(centredLine(message, Font::bodyText(), Foreground::secondary, this));
    // No hint adds no label at all, while an empty string still adds one, with the layout's
    // spacing above it.
    if (hint) layout->addWidget(centredLine(*hint, Font::helpText(), Foreground::tertiary, this));

    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // Wrapped text needs more height the narrower the view gets, so the policy marks the height as
    // depending on the width. Minimum makes the hinted height the least one.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

}  // namespace qm
