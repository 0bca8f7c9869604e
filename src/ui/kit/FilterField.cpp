/*
 * Puts a magnifier, a frameless line edit and a clear button in a row and ties the button to the
 * text. A change of the text, typed or set from code, arrives through textChanged, which shows or
 * hides the button. The button only clears the field, and that change hides it again.
 */
#include "ui/kit/FilterField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "ui/kit/SymbolIcon.h"
#include "ui/kit/Theme.h"

namespace qm {

FilterField::FilterField(const QString& placeholder, int fieldWidth, QWidget* parent)
    : QWidget(parent), field_(new QLineEdit), clear_(new QToolButton) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* glass = new QLabel;
    glass->setPixmap(symbolPixmap("magnifyingglass", 13, foregroundColor(Foreground::secondary),
                                  devicePixelRatioF()));
    row->addWidget(glass);
    field_->setPlaceholderText(placeholder);
    field_->setFrame(false);
    field_->setFixedWidth(fieldWidth);
    row->addWidget(field_);
    clear_->setAutoRaise(true);
    clear_->setIcon(symbolIcon("xmark.circle.fill", foregroundColor(Foreground::secondary)));
    // The field starts empty and sends no textChanged for that, so the button has to be hidden
    // here.
    clear_->setVisible(false);
    row->addWidget(clear_);
    connect(field_, &QLineEdit::textChanged, this,
            [this](const QString& text) { clear_->setVisible(!text.isEmpty()); });
    connect(clear_, &QToolButton::clicked, field_, &QLineEdit::clear);
}

}  // namespace qm
