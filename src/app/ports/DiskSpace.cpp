/*
 * Asks Qt about the volume under the home folder and leaves unusable figures absent.
 */
#include "app/ports/DiskSpace.h"

#include <QDir>
#include <QStorageInfo>

namespace qm {

std::optional<VolumeCapacity> HomeVolumeDiskSpace::homeVolume() {
    const QStorageInfo volume(QDir::homePath());
    if (!volume.isValid() || !volume.isReady()) return std::nullopt;
    VolumeCapacity capacity;
    if (volume.bytesTotal() > 0) capacity.total = double(volume.bytesTotal());
    // Zero stays, as a full volume; only a negative figure is dropped.
    if (volume.bytesAvailable() >= 0) capacity.available = double(volume.bytesAvailable());
    return capacity;
}

}  // namespace qm
