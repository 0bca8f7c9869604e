#pragma once

#include <cstdint>

namespace qm::ndi {

// A four-character code as the NDI runtime writes it: the first character in the low byte.
constexpr std::uint32_t fourCC(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
           std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}
inline constexpr std::uint32_t kFourCCBGRA = fourCC('B', 'G', 'R', 'A');
inline constexpr std::uint32_t kFourCCBGRX = fourCC('B', 'G', 'R', 'X');
inline constexpr std::uint32_t kFourCCPlanarFloat = fourCC('F', 'L', 'T', 'p');

// The runtime's frame format types: 0 is interleaved (two fields in one frame), 1 progressive.
inline constexpr int kFrameFormatInterleaved = 0;
inline constexpr int kFrameFormatProgressive = 1;

// One video frame, received or to send. `data` belongs to whoever filled the record: the
// runtime until `freeVideo`, or the sender during `sendVideo`.
struct VideoFrame {
    int width = 0;
    int height = 0;
    std::uint32_t fourCC = 0;
    int frameRateNumerator = 0;
    int frameRateDenominator = 0;
    float pictureAspectRatio = 0;
    int frameFormat = kFrameFormatInterleaved;  // as the runtime zero-fills a captured frame
    std::int64_t timecode = 0;
    std::uint8_t* data = nullptr;
    int lineStride = 0;  // bytes
    const char* metadata = nullptr;
    std::int64_t timestamp = 0;
};

// One audio frame; planar 32-bit float when `fourCC` is 'FLTp', channel c at data + c × stride.
struct AudioFrame {
    int sampleRate = 0;
    int channelCount = 0;
    int sampleCount = 0;
    int channelStride = 0;  // bytes
    std::uint32_t fourCC = 0;
    std::uint8_t* data = nullptr;
};

}  // namespace qm::ndi
