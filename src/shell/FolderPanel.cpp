/*
 * Runs a directory-only dialog and returns the choice, with cancelling and an empty selection both
 * giving nullopt.
 */
#include "shell/FolderPanel.h"

#include <QFileDialog>

namespace qm {

std::optional<std::filesystem::path> runFolderPanel(const std::filesystem::path& start) {
    QFileDialog dialog(nullptr, QString(), QString::fromStdString(start.string()));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Use This Folder"));
    // The dialog has no parent window to block, so it is made modal to the whole application.
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

}  // namespace qm
