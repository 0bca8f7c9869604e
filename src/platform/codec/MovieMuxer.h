#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <tl/expected.hpp>

#include "platform/codec/FfmpegHandles.h"
#include "platform/codec/OutputContext.h"

namespace qm::ffmpeg {

// Writes encoded video and audio packets into one QuickTime movie file. A fragmented movie
// writes a fragment at least every `fragmentSeconds`, so after a crash or power loss the file is
// readable up to its last complete fragment. Not thread-safe: one owner thread.
class MovieMuxer {
  public:
    struct Options {
        bool fragmented = false;
        double fragmentSeconds = 2;
        int videoTimeScale = 600;  // the movie's video track time scale
    };

    static tl::expected<std::unique_ptr<MovieMuxer>, std::string> create(
        const std::filesystem::path& path, Options options);

    // A stream for the packets of an open encoder, or stream-copied packets described by
    // `parameters`; returns the stream index. Only before `start`.
    tl::expected<int, std::string> addStream(const AVCodecContext& encoder);
    tl::expected<int, std::string> addStream(const AVCodecParameters& parameters,
                                             AVRational timeBase);

    tl::expected<void, std::string> start();
    // Rescales the packet from `timeBase` to its stream's and writes it interleaved. Takes the
    // packet's data; the packet is empty afterwards.
    tl::expected<void, std::string> write(AVPacket& packet, int stream, AVRational timeBase);
    // Writes the movie's trailer and closes the file.
    tl::expected<void, std::string> finish();

    const std::filesystem::path& path() const { return path_; }

  private:
    MovieMuxer(std::filesystem::path path, Options options, OutputContextPtr context);

    std::filesystem::path path_;
    Options options_;
    OutputContextPtr context_;
    bool started_ = false;
};

}  // namespace qm::ffmpeg
