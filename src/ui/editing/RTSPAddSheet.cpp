/*
 * Builds a window-modal form whose "Add" button is enabled only while the address passes
 * isRTSPAddress. Clicking it closes the dialog and then calls the callback, which the click
 * handler owns.
 */
#include "ui/editing/RTSPAddSheet.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/editing/SidebarActions.h"

namespace qm {

RTSPAddSheet::RTSPAddSheet(const QString& url, const QString& name, OnAdd onAdd, QWidget* parent)
    : QDialog(parent), url_(new QLineEdit(url)), name_(new QLineEdit(name)) {
    setWindowTitle("IP camera (RTSP)");
    setWindowModality(Qt::WindowModal);
    url_->setPlaceholderText("rtsp://host:554/stream");
    name_->setPlaceholderText("Name (optional)");
    // Wide enough for the whole example address, with room to spare for a real one.
    for (QLineEdit* field : {url_, name_}) {
        // One and a half times the placeholder's width plus two average characters: 160 pixels of
        // text with 8-pixel characters gives 240 + 16 = 256.
        const int text = field->fontMetrics().horizontalAdvance(field->placeholderText());
        field->setMinimumWidth(text * 3 / 2 + 2 * field->fontMetrics().averageCharWidth());
    }
    auto* form = new QFormLayout;
    form->addRow("URL", url_);
    form->addRow("Name", name_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    add_ = buttons->addButton("Add", QDialogButtonBox::AcceptRole);
    add_->setDefault(true);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);
    const auto updateAdd = [this] { add_->setEnabled(isRTSPAddress(url_->text())); };
    connect(url_, &QLineEdit::textChanged, this, updateAdd);
    // The address given to the constructor sends no textChanged, so the button's first state is
    // set here.
    updateAdd();
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(add_, &QPushButton::clicked, this, [this, onAdd = std::move(onAdd)] {
        if (!isRTSPAddress(url_->text())) {
            return;
        }
        // The button box's accepted signal isn't connected, so this call is what closes the sheet;
        // it comes first so that onAdd runs with the sheet out of the way.
        accept();
        onAdd(url_->text(), name_->text());
    });
}

}  // namespace qm
