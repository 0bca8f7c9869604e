#include "ui/panels/AssetInUseAlert.h"

#include <QMessageBox>
#include <QPushButton>

namespace qm {

QString assetInUseMessage(const std::vector<std::string>& usages) {
    QStringList lines;
    for (const auto& usage : usages) lines << QString::fromStdString(usage);
    return QStringLiteral("Used by:\n• ") + lines.join(QStringLiteral("\n• ")) +
           QStringLiteral(
               "\n\nDeleting it leaves those spots BLANK (the transitions/cues/scenes "
               "stay, with an empty layer where this was).");
}

QDialog* openAssetInUseAlert(QWidget& parent, const std::vector<std::string>& usages,
                             std::function<void()> confirm) {
    auto* alert = new QMessageBox(&parent);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(QMessageBox::Warning);
    alert->setTextFormat(Qt::PlainText);
    alert->setWindowTitle(QStringLiteral("This asset is still in use"));
    alert->setText(QStringLiteral("This asset is still in use"));
    alert->setInformativeText(assetInUseMessage(usages));
    QPushButton* remove =
        alert->addButton(QStringLiteral("Delete anyway"), QMessageBox::DestructiveRole);
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    QObject::connect(alert, &QMessageBox::buttonClicked, alert,
                     [remove, confirm = std::move(confirm)](QAbstractButton* clicked) {
                         if (clicked == remove) confirm();
                     });
    alert->open();
    return alert;
}

}  // namespace qm
