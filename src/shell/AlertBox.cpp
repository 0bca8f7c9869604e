#include "shell/AlertBox.h"

#include <QApplication>
#include <QLabel>

namespace qm {

std::unique_ptr<QMessageBox> makeAlertBox(const std::string& title,
                                          const std::string& informativeText, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setText(QString::fromStdString(title));
    box->setInformativeText(QString::fromStdString(informativeText));
    box->setTextFormat(Qt::PlainText);
    // The informative text's label does not follow the box's format in every Qt version.
    for (QLabel* label : box->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

void runAlert(const std::string& title, const std::string& informativeText) {
    makeAlertBox(title, informativeText, QApplication::activeWindow())->exec();
}

}  // namespace qm
