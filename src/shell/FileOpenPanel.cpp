#include "shell/FileOpenPanel.h"

#include <QApplication>
#include <QFileDialog>
#include <QMimeDatabase>
#include <set>

namespace qm {

QString openPanelNameFilter(const std::string& contentKind) {
    const QString prefix = QString::fromStdString(contentKind) + QLatin1Char('/');
    std::set<QString> patterns;
    for (const QMimeType& type : QMimeDatabase().allMimeTypes())
        if (type.name().startsWith(prefix))
            for (const QString& pattern : type.globPatterns()) patterns.insert(pattern);
    QString kind = QString::fromStdString(contentKind);
    if (!kind.isEmpty()) kind[0] = kind[0].toUpper();
    QStringList list(patterns.begin(), patterns.end());
    return kind + QStringLiteral(" files (") + list.join(QLatin1Char(' ')) + QStringLiteral(")");
}

std::vector<std::filesystem::path> runOpenPanel(const OpenPanelRequest& request) {
    const QString filter = openPanelNameFilter(request.contentKind);
    QStringList files;
    if (request.multipleSelection) {
        files = QFileDialog::getOpenFileNames(QApplication::activeWindow(), {}, {}, filter);
    } else if (const QString file =
                   QFileDialog::getOpenFileName(QApplication::activeWindow(), {}, {}, filter);
               !file.isEmpty()) {
        files << file;
    }
    std::vector<std::filesystem::path> paths;
    for (const QString& file : files) paths.emplace_back(file.toStdString());
    return paths;
}

}  // namespace qm
