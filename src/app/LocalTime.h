#pragma once

#include <QDateTime>
#include <cmath>

#include "base/ReferenceDate.h"
#include "base/WallClock.h"

namespace qm {

// The wall clock's now as a local date and time, for file and folder names.
inline QDateTime localDateTime(const WallClock& clock) {
    const double unixSeconds = clock.now() + kReferenceDateUnixOffset;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(unixSeconds * 1000)));
}

}  // namespace qm
