#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace qm {

using NalUnit = std::vector<std::uint8_t>;

// Takes H.264 NAL units out of RTP packets (single units, STAP-A, FU-A) and gathers the units of
// one picture until the marker bit. Parameter sets are kept apart and never enter an access
// unit. RTP time stamps and sequence numbers are not read. A camera is an outside peer, so the
// rebuilt unit and the gathered picture are bounded. Used on the client's queue.
class H264Depacketizer {
  public:
    static constexpr std::size_t kMaxFragmentedUnitBytes = 8 * 1024 * 1024;
    static constexpr std::size_t kMaxAccessUnitBytes = 16 * 1024 * 1024;

    // One RTP packet. At a marker bit, returns the gathered access unit when it holds any unit
    // (and empties it).
    std::optional<std::vector<NalUnit>> handleRTP(std::span<const std::uint8_t> packet);

    // A new connection: no open fragment, no gathered units. Parameter sets stay.
    void resetConnection();
    // Parameter sets from a session description: stored without marking a format change.
    void setParameterSets(std::optional<NalUnit> sps, std::optional<NalUnit> pps);

    const std::optional<NalUnit>& sps() const { return sps_; }
    const std::optional<NalUnit>& pps() const { return pps_; }
    // True after an in-band parameter set differed from the stored one; cleared by the reader.
    bool takeFormatChange() { return std::exchange(formatChanged_, false); }

    std::size_t fragmentBytes() const { return fuBuffer_.size(); }
    std::size_t accessUnitBytes() const { return accessUnitBytes_; }

  private:
    void handleNAL(std::span<const std::uint8_t> unit);
    void handleFragment(std::span<const std::uint8_t> payload);
    void storeParameterSet(std::optional<NalUnit>& stored, std::span<const std::uint8_t> unit);

    NalUnit fuBuffer_;
    std::vector<NalUnit> accessUnit_;
    std::size_t accessUnitBytes_ = 0;
    bool accessUnitOverflowed_ = false;  // discarding until the next marker bit
    std::optional<NalUnit> sps_;
    std::optional<NalUnit> pps_;
    bool formatChanged_ = false;
};

}  // namespace qm
