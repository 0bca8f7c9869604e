#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "outputs/StreamTransport.h"

namespace qm::test {

// A transport whose connect results are scripted and whose calls are recorded. Shared state
// lives in `Script` so a test keeps it after handing the transport to a session.
struct FakeTransportScript {
    std::mutex lock;
    std::deque<tl::expected<void, StreamFailure>> results;  // next connect results; empty: success
    std::vector<std::pair<std::string, std::string>> connects;  // (url, stream name)
    std::vector<StreamVideoSettings> videoSettings;
    std::vector<StreamAudioSettings> audioSettings;
    int closes = 0;
    std::atomic<bool> connected{false};
    std::atomic<bool> interrupted{false};
    std::atomic<int> videoAppends{0};
    std::atomic<int> audioAppends{0};
    std::atomic<float> lastAudioSample{0};  // the right channel's last sample
    std::atomic<std::int64_t> bytes{0};
    std::atomic<std::int64_t> fps{0};
    // While closed, appends wait (a slow network), so the feeds fill up.
    std::mutex gateLock;
    std::condition_variable gateChanged;
    bool gateOpen = true;

    void failNext(StreamFailure failure, int times = 1) {
        std::lock_guard guard(lock);
        for (int i = 0; i < times; ++i) results.push_back(tl::unexpected(failure));
    }
    // A failure of no particular kind.
    void failNext(std::string description, int times = 1) {
        failNext(StreamFailure{StreamFailure::Kind::other, std::move(description)}, times);
    }
    std::size_t connectCount() {
        std::lock_guard guard(lock);
        return connects.size();
    }
    void setGate(bool open) {
        {
            std::lock_guard guard(gateLock);
            gateOpen = open;
        }
        gateChanged.notify_all();
    }
};

// Waits (boundedly) for another thread, e.g. a session's pump, to make `done` true.
inline bool eventually(const std::function<bool()>& done, double seconds = 5) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class FakeStreamTransport final : public StreamTransport {
  public:
    explicit FakeStreamTransport(std::shared_ptr<FakeTransportScript> script)
        : script_(std::move(script)) {}

    tl::expected<void, std::string> setVideoSettings(const StreamVideoSettings& s) override {
        std::lock_guard guard(script_->lock);
        script_->videoSettings.push_back(s);
        return {};
    }
    tl::expected<void, std::string> setAudioSettings(const StreamAudioSettings& s) override {
        std::lock_guard guard(script_->lock);
        script_->audioSettings.push_back(s);
        return {};
    }
    tl::expected<void, StreamFailure> connectAndPublish(const std::string& url,
                                                        const std::string& name) override {
        std::lock_guard guard(script_->lock);
        script_->connects.emplace_back(url, name);
        tl::expected<void, StreamFailure> result;
        if (!script_->results.empty()) {
            result = script_->results.front();
            script_->results.pop_front();
        }
        script_->connected = result.has_value();
        return result;
    }
    bool isConnected() const override { return script_->connected; }
    // Counted on entry, so a test sees the pump blocked in an append.
    void appendVideo(const Frame&) override {
        ++script_->videoAppends;
        waitForGate();
    }
    void appendAudio(const AudioChunk& chunk) override {
        const auto* right = chunk.buffer->floatChannel(1);
        if (right && chunk.buffer->frameLength() > 0) {
            script_->lastAudioSample = right[chunk.buffer->frameLength() - 1];
        }
        ++script_->audioAppends;
        waitForGate();
    }
    std::int64_t byteCount() const override { return script_->bytes; }
    std::int64_t currentFPS() const override { return script_->fps; }
    std::int64_t droppedVideoFrames() const override { return 0; }
    void close() override {
        std::lock_guard guard(script_->lock);
        ++script_->closes;
        script_->connected = false;
    }
    void interrupt() override {
        script_->interrupted = true;
        script_->setGate(true);
    }

  private:
    void waitForGate() {
        std::unique_lock guard(script_->gateLock);
        script_->gateChanged.wait(guard, [&] { return script_->gateOpen; });
    }
    std::shared_ptr<FakeTransportScript> script_;
};

}  // namespace qm::test
