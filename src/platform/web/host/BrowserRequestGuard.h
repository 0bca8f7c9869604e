#pragma once

#include <QWebEngineUrlRequestInterceptor>

namespace qm {

// Blocks every request of a browser page for a local file or the overlay scheme; the web stays
// open.
class BrowserRequestGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
  public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

}  // namespace qm
