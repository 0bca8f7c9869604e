#pragma once

#include <QString>

#include "platform/web/OverlayScheme.h"

namespace qm {

// A browser source's page is an ordinary web page, but never a local file or an overlay's folder.
inline bool browserMayLoadScheme(const QString& scheme) {
    return scheme.compare(QLatin1String("file"), Qt::CaseInsensitive) != 0 &&
           scheme.compare(QLatin1String(kOverlayScheme), Qt::CaseInsensitive) != 0;
}

}  // namespace qm
