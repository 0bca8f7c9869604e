#pragma once

#include <QString>
#include <QUrl>

#include "platform/web/OverlayScheme.h"

namespace qm {

// The one rule for the address of a browser source's page, whether typed, remembered or navigated
// to: a web page on http or https, with a host. Anything else (view-source:, javascript:, local
// files, an overlay's folder, other programs' schemes) is neither loaded nor kept.
inline bool isBrowserPageAddress(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ||
            scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0);
}

// What a page may fetch or show in a frame of its own: anything the web offers (data:, blob:,
// about:blank frames, web sockets), but never a local file or an overlay's folder.
inline bool browserMayLoadScheme(const QString& scheme) {
    return scheme.compare(QLatin1String("file"), Qt::CaseInsensitive) != 0 &&
           scheme.compare(QLatin1String(kOverlayScheme), Qt::CaseInsensitive) != 0;
}

}  // namespace qm
