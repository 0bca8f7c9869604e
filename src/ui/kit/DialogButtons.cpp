/*
 * Builds the button row of a dialog in one call, so that the order, the default button and the
 * wiring of Cancel are the same for each caller.
 */
#include "ui/kit/DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace qm {

QPushButton* addCancelAndConfirm(QBoxLayout& column, QDialog& dialog, const QString& confirm) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    // Push buttons in a dialog are auto-default, so a focused Cancel would otherwise take the
    // Enter key from the confirm button.
    cancel->setAutoDefault(false);
    auto* confirmButton = new QPushButton(confirm);
    confirmButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirmButton);
    column.addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return confirmButton;
}

}  // namespace qm
