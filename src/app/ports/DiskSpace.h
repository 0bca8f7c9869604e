#pragma once

#include <optional>

namespace qm {

// Capacity of the volume holding the user's home folder, in bytes; each figure absent when the
// volume does not report it.
struct VolumeCapacity {
    std::optional<double> available;
    std::optional<double> total;
};

class DiskSpace {
  public:
    virtual ~DiskSpace() = default;
    // nullopt when the query fails.
    virtual std::optional<VolumeCapacity> homeVolume() = 0;
};

// The real volume, through QStorageInfo.
class HomeVolumeDiskSpace final : public DiskSpace {
  public:
    std::optional<VolumeCapacity> homeVolume() override;
};

}  // namespace qm
