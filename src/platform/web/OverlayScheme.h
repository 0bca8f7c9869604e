#pragma once

#include <QString>

namespace qm {

// The URL scheme under which a page host serves one overlay's folder: "qm-overlay:/page.html".
inline constexpr char kOverlayScheme[] = "qm-overlay";

}  // namespace qm
