#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "../sources/ndi/RecordingNdiRuntime.h"
#include "app/ports/DiskSpace.h"
#include "app/ports/MixerPort.h"
#include "outputs/VirtualCameraFrameSink.h"
#include "platform/hotkeys/GlobalKeyGrabber.h"
#include "scene/BaseSource.h"
#include "sources/NDIManager.h"

namespace qm::test {

// A source that shows one red picture as soon as it starts.
class PictureSource final : public BaseSource {
  public:
    PictureSource(std::string id, std::string name, SourceKind kind = SourceKind::still)
        : BaseSource(std::move(id), std::move(name), kind) {}
    tl::expected<void, SourceError> start() override {
        setRunning(true);
        auto picture = PixelBuffer::create(64, 36);
        picture->fill(0, 0, 255, 255);
        publish({picture, 0});
        return {};
    }
    void stop() override { setRunning(false); }
};

// Records every frame the virtual camera is handed (frame-clock thread).
class RecordingVirtualCamera final : public VirtualCameraFrameSink {
  public:
    void send(const PixelBufferRef& frame, double) override {
        std::lock_guard guard(lock_);
        frames_.push_back(frame);
    }
    std::vector<PixelBufferRef> frames() {
        std::lock_guard guard(lock_);
        return frames_;
    }

  private:
    std::mutex lock_;
    std::vector<PixelBufferRef> frames_;
};

// A mixer port whose channel rows, output and sound playback the test sets.
class FakeMixerPort final : public MixerPort {
  public:
    struct Played {
        std::filesystem::path file;
        float gain;
        double fadeIn, fadeOut;
    };

    void applyAudioFollowsVideo(const std::set<std::string>&) override {}
    bool programMuted() const override { return false; }
    void setProgramMuted(bool) override {}
    void applyMaster() override {}

    std::vector<std::string> removableChannelIDs() const override { return removable; }
    std::optional<std::string> programOutputUID() const override { return outputUID; }
    bool sfxPlaying() const override { return playing; }
    void playSoundEffect(const std::filesystem::path& file, float gain, double fadeIn,
                         double fadeOut) override {
        played.push_back({file, gain, fadeIn, fadeOut});
        playing = true;
        if (onSfxPlayingChanged) onSfxPlayingChanged(true);
    }
    bool anyMonitorOutput() const override { return monitorOutput; }

    void setRemovable(std::vector<std::string> ids) {
        removable = std::move(ids);
        if (onChannelsChanged) onChannelsChanged();
    }
    void setOutput(std::optional<std::string> uid) {
        outputUID = std::move(uid);
        if (onProgramOutputChanged) onProgramOutputChanged();
    }
    void finishSound() {
        playing = false;
        if (onSfxPlayingChanged) onSfxPlayingChanged(false);
    }

    std::vector<std::string> removable;
    std::optional<std::string> outputUID;
    bool playing = false;
    bool monitorOutput = false;
    std::vector<Played> played;
};

// Grants every combination and remembers the press handler.
class FakeKeyGrabber final : public GlobalKeyGrabber {
  public:
    bool grab(KeyCombination combination) override {
        grabbed.push_back(combination);
        return true;
    }
    void ungrab(KeyCombination) override {}
    void setPressHandler(std::function<void(KeyCombination)> handler) override {
        press = std::move(handler);
    }
    std::vector<KeyCombination> grabbed;
    std::function<void(KeyCombination)> press;
};

class FakeDiskSpace final : public DiskSpace {
  public:
    std::optional<VolumeCapacity> homeVolume() override {
        ++queries;
        return capacity;
    }
    std::optional<VolumeCapacity> capacity = VolumeCapacity{50, 100};
    int queries = 0;
};

// The in-process NDI network with a count of source-list reads; sources appear as they are
// published by name, in that order.
struct TestNdiNetwork {
    TestNdiNetwork() : runtime(std::make_shared<RecordingNdiRuntime>()), manager(runtime) {}
    ~TestNdiNetwork() {
        for (auto sender : senders) runtime->destroySender(sender);
    }
    void publish(const std::string& name) {
        ndi::SenderSettings settings;
        settings.name = name;
        senders.push_back(runtime->createSender(settings));
    }
    std::shared_ptr<RecordingNdiRuntime> runtime;
    NDIManager manager;
    std::vector<ndi::SenderInstance> senders;
};

}  // namespace qm::test
