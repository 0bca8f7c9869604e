#pragma once

namespace qm {

// A source that can stop its capture, decoding or rendering while it is off air, and take it up
// again, while the source object and its layers stay.
class ParkableSource {
  public:
    virtual ~ParkableSource() = default;
    virtual void park() = 0;
    virtual void unpark() = 0;
};

}  // namespace qm
