/*
 * Checks the scheme of each request the engine passes in and blocks those browserMayLoadScheme()
 * refuses.
 */
#include "platform/web/host/BrowserRequestGuard.h"

#include "platform/web/BrowserSchemes.h"

namespace qm {

void BrowserRequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (!browserMayLoadScheme(info.requestUrl().scheme())) info.block(true);
}

}  // namespace qm
