/*
 * Stands in for hardware, windows and system services with plain in-memory objects. A test sets
 * what a fake reports, runs the app code, then reads what the fake recorded or fires the stored
 * callback itself. Where a fake announces a change, it updates its own state first, so a callback
 * that queries it sees the new value. Callbacks run directly inside the call that triggers them.
 * RecordingVirtualCamera guards its data with a lock because its frames arrive on another thread;
 * the other fakes' own fields have none.
 */
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "../sources/ndi/RecordingNdiRuntime.h"
#include "app/ports/DiskSpace.h"
#include "app/ports/MixerPort.h"
#include "app/ports/PresenterPanels.h"
#include "control/remote/RemoteHost.h"
#include "outputs/VirtualCameraFrameSink.h"
#include "platform/capture/PointerMonitor.h"
#include "platform/hotkeys/GlobalKeyGrabber.h"
#include "scene/BaseSource.h"
#include "sources/NDIManager.h"

namespace qm::test {

// A source that shows one red picture as soon as it starts.
class PictureSource final : public BaseSource {
  public:
    PictureSource(std::string id, std::string name, SourceKind kind = SourceKind::still)
        : BaseSource(std::move(id), std::move(name), kind) {}
    // Marks the source as running before it publishes, and always reports success. The fill bytes
    // run blue, green, red, alpha, so 0, 0, 255, 255 is opaque red.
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
        // Stores the reference, not a copy of the pixels, so a test can check which buffer was
        // sent as well as what it shows.
        frames_.push_back(frame);
    }
    // Returns a copy of the list made under the lock, so a test can walk through it while more
    // frames arrive.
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
    bool programMuted() const override { return muted; }
    void setProgramMuted(bool m) override { muted = m; }
    void applyMaster() override {}

    std::vector<std::string> removableChannelIDs() const override { return removable; }
    std::optional<std::string> programOutputUID() const override { return outputUID; }
    bool sfxPlaying() const override { return playing; }
    // The playing flag is set before the callback, so a listener that asks sfxPlaying() gets true.
    // Starting a second sound over the first records another entry and notifies again.
    void playSoundEffect(const std::filesystem::path& file, float gain, double fadeIn,
                         double fadeOut) override {
        played.push_back({file, gain, fadeIn, fadeOut});
        playing = true;
        if (onSfxPlayingChanged) onSfxPlayingChanged(true);
    }
    // Each call is counted, but listeners hear of it only when a sound was playing. One play
    // followed by two stops gives stops == 2 and a single "false" notification.
    void stopSoundEffect() override {
        ++stops;
        if (playing) finishSound();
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
    // Lets a test end a sound as if it had run out; stopSoundEffect uses it too. Called directly
    // with nothing playing, it still notifies.
    void finishSound() {
        playing = false;
        if (onSfxPlayingChanged) onSfxPlayingChanged(false);
    }

    std::vector<std::string> removable;
    std::optional<std::string> outputUID;
    bool playing = false;
    bool monitorOutput = false;
    bool muted = false;
    std::vector<Played> played;
    int stops = 0;
};

// Grants every combination but the refused ones and remembers the press handler.
class FakeKeyGrabber final : public GlobalKeyGrabber {
  public:
    // A refused combination returns false and is not recorded, so `grabbed` lists successful grabs
    // in order, including repeats.
    bool grab(KeyCombination combination) override {
        if (refused.count(combination)) return false;
        grabbed.push_back(combination);
        return true;
    }
    // `grabbed` is left alone, which makes it a history of grabs and not the set held at the
    // moment.
    void ungrab(KeyCombination) override {}
    // Looks only at `refused`: a combination that was grabbed through this object is still
    // reported as available.
    KeyAvailability availability(KeyCombination combination) override {
        return refused.count(combination) ? KeyAvailability::taken : KeyAvailability::available;
    }
    void setPressHandler(std::function<void(KeyCombination)> handler) override {
        press = std::move(handler);
    }
    std::vector<KeyCombination> grabbed;
    std::set<KeyCombination> refused;
    std::function<void(KeyCombination)> press;
};

// Counts the queries, so a test can tell how often the volume was read. Setting `capacity` to
// nullopt makes the query return no value.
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
    // The body of a destructor runs before the members are destroyed, so the runtime is still
    // there to take the senders back.
    ~TestNdiNetwork() {
        for (auto sender : senders) runtime->destroySender(sender);
    }
    void publish(const std::string& name) {
        ndi::SenderSettings settings;
        settings.name = name;
        senders.push_back(runtime->createSender(settings));
    }
    // Must stay declared before `manager`: members are built in declaration order, and the manager
    // is constructed from this pointer.
    std::shared_ptr<RecordingNdiRuntime> runtime;
    NDIManager manager;
    std::vector<ndi::SenderInstance> senders;
};

// The presenter's windows as the shell would supply them; window ids appear at the first show.
class FakePresenterBar final : public PresenterBarPort {
  public:
    void show() override {
        ++shows;
        visible = true;
    }
    void hide() override { visible = false; }
    bool isVisible() const override { return visible; }
    // Depends on whether the bar was ever shown, not on whether it is visible: 0 before the first
    // show, then 101 even after hide().
    std::uint32_t windowID() const override { return shows > 0 ? 101 : 0; }
    // The operator's close button.
    void close() {
        // Visibility is cleared before onClosed runs. hide() does not call onClosed, so the
        // callback marks a close by the operator.
        visible = false;
        if (onClosed) onClosed();
    }
    bool visible = false;
    int shows = 0;
};

// Remembers the display from the latest show() and ignores the engine. hide() clears visibility
// alone; the display and the window id of 202 remain.
class FakePresenterOverlay final : public PresenterOverlayPort {
  public:
    void show(std::uint32_t displayID, const std::shared_ptr<PresenterEngine>&) override {
        display = displayID;
        visible = true;
        everShown = true;
    }
    void hide() override { visible = false; }
    void setInteractive(bool on) override { interactive = on; }
    std::uint32_t windowID() const override { return everShown ? 202 : 0; }
    std::optional<std::uint32_t> display;
    bool visible = false;
    bool interactive = false;
    bool everShown = false;
};

class FakeMiniMode final : public MiniModePort {
  public:
    void enter() override { active = true; }
    void exit() override { active = false; }
    bool isActive() const override { return active; }
    bool active = false;
};

class FakePointer final : public PointerMonitor {
  public:
    void start(std::function<void()> onMoved) override { moved = std::move(onMoved); }
    std::optional<Point> pointerPosition() const override { return position; }
    // A display that the test has not entered in `frames` yields nullopt, which lets a test act
    // out an unknown or unplugged screen.
    std::optional<Rect> displayFrame(std::uint32_t displayID) const override {
        const auto found = frames.find(displayID);
        if (found == frames.end()) return std::nullopt;
        return found->second;
    }
    // Stores the position before the callback, so a listener reading pointerPosition() gets the
    // new point. Before start() has been called, only the position changes.
    void moveTo(Point p) {
        position = p;
        if (moved) moved();
    }
    std::function<void()> moved;
    std::optional<Point> position;
    std::map<std::uint32_t, Rect> frames;
};

// Starts with no interfaces and no default route. The two are set independently, so a test can
// name a default route that is not in the list.
class FakeNetworkInterfaces final : public NetworkInterfaces {
  public:
    std::vector<NetworkInterfaceInfo> list() const override { return interfaces; }
    std::optional<std::string> defaultRouteInterface() const override { return defaultRoute; }
    std::vector<NetworkInterfaceInfo> interfaces;
    std::optional<std::string> defaultRoute;
};

}  // namespace qm::test
