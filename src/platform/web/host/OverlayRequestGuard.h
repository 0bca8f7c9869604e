#pragma once

#include <QWebEngineUrlRequestInterceptor>

namespace qm {

// Blocks every request of an overlay page that is not for the overlay scheme: no network, no
// loopback servers, no files.
class OverlayRequestGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
  public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

}  // namespace qm
