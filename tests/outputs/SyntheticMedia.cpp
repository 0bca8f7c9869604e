/*
 * Produces recognisable video frames and a steady tone, plays both in real time from a background
 * thread, and provides a waiter that turns a completion callback into a blocking call.
 * SyntheticProgram builds its timeline from syntheticFrame and toneBlock.
 */
#include "SyntheticMedia.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>

namespace qm::test {

PixelBufferRef syntheticFrame(int width, int height, int index) {
    auto frame = PixelBuffer::create(width, height);
    // The casts wrap modulo 256, so long runs keep changing colour: index 40 gives 280, stored as
    // 24.
    frame->fill(static_cast<std::uint8_t>(index * 7), static_cast<std::uint8_t>(index * 3),
                static_cast<std::uint8_t>(255 - index * 5), 255);
    // A moving bar.
    const int x0 = (index * 8) % width;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = frame->row(y);
        // The bar is 16 pixels wide and clipped at the right edge: at width 64, index 7 starts at
        // 56 and paints 8 pixels.
        for (int x = x0; x < std::min(width, x0 + 16); ++x) row[x * 4 + 1] = 255;
    }
    return frame;
}

PcmBuffer toneBlock(std::int64_t firstSample, std::uint32_t frames) {
    PcmBuffer block(AudioFormat::common(), frames);
    block.setFrameLength(frames);
    for (int c = 0; c < 2; ++c) {
        float* samples = block.floatChannel(c);
        for (std::uint32_t i = 0; i < frames; ++i) {
            // Phase follows the absolute sample number, so consecutive blocks join without a jump.
            const double t = static_cast<double>(firstSample + i) / 48000.0;
            samples[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * t));
        }
    }
    return block;
}

SyntheticProgram::SyntheticProgram(int width, int height, int fps,
                                   std::function<void(const Frame&)> video,
                                   std::function<void(const AudioChunk&)> audio)
    : thread_([this, width, height, fps, video = std::move(video), audio = std::move(audio)] {
          constexpr double kStart = 50;
          const auto start = std::chrono::steady_clock::now();
          std::int64_t frames = 0, blocks = 0;
          while (!stop_) {
              const double now =
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
              // Audio catches up fully on each pass, video by one frame at most. Timestamps come
              // from the counters and not the clock, so late wake-ups don't disturb their spacing:
              // at 30 fps, frame 30 is stamped 51.0.
              while (static_cast<double>(blocks) * 1024 / 48000 <= now) {
                  audio(AudioChunk{std::make_shared<PcmBuffer>(toneBlock(blocks * 1024)),
                                   kStart + static_cast<double>(blocks) * 1024 / 48000.0});
                  ++blocks;
              }
              if (static_cast<double>(frames) / fps <= now) {
                  video(Frame{syntheticFrame(width, height, static_cast<int>(frames)),
                              kStart + static_cast<double>(frames) / fps});
                  ++frames;
              }
              std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
      }) {}

SyntheticProgram::~SyntheticProgram() {
    stop_ = true;
    // Once joined, no callback can run any more, so what the callbacks capture must live until
    // here.
    thread_.join();
}

struct StopWaiter::State {
    std::mutex lock;
    std::condition_variable changed;
    bool reported = false;
    std::optional<std::filesystem::path> url;
};

StopWaiter::StopWaiter() : state_(std::make_shared<State>()) {}

std::function<void(std::optional<std::filesystem::path>)> StopWaiter::completion() {
    // Holds its own reference to the state, so it may be called after the waiter is gone.
    return [state = state_](std::optional<std::filesystem::path> url) {
        std::lock_guard guard(state->lock);
        state->reported = true;
        state->url = std::move(url);
        state->changed.notify_all();
    };
}

std::optional<std::filesystem::path> StopWaiter::wait(double seconds) {
    std::unique_lock guard(state_->lock);
    // The predicate catches a completion that came before the wait. An empty result means a
    // timeout or a completion without a path; reported tells them apart.
    state_->changed.wait_for(guard, std::chrono::duration<double>(seconds),
                             [&] { return state_->reported; });
    return state_->url;
}

bool StopWaiter::reported() const {
    std::lock_guard guard(state_->lock);
    return state_->reported;
}

}  // namespace qm::test
