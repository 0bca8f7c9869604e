#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/AIEndpoints.h"
#include "audio/AudioMixerEngine.h"
#include "control/remote/RemoteServer.h"
#include "outputs/StreamingEngine.h"
#include "outputs/SystemExtensionManager.h"
#include "outputs/TwitchAccount.h"
#include "render/FrameClock.h"

namespace qm {

class DiskSpace;
class GlobalKeyGrabber;
class GpuContext;
class HostClock;
class Keychain;
class LegacySecretStore;
class MainQueue;
class MiniModePort;
class MixerPort;
class NDIManager;
class NetworkInterfaces;
class PointerMonitor;
class PresenterBarPort;
class PresenterOverlayPort;
class ScreenCaptureBackend;
class Settings;
class SleepWakeMonitor;
class VideoCaptureBackend;
class VirtualCameraBackend;
class VirtualCameraFrameSink;
class WallClock;

// What the desktop's file-open dialog is asked for: files of one content kind ("audio" takes every
// audio type, "application/json" that one type), one or several, starting in a folder when one is
// given.
struct OpenPanelRequest {
    std::string contentKind;
    bool multipleSelection = false;
    std::optional<std::filesystem::path> startFolder;
};
// Runs the dialog modally on the main thread; the chosen files in its order, none when cancelled.
using OpenPanel = std::function<std::vector<std::filesystem::path>(const OpenPanelRequest&)>;
// Shows a modal alert with its default button only; both texts are plain text.
using ShowAlert = std::function<void(const std::string& title, const std::string& informativeText)>;

// The services outside the model that it is not to make itself: what a test replaces.
// Absent ports are services not built yet; the model skips what would reach them.
struct AppPorts {
    std::shared_ptr<VirtualCameraFrameSink> virtualCamera;
    // Where the camera extension manager installs and finds the virtual camera.
    std::shared_ptr<VirtualCameraBackend> virtualCameraBackend;
    // The administrator prompt and module loader the extension manager runs.
    ExtensionPrograms extensionPrograms;
    NDIManager* ndi = nullptr;  // NDI unavailable when absent
    std::shared_ptr<SleepWakeMonitor> sleepWake;
    std::shared_ptr<DiskSpace> diskSpace;  // the home volume when absent
    // Whether a camera's device node opens for reading and writing; `access` when absent.
    std::function<bool(const std::string& node)> deviceNodeOpens;
    // The mixer's channel rows, sounds and monitor buses; over the audio engine when absent.
    std::function<std::shared_ptr<MixerPort>(AudioMixerEngine&)> makeMixerPort;
    // Where the Twitch account signs in and calls Helix, and how it opens the browser.
    TwitchEndpoints twitchEndpoints;
    TwitchAccount::BrowserOpener openBrowser;
    // Where the AI services are reached, like the Twitch endpoints.
    AIEndpoints aiEndpoints;
    // Where earlier versions kept the secrets moved into the keychain at start; nothing to move
    // when absent.
    std::shared_ptr<LegacySecretStore> legacySecrets;
    // Shows a finished recording in the desktop's file manager.
    std::function<void(const std::filesystem::path&)> revealInFileManager;
    // Where the operator picks files to import.
    OpenPanel openPanel;
    // Where the outcome of an import is shown to the operator.
    ShowAlert showAlert;

    // The control surfaces' windows and what they watch, supplied by the shell.
    std::shared_ptr<PresenterBarPort> presenterBar;
    std::shared_ptr<PresenterOverlayPort> presenterOverlay;
    std::shared_ptr<MiniModePort> miniMode;
    std::shared_ptr<PointerMonitor> pointer;
    // The interfaces the remote control's address comes from; the machine's when absent.
    std::shared_ptr<NetworkInterfaces> networkInterfaces;
    // The listen address is the one the remote's URL shows; tests pick free ports.
    RemoteServerOptions remoteServer;
};

// Everything the model is built on. The referenced objects outlive the model.
struct AppEnvironment {
    const HostClock& hostClock;
    MainQueue& mainQueue;
    const WallClock& wallClock;
    Settings& settings;
    GpuContext& gpu;
    std::unique_ptr<FrameClock> frameClock;
    AudioSystem& audioSystem;
    std::unique_ptr<MixClock> mixClock;
    AudioMixerEngine::Options mixerOptions;
    VideoCaptureBackend& cameras;
    ScreenCaptureBackend& screens;
    Keychain& keychain;
    GlobalKeyGrabber& keyGrabber;
    StreamingEngine::TransportFactory makeTransport;
    AppPorts ports;
};

}  // namespace qm
