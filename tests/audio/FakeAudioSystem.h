/*
 * Stands in for the platform's audio system so that tests can run without a sound server or
 * devices. FakeAudioSystem hands out streams and keeps raw pointers to them, while the caller owns
 * the streams; a test uses those pointers to pull playback, deliver captured audio or trigger
 * failures. Nothing here runs on its own: no threads, no timers, and callbacks run inside the
 * test's own call. The device lists are plain fields, and editing them sends no change notice
 * until the test calls notify.
 */
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/audio/AudioSystem.h"

namespace qm::test {

// Device lists that the test edits, and playback streams that the test pulls by hand.
class FakeDeviceBackend final : public AudioDeviceBackend {
  public:
    std::vector<AudioOutputDevice> outputs;
    std::vector<AudioInputSource> inputs;
    std::vector<PlayingStream> streams;
    bool unreachable = false;  // the sound server is gone: every query fails

    tl::expected<std::vector<AudioOutputDevice>, PulseError> outputDevices() override {
        // Counted before the reachability check, so failed scans count too.
        ++scans;
        if (unreachable) return tl::unexpected(PulseError{PulseError::Code::connectionFailed, {}});
        return outputs;
    }
    int scans = 0;
    // The first output unless the test or `setDefaultOutput` chose one.
    std::optional<std::string> defaultOutput;
    // With no choice made and no outputs the result is an empty uid, not an error. A chosen uid is
    // returned even if it is no longer in outputs.
    tl::expected<std::string, PulseError> defaultOutputUid() override {
        if (defaultOutput) return *defaultOutput;
        return outputs.empty() ? std::string() : outputs.front().uid;
    }
    // Stores the uid without looking it up in outputs, and sends no change notice. A refusal
    // leaves the previous default in place.
    tl::expected<void, PulseError> setDefaultOutput(const std::string& uid) override {
        if (refuseDefaultOutput)
            return tl::unexpected(PulseError{PulseError::Code::operationFailed, "refused"});
        defaultOutput = uid;
        return {};
    }
    bool refuseDefaultOutput = false;
    // The first input unless the test chose one.
    std::optional<std::string> defaultInput;
    tl::expected<std::string, PulseError> defaultInputUid() override {
        if (unreachable) return tl::unexpected(PulseError{PulseError::Code::connectionFailed, {}});
        if (defaultInput) return *defaultInput;
        return inputs.empty() ? std::string() : inputs.front().uid;
    }
    tl::expected<std::vector<AudioInputSource>, PulseError> inputSources() override {
        return inputs;
    }
    tl::expected<std::vector<PlayingStream>, PulseError> playingStreams() override {
        return streams;
    }
    // Modules are only listed: loading one adds no device.
    std::vector<SoundServerModule> loaded;
    tl::expected<std::vector<SoundServerModule>, PulseError> modules() override { return loaded; }
    std::optional<std::string> refuseLoad;  // the server's error text
    // Indexes start at 1 and are not reused after an unload. A refused load neither uses up an
    // index nor adds to the list.
    tl::expected<std::uint32_t, PulseError> loadModule(const std::string& name,
                                                       const std::string& argument) override {
        if (refuseLoad)
            return tl::unexpected(PulseError{PulseError::Code::operationFailed, *refuseLoad});
        const std::uint32_t index = nextModule_++;
        loaded.push_back({index, name, argument});
        return index;
    }
    // An unknown index removes nothing and still reports success.
    tl::expected<void, PulseError> unloadModule(std::uint32_t index) override {
        std::erase_if(loaded, [&](const SoundServerModule& m) { return m.index == index; });
        return {};
    }
    // Lets a test raise the base class's change notice, usually after editing the lists above.
    void notify(Change change) { notifyChange(change); }

  private:
    std::uint32_t nextModule_ = 1;
};

class FakePlaybackStream final : public AudioPlaybackStream {
  public:
    // Keeps a reference to the backend, which must therefore outlive the stream.
    explicit FakePlaybackStream(FakeDeviceBackend& devices) : devices_(devices) {}
    // Looks the uid up in the device list as it is at this moment, so a test can remove a device
    // and see the next start fail. A failed start leaves any earlier uid and callback as they
    // were.
    tl::expected<void, PulseError> start(const std::string& uid, RenderCallback render) override {
        const bool present = std::any_of(devices_.outputs.begin(), devices_.outputs.end(),
                                         [&](const AudioOutputDevice& d) { return d.uid == uid; });
        if (!present) return tl::unexpected(PulseError{PulseError::Code::noSuchDevice, uid});
        uid_ = uid;
        render_ = std::move(render);
        return {};
    }
    // Clears only the callback; the uid and the failure handler survive for a later start.
    void stop() override { render_ = nullptr; }
    void setFailureHandler(std::function<void()> handler) override {
        failure_ = std::move(handler);
    }

    bool isPlaying() const { return static_cast<bool>(render_); }
    const std::string& uid() const { return uid_; }
    // Pulls `frames` interleaved stereo frames as the device would.
    std::vector<float> pull(std::uint32_t frames) {
        // Prefilled with -1 so that samples the callback did not write, or a pull on a stopped
        // stream, can be told apart from silence, which is 0.
        std::vector<float> out(2 * frames, -1.0f);
        if (render_) render_(out.data(), frames);
        return out;
    }
    void fail() {
        // Cleared before the handler runs, so the handler sees a stopped stream and may call start
        // again without that new callback being wiped afterwards.
        render_ = nullptr;
        if (failure_) failure_();
    }

  private:
    FakeDeviceBackend& devices_;
    std::string uid_;
    RenderCallback render_;
    std::function<void()> failure_;
};

// A capture stream whose audio the test delivers by hand.
class FakeCaptureStream final : public AudioCaptureStream {
  public:
    // Accepts any target and always succeeds; the target is kept for the test to inspect.
    tl::expected<void, PulseError> start(const CaptureTarget& target,
                                         CaptureCallback deliver) override {
        target_ = target;
        deliver_ = std::move(deliver);
        return {};
    }
    void stop() override { deliver_ = nullptr; }
    bool isRunning() const override { return static_cast<bool>(deliver_); }
    double fragmentSeconds() const override { return grantedFragmentSeconds; }
    void setFailureHandler(std::function<void()> handler) override {
        failure_ = std::move(handler);
    }

    // What the server grants the next start.
    double grantedFragmentSeconds = 0.01;
    const CaptureTarget& target() const { return target_; }
    // Delivers interleaved float32 frames as the server would.
    void deliver(const std::vector<float>& interleaved, double rate = 48000, int channels = 2) {
        if (deliver_) {
            // The size is passed in bytes: 480 stereo frames are 960 floats, or 3840 bytes. The
            // last argument is 0 on every call. After stop or fail nothing is delivered.
            deliver_(rate, channels, interleaved.data(), interleaved.size() * sizeof(float), 0);
        }
    }
    void fail() {
        // As with playback, the stream is already stopped when the handler runs, so a restart from
        // inside it holds.
        deliver_ = nullptr;
        if (failure_) failure_();
    }

  private:
    CaptureTarget target_;
    CaptureCallback deliver_;
    std::function<void()> failure_;
};

class FakeAudioSystem final : public AudioSystem {
  public:
    FakeDeviceBackend backend;
    // Does not own the stream: it dangles once the owner destroys it, as do the entries of the
    // lists, which are never pruned.
    FakePlaybackStream* playback = nullptr;      // the last one the engine made
    std::vector<FakePlaybackStream*> playbacks;  // all of them, in order

    AudioDeviceBackend& devices() override { return backend; }
    std::unique_ptr<AudioPlaybackStream> makePlaybackStream() override {
        auto stream = std::make_unique<FakePlaybackStream>(backend);
        playback = stream.get();
        playbacks.push_back(stream.get());
        return stream;
    }
    std::vector<FakeCaptureStream*> captures;  // every one the engine made, in order
    double captureFragmentSeconds = 0.01;      // what the server grants the streams made next
    std::unique_ptr<AudioCaptureStream> makeCaptureStream() override {
        auto stream = std::make_unique<FakeCaptureStream>();
        // Copied when the stream is made, so later changes to captureFragmentSeconds reach only
        // streams made afterwards.
        stream->grantedFragmentSeconds = captureFragmentSeconds;
        captures.push_back(stream.get());
        return stream;
    }
};

}  // namespace qm::test
