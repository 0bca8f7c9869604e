/*
 * Builds and runs the file-open dialog for an import request. runOpenPanel gets its dialog from
 * makeOpenPanel, which turns the content kind into a name filter through Qt's MIME database, and
 * then converts the chosen names to paths.
 */
#include "shell/FileOpenPanel.h"

#include <QApplication>
#include <QMimeDatabase>
#include <set>

namespace qm {

QString openPanelNameFilter(const std::string& contentKind) {
    const QString kind = QString::fromStdString(contentKind);
    // A set drops patterns shared by several MIME types and keeps the list sorted.
    std::set<QString> patterns;
    QString label;
    // A slash marks one full type name; without it the kind is a family such as "audio".
    if (kind.contains(QLatin1Char('/'))) {
        const QMimeType type = QMimeDatabase().mimeTypeForName(kind);
        for (const QString& pattern : type.globPatterns()) patterns.insert(pattern);
        label = type.preferredSuffix().toUpper();
    } else {
        // The added slash makes the prefix end at the family name, so "audio" matches "audio/mpeg"
        // but not a longer family name that begins the same way.
        const QString prefix = kind + QLatin1Char('/');
        for (const QMimeType& type : QMimeDatabase().allMimeTypes())
            if (type.name().startsWith(prefix))
                for (const QString& pattern : type.globPatterns()) patterns.insert(pattern);
        label = kind;
        if (!label.isEmpty()) label[0] = label[0].toUpper();
    }
    QStringList list(patterns.begin(), patterns.end());
    return label + QStringLiteral(" files (") + list.join(QLatin1Char(' ')) + QStringLiteral(")");
}

std::unique_ptr<QFileDialog> makeOpenPanel(const OpenPanelRequest& request, QWidget* parent) {
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(request.multipleSelection ? QFileDialog::ExistingFiles
                                                  : QFileDialog::ExistingFile);
    dialog->setNameFilter(openPanelNameFilter(request.contentKind));
    std::error_code error;
    // The error_code overload reports a missing or unreadable folder as false instead of throwing,
    // and the dialog then keeps its default directory.
    if (request.startFolder && std::filesystem::is_directory(*request.startFolder, error))
        dialog->setDirectory(QString::fromStdString(request.startFolder->string()));
    return dialog;
}

std::vector<std::filesystem::path> runOpenPanel(const OpenPanelRequest& request) {
    const auto dialog = makeOpenPanel(request, QApplication::activeWindow());
    std::vector<std::filesystem::path> paths;
    // A cancelled dialog gives an empty list.
    if (dialog->exec() != QDialog::Accepted) return paths;
    for (const QString& file : dialog->selectedFiles()) paths.emplace_back(file.toStdString());
    return paths;
}

}  // namespace qm
