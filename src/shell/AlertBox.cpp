#include "shell/AlertBox.h"

#include <QApplication>

namespace qm {

std::unique_ptr<QMessageBox> makeAlertBox(const std::string& title,
                                          const std::string& informativeText, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setText(QString::fromStdString(title));
    box->setInformativeText(QString::fromStdString(informativeText));
    // Set after both texts: it applies to the labels that exist.
    box->setTextFormat(Qt::PlainText);
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

void runAlert(const std::string& title, const std::string& informativeText) {
    makeAlertBox(title, informativeText, QApplication::activeWindow())->exec();
}

}  // namespace qm
