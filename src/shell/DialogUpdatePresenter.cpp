/*
 * Builds an information box for each update result and opens it without blocking the caller. Both
 * methods share one helper, and each box deletes itself once closed.
 */
#include "shell/DialogUpdatePresenter.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace qm {
namespace {

QMessageBox* messageBox(QWidget* parent, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Information, "Check for Updates", text,
                                QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

}  // namespace

void DialogUpdatePresenter::showUpdateAvailable(const QString& message, const QUrl& page) {
    auto* box = messageBox(parent_, message);
    if (!page.isEmpty()) {
        auto* open = box->addButton("Open Download Page", QMessageBox::AcceptRole);
        // The page is captured by value because the click comes after showUpdateAvailable has
        // returned.
        QObject::connect(open, &QPushButton::clicked, box,
                         [page] { QDesktopServices::openUrl(page); });
    }
    // open returns at once, so the box must live on the heap.
    box->open();
}

void DialogUpdatePresenter::showUpdateMessage(const QString& message) {
    messageBox(parent_, message)->open();
}

}  // namespace qm
