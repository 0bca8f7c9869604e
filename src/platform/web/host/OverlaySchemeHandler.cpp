/*
 * Answers GET requests from one folder: requestStarted decodes the URL's path, resolve turns it
 * into a canonical file path, and the opened file becomes the reply.
 */
#include "platform/web/host/OverlaySchemeHandler.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>

namespace qm {

OverlaySchemeHandler::OverlaySchemeHandler(const QString& folder, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), root_(QFileInfo(folder).canonicalFilePath()) {}

QString OverlaySchemeHandler::resolve(const QString& urlPath) const {
    // root_ is empty when the folder does not exist; the prefix tested below would then be "/" and
    // match every file.
    if (root_.isEmpty() || urlPath.contains(QChar(0))) return {};
    const QFileInfo file(root_ + QLatin1Char('/') + urlPath);
    const QString canonical = file.canonicalFilePath();  // empty when missing
    // Links and ".." are already resolved here. The added slash keeps /srv/ab/x out of the root
    // /srv/a.
    if (canonical.isEmpty() || !canonical.startsWith(root_ + QLatin1Char('/'))) return {};
    const QFileInfo target(canonical);
    if (!target.isFile()) return {};
    return canonical;
}

void OverlaySchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    if (job->requestMethod() != QByteArrayLiteral("GET")) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QString path = resolve(job->requestUrl().path(QUrl::FullyDecoded));
    if (path.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The reply is read after this method returns, so the file belongs to the job and is freed
    // with it.
    auto* file = new QFile(path, job);
    if (!file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const QByteArray type = QMimeDatabase().mimeTypeForFile(path).name().toUtf8();
    job->reply(type, file);
}

}  // namespace qm
