#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tl/expected.hpp>

#include "platform/codec/FfmpegHandles.h"

namespace qm::ffmpeg {

// Decodes the best video stream of a movie file and converts its pictures to BGRA with a
// threaded swscale. Audio streams are never opened. Times are seconds from the stream's start.
// Not thread-safe: one owner thread (a player's decode thread).
class MovieDecoder {
  public:
    // A decoded picture, still in the stream's pixel format.
    struct Picture {
        double time = 0;  // NaN when the stream does not say and nothing before it places it
        FramePtr frame;
    };

    // The error is FFmpeg's text.
    static tl::expected<std::unique_ptr<MovieDecoder>, std::string> open(const std::string& path);
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    // The stream's length in seconds; NaN when the file does not say.
    double duration() const { return duration_; }
    // The time one picture is shown, from the stream's frame rate (1/30 s when it has none).
    double frameDuration() const { return frameDuration_; }
    // The clockwise turn, 0, 90, 180 or 270 degrees, that shows the pictures upright, from the
    // stream's display matrix (0 without one).
    int rotationDegrees() const { return rotationDegrees_; }

    // Moves to the key frame at or before `seconds`; the next pictures decode from there.
    tl::expected<void, std::string> seekBefore(double seconds);
    // Moves to the first picture of the stream.
    tl::expected<void, std::string> seekToStart();
    // The next picture, or nullopt at the end of the stream.
    tl::expected<std::optional<Picture>, std::string> decodeNext();
    // Writes `picture` as BGRA into `bgra`, which holds the picture's width × height.
    tl::expected<void, std::string> convert(const Picture& picture, std::uint8_t* bgra,
                                            std::size_t bytesPerRow);
    // The same, scaled to `width` × `height` on the way.
    tl::expected<void, std::string> convert(const Picture& picture, std::uint8_t* bgra,
                                            std::size_t bytesPerRow, int width, int height);

  private:
    MovieDecoder(InputContextPtr input, int streamIndex, CodecContextPtr codec);
    double secondsOf(std::int64_t timestamp) const;
    // Forgets the pictures of before a seek, whose result is given.
    tl::expected<void, std::string> decodeAfterSeek(int seekResult);

    InputContextPtr input_;
    int streamIndex_;
    CodecContextPtr codec_;
    PacketPtr packet_;
    SwsPtr scaler_;
    int scalerWidth_ = 0, scalerHeight_ = 0, scalerFormat_ = -1;
    int scalerTargetWidth_ = 0, scalerTargetHeight_ = 0;
    int rotationDegrees_ = 0;
    double duration_ = 0;
    double frameDuration_ = 1.0 / 30;
    std::int64_t startTime_ = 0;
    bool flushed_ = false;  // the demuxer ran dry and the decoder was told so
    double lastTime_ = std::numeric_limits<double>::quiet_NaN();  // of the last picture decoded
};

}  // namespace qm::ffmpeg
