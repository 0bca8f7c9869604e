#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tl/expected.hpp>

#include "base/PcmBuffer.h"
#include "base/PixelBuffer.h"
#include "base/SerialQueue.h"
#include "outputs/MovieVideoSettings.h"
#include "outputs/RecorderError.h"
#include "platform/codec/BgraFrameConverter.h"
#include "platform/codec/CodecThreadPolicy.h"
#include "platform/codec/FfmpegHandles.h"
#include "platform/codec/MovieMuxer.h"
#include "platform/codec/PlanarAudioFrames.h"

namespace qm {

// Encodes BGRA frames (and, optionally, program audio to AAC) into a fragmented QuickTime movie
// on its own worker queues (one converts pictures, one encodes and writes), so that callers on
// real-time threads never wait. Frames arrive with presentation times in 1/600 s, audio with its
// first sample's position in 1/48000 s, both counted from the start of the file. Frames of another
// size than the movie's are scaled.
//
// Thread-safe: append and finish may be called from any thread; all encoding and file work
// runs on the queue. The owner keeps the writer alive until `isFinished`.
class MovieFileWriter {
  public:
    static constexpr int videoTimeScale = 600;
    static constexpr int audioSampleRate = 48000;

    struct Settings {
        MovieVideoSettings video;
        bool audio = false;
        // Frames waiting for the encoder beyond this many are dropped (the input is not ready).
        int maxPendingFrames = 8;
        std::string queueLabel = "Quillmarrow.MovieWriter";
    };

    // Opens the encoders and the file and writes the movie header.
    static tl::expected<std::unique_ptr<MovieFileWriter>, RecorderError> create(
        const std::filesystem::path& path, Settings settings);
    ~MovieFileWriter();
    MovieFileWriter(const MovieFileWriter&) = delete;
    MovieFileWriter& operator=(const MovieFileWriter&) = delete;

    // False when the frame is dropped because the encoder is behind or the writer is finishing.
    bool appendVideo(PixelBufferRef frame, std::int64_t presentationTime);
    // Takes 48 kHz planar float blocks of the writer's channel count; others are dropped.
    void appendAudio(std::shared_ptr<const PcmBuffer> block, std::int64_t firstSample);
    // Drains the encoders and closes the file, then calls `done` on the writer's queue with
    // whether the whole file was written. Later appends are dropped. `isFinished` turns true
    // once `done` has returned.
    void finish(std::function<void(bool)> done);

    bool isFinished() const { return finished_.load(std::memory_order_acquire); }
    bool hasAudio() const { return audioEncoder_ != nullptr; }
    int width() const { return settings_.video.width; }
    int height() const { return settings_.video.height; }
    const std::filesystem::path& path() const { return muxer_->path(); }

  private:
    MovieFileWriter(Settings settings, std::unique_ptr<ffmpeg::MovieMuxer> muxer,
                    ffmpeg::CodecContextPtr videoEncoder, int videoStream,
                    ffmpeg::CodecContextPtr audioEncoder, int audioStream,
                    std::unique_ptr<CodecThreadPolicy::Lease> lease);

    ffmpeg::FramePtr convert(const PixelBuffer& frame);  // on convertQueue_
    void encodeVideo(ffmpeg::FramePtr frame, std::int64_t presentationTime);
    // Runs `work` on queue_ once every frame appended so far has been handed to the encoder.
    void afterQueuedFrames(std::function<void()> work);
    void encodeAudio(const PcmBuffer& block, std::int64_t firstSample);
    void drain(AVCodecContext& encoder, int stream);
    void send(AVCodecContext& encoder, int stream, const AVFrame* frame);
    bool finishFile();

    // All of the following are used on queue_ only, except converter_ (convertQueue_ only).
    Settings settings_;
    std::unique_ptr<CodecThreadPolicy::Lease> lease_;  // counts the video encoder as running
    std::unique_ptr<ffmpeg::MovieMuxer> muxer_;
    ffmpeg::CodecContextPtr videoEncoder_;
    int videoStream_;
    ffmpeg::CodecContextPtr audioEncoder_;
    int audioStream_;
    ffmpeg::BgraFrameConverter converter_;
    std::unique_ptr<ffmpeg::PlanarAudioFrames> audioFrames_;
    ffmpeg::PacketPtr packet_;
    std::int64_t lastVideoTime_ = -1;
    bool failed_ = false;

    std::atomic<int> pendingFrames_{0};
    std::atomic<bool> finishing_{false};
    std::atomic<bool> finished_{false};
    // Last: destroyed first, so queued work still sees every member. Conversions hand their
    // frames on to queue_, so convertQueue_ goes first.
    SerialQueue queue_;
    SerialQueue convertQueue_;
};

}  // namespace qm
