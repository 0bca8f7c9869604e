#include "platform/web/host/OverlayRequestGuard.h"

#include "platform/web/OverlayScheme.h"

namespace qm {

void OverlayRequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QString scheme = info.requestUrl().scheme();
    // data: and blob: stay inside the page; everything else must come from its folder.
    if (scheme == QLatin1String(kOverlayScheme) || scheme == QLatin1String("data") ||
        scheme == QLatin1String("blob")) {
        return;
    }
    info.block(true);
}

}  // namespace qm
