// RTP packets of H.264: the input is a run of packets, each behind a 16-bit big-endian length.
#include <cstdlib>

#include "sources/rtsp/H264Depacketizer.h"
#include "sources/rtsp/H264Samples.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qm::H264Depacketizer depacketizer;
    for (std::size_t at = 0; at + 2 <= size;) {
        // A length beyond the input is cut to what is left: 00 05 AA BB gives a packet of two
        // bytes. The loop condition keeps the subtraction from wrapping.
        const std::size_t length =
            std::min<std::size_t>(std::size_t(data[at]) << 8 | data[at + 1], size - at - 2);
        const auto unit = depacketizer.handleRTP({data + at + 2, length});
        at += 2 + length;
        if (unit) (void)qm::lengthPrefixedSample(*unit);
        // Checked after each packet, so a limit passed only for a moment is still caught.
        if (depacketizer.fragmentBytes() > qm::H264Depacketizer::kMaxFragmentedUnitBytes ||
            depacketizer.accessUnitBytes() > qm::H264Depacketizer::kMaxAccessUnitBytes) {
            std::abort();
        }
    }
    if (depacketizer.sps() && depacketizer.pps()) {
        (void)qm::makeFormatDescription(*depacketizer.sps(), *depacketizer.pps());
    }
    return 0;
}
