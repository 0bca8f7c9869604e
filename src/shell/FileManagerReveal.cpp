/*
 * Asks the desktop over D-Bus to select a file, and falls back to opening its parent folder. The
 * call is asynchronous: the function returns before the outcome is known, and a watcher handles
 * the reply later.
 */
#include "shell/FileManagerReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QUrl>

namespace qm {

void revealInFileManager(const std::filesystem::path& item) {
    const auto url = QUrl::fromLocalFile(QString::fromStdString(item.string()));
    const auto folder = QUrl::fromLocalFile(QString::fromStdString(item.parent_path().string()));
    auto call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                               "/org/freedesktop/FileManager1",
                                               "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{url.toString()} << QString();
    auto bus = QDBusConnection::sessionBus();
    // Without a session bus no reply could come, so the fallback runs directly.
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    // The watcher has no parent and must outlive this function, so the finished handler deletes
    // it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), nullptr);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder](QDBusPendingCallWatcher* finished) {
                         // An error reply, such as no service owning the name, leads to the
                         // folder, which the lambda holds as a copy.
                         if (QDBusPendingReply<>(*finished).isError())
                             QDesktopServices::openUrl(folder);
                         finished->deleteLater();
                     });
}

}  // namespace qm
