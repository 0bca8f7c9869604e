#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qm::test {

// What ffprobe reads back from a media file.
struct ProbedStream {
    std::string codecType;  // "video" or "audio"
    std::string codecName;  // "hevc", "prores", "h264", "aac", "pcm_s24le"
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    double duration = 0;
    long long durationTs = 0;  // in the stream's time base
    int frameCount = 0;        // decoded frames, only when asked for
};

struct ProbedMovie {
    bool readable = false;
    std::string formatName;
    double duration = 0;
    std::vector<ProbedStream> streams;
    const ProbedStream* stream(const std::string& type) const;
};

// Runs ffprobe on the file; `countFrames` decodes every frame to count them.
ProbedMovie probeMovie(const std::filesystem::path& file, bool countFrames = false);

// The presentation times (seconds) of one stream's packets, in order.
std::vector<double> packetTimes(const std::filesystem::path& file, const std::string& stream);

}  // namespace qm::test
