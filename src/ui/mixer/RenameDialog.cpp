/*
 * Builds a prompt for editing a name and wires its buttons to two callbacks given by the caller.
 * The dialog is returned without being shown, so the caller has to open it. On confirmation
 * `rename` runs first and `closed` follows when the dialog finishes; on cancelling `closed` runs
 * alone.
 */
#include "ui/mixer/RenameDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

// Both callbacks are called without a check, so neither may be an empty `std::function`.
QDialog* makeRenameDialog(QWidget* parent, const QString& title, const QString& message,
                          const QString& text, std::function<void(const QString&)> rename,
                          std::function<void()> closed) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName("RenameDialog");
    dialog->setWindowTitle(title);
    dialog->setWindowModality(Qt::WindowModal);
    // The dialog deletes itself once closed, so a caller that keeps the pointer must drop it by
    // then, for instance in `closed`.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(dialog);
    auto* heading = new QLabel(title, dialog);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto* note = new QLabel(message, dialog);
    note->setWordWrap(true);
    auto* field = new QLineEdit(text, dialog);
    field->setObjectName("Name");
    field->setPlaceholderText(QObject::tr("Name"));
    field->selectAll();
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* confirm = buttons->addButton(QObject::tr("Rename"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QObject::tr("Cancel"), QDialogButtonBox::RejectRole);
    confirm->setDefault(true);
    column->addWidget(heading);
    column->addWidget(note);
    column->addWidget(field);
    column->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog,
                     [dialog, field, rename = std::move(rename)] {
                         // The text is passed on exactly as typed, even when empty or unchanged;
                         // trimming or rejecting it is up to `rename`.
                         rename(field->text());
                         dialog->accept();
                     });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // `finished` follows both accepting and rejecting, so this one connection covers the buttons,
    // Escape and the window's close button.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [closed = std::move(closed)](int) { closed(); });
    return dialog;
}

}  // namespace qm
