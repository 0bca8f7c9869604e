#pragma once

#include <QDir>
#include <QWebEngineUrlSchemeHandler>

namespace qm {

// Serves the files of one overlay folder under the overlay scheme. A path is resolved with every
// symbolic link followed and served only when it is a regular file inside the folder; anything
// else fails as not found.
class OverlaySchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
  public:
    explicit OverlaySchemeHandler(const QString& folder, QObject* parent = nullptr);

    // The file `urlPath` names inside the folder, or empty when it names nothing servable.
    QString resolve(const QString& urlPath) const;

    void requestStarted(QWebEngineUrlRequestJob* job) override;

  private:
    QString root_;  // canonical, without a trailing slash
};

}  // namespace qm
