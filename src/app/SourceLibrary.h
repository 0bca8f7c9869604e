#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

#include "app/OverlayStarters.h"
#include "base/Lifetime.h"
#include "base/PixelBuffer.h"
#include "base/SequencePool.h"
#include "base/SerialQueue.h"
#include "outputs/TrimmedMovieExport.h"
#include "platform/capture/VideoCaptureBackend.h"
#include "scene/SavedSource.h"
#include "sources/CaptureQuality.h"
#include "sources/ScreenCaptureTarget.h"

namespace qm {

class BaseSource;
class BrowserPageHost;
class CompositorEngine;
class FireGraphicStore;
class GpuContext;
class HostClock;
class Keychain;
class LayoutStore;
class LoopingVideoSource;
class MainQueue;
class OverlayStore;
class ScreenCaptureBackend;
class ScreenCaptureSource;
class ShapeSource;
class SourcesStore;
class SwitcherEngine;
class Text3DSource;
class TextSource;
class TransitionStore;
class WallClock;
class WebBrowserSource;
struct OverlayItem;
struct ShapeConfig;
struct Text3DConfig;
struct TextConfig;
enum class ShapeType;

// The show's sources: how each enters it (added by the operator or rebuilt from its saved
// record), starts once, parks off air and wakes on air, restarts and leaves, and the names the
// pickers show for them.
//
// Main thread only; published state changes are its signals. Work on its queues reports back on
// the main queue and does nothing once the library is gone.
class SourceLibrary : public QObject {
    Q_OBJECT
  public:
    static constexpr double kRestartGrace = 30.0;
    static constexpr std::string_view kBlackStillID = "still:black";
    // A web page source for the address, kept as given; named by its host.
    static constexpr std::string_view kDefaultBrowserPage = "https://www.wikipedia.org";

    struct Engines {
        CompositorEngine& compositor;
        SwitcherEngine& main;
        SwitcherEngine& vertical;
        SwitcherEngine& studio;
        VideoCaptureBackend& cameras;
        ScreenCaptureBackend& screens;
        GpuContext& gpu;
    };
    struct Stores {
        SourcesStore& sources;
        OverlayStore& overlays;
        const LayoutStore& layouts;
        const TransitionStore& transitions;
        const FireGraphicStore& cues;
        Keychain& keychain;
    };
    struct Clocks {
        const HostClock& host;
        const WallClock& wall;
        MainQueue& mainQueue;
        // Runs the start, decode and export queues; outlives the library.
        SequencePool& idleQueues;
    };
    // What the library needs of the rest of the show.
    struct Show {
        std::function<void(const std::string&)> log;
        std::function<CaptureQuality(const std::string& sourceID)> captureQuality;
        // The switcher the editing views act on.
        std::function<SwitcherEngine&()> editingSwitcher;
        // Sources kept on air besides the switchers' scenes: armed recordings, fired cues.
        std::function<std::set<std::string>()> otherLiveIDs;
        std::function<std::filesystem::path()> recordingsFolder;
        // A black still entered the show.
        std::function<void(const std::string& id)> blackStillAdded;
        // A source left the show; what it fed elsewhere goes with it.
        std::function<void(const std::string& id)> sourceRemoved;
    };

    SourceLibrary(Engines engines, Stores stores, Clocks clocks, Show show);
    ~SourceLibrary() override;
    SourceLibrary(const SourceLibrary&) = delete;
    SourceLibrary& operator=(const SourceLibrary&) = delete;

    // Names.
    const std::map<std::string, std::string>& mediaNames() const { return mediaNames_; }
    const std::vector<std::shared_ptr<BaseSource>>& sources() const { return sources_; }
    std::string displayNameForSource(const std::string& id) const;
    void renameSource(const std::string& id, const std::string& name);
    std::vector<std::shared_ptr<BaseSource>> liveInputSources() const;
    std::vector<std::shared_ptr<BaseSource>> mediaLibrarySources() const;

    // Sources on air, and when each was last seen there (seconds since 2001).
    std::set<std::string> liveSourceIDs() const;
    void refreshLiveSources();
    // The sources the studio keeps running besides those on the switchers' scenes.
    const std::set<std::string>& studioWakeIDs() const { return studioWakeIDs_; }
    void setStudioWakeIDs(std::set<std::string> ids);
    const std::map<std::string, double>& lastLiveAt() const { return lastLiveAt_; }
    // Wakes a source going on air now.
    void wakeOnAir(const std::shared_ptr<BaseSource>& source);

    // Sources in the show. `registerSource` is the one step by which every source enters it.
    void registerSource(std::shared_ptr<BaseSource> source);
    std::string addCameraSource(const VideoDeviceInfo& device);
    std::string addScreenCaptureSource(const ScreenCaptureTarget& target);
    void addBlackStill();
    void startSource(const std::shared_ptr<BaseSource>& source, bool reportFailure);
    void wakeSource(const std::shared_ptr<BaseSource>& source);
    void parkSource(BaseSource& source);
    bool isSourceParked(const std::string& id) const;
    void restartSource(const std::string& id);
    // A restart counts as a start: asking again while one waits or runs does nothing.
    void restartCaptureInBackground(const std::shared_ptr<ScreenCaptureSource>& screen);
    std::vector<std::string> usesOfSource(const std::string& id) const;
    void removeSource(const std::shared_ptr<BaseSource>& source);
    std::shared_ptr<BaseSource> sourceWithID(const std::string& id) const;
    const std::set<std::string>& startingIDs() const { return startingIDs_; }

    // Media lists.
    std::vector<std::filesystem::path> savedMediaURLs(SavedSource::Kind kind) const;
    std::vector<std::filesystem::path> recordedMediaFiles() const;

    // Adding files and generated sources. Each returns the source id; an image is decoded in the
    // background and appears later, or never when it cannot be decoded.
    std::string addImageSource(const std::filesystem::path& file);
    std::string addClipSource(const std::filesystem::path& file);
    // Registers a clip of `file` under `id` and keeps its record, its trim followed.
    std::shared_ptr<LoopingVideoSource> registerClip(const std::string& id, const std::string& name,
                                                     const std::filesystem::path& file);
    // Decodes a still on the decode queue; `done` runs on the main queue (null when undecodable).
    void decodeImage(const std::filesystem::path& file, std::function<void(PixelBufferRef)> done);
    // None, with a log line, for a URL that is not rtsp://. A password in the URL is kept in the
    // keychain only: the id, the saved record and every message leave it out.
    std::optional<std::string> addRTSPSource(const std::string& url, const std::string& name);
    std::string addShapeSource(ShapeType shape);
    std::string addTextSource();
    std::string addText3DSource();
    void addOverlaySource(const OverlayItem& item);
    std::string addBrowserSource(const std::string& address);
    static std::string browserDisplayName(const std::string& address);
    std::shared_ptr<WebBrowserSource> browserSourceWithID(const std::string& id) const;
    // Stores the starter's page as a new overlay; none when the store could not write it.
    std::optional<OverlayItem> overlayStarterHTML(OverlayStarter starter);
    std::shared_ptr<ShapeSource> shapeSourceWithID(const std::string& id) const;
    std::shared_ptr<TextSource> textSourceWithID(const std::string& id) const;
    std::shared_ptr<Text3DSource> text3DSourceWithID(const std::string& id) const;
    // Rebuilds a saved file or generated source (image, black, clip, overlay, shape, RTSP, text,
    // 3D text, web page) under its saved id; false when the record is of another kind or cannot
    // be used.
    bool restoreSavedSource(const SavedSource& saved);
    // Lays each web overlay's page out at the largest size at which a scene shows it.
    void updateWebOverlayPageSizes();

    // Clip tools.
    std::shared_ptr<LoopingVideoSource> selectedClipSource();
    std::optional<std::string> duplicateClip(const std::string& sourceID);
    void exportTrimmedClip(LoopingVideoSource& clip);

  signals:
    void sourcesChanged();
    void mediaNamesChanged();

  private:
    void log(const std::string& line) { show_.log(line); }
    std::shared_ptr<LoopingVideoSource> makeClipSource(const std::string& id,
                                                       const std::string& name,
                                                       const std::filesystem::path& file);
    void watchClipTrim(LoopingVideoSource& clip);
    void clipTrimChanged(const std::string& id, double start, std::optional<double> end);
    bool registerBlackStill(const std::string& id, const std::string& name);
    std::shared_ptr<ShapeSource> makeShapeSource(const std::string& id, const std::string& name,
                                                 const ShapeConfig& config);
    std::shared_ptr<TextSource> makeTextSource(const std::string& id, const std::string& name,
                                               const TextConfig& config);
    std::shared_ptr<Text3DSource> makeText3DSource(const std::string& id, const std::string& name,
                                                   const Text3DConfig& config);
    void shapeConfigChanged(const ShapeSource& shape);
    void textConfigChanged(const TextSource& text);
    void text3DConfigChanged(const Text3DSource& text);
    void setMediaName(const std::string& id, const std::string& name);
    bool restoreGeneratedSource(const SavedSource& saved);
    // Logs, without the secret, when the keychain refuses it.
    void keepRTSPSecret(std::string_view service, const std::string& id, const std::string& secret,
                        const std::string& shownName);
    bool restoreRTSPSource(const SavedSource& saved);
    bool restoreOverlaySource(const SavedSource& saved);
    std::shared_ptr<WebBrowserSource> makeBrowserSource(const std::string& id,
                                                        const std::string& name,
                                                        const std::string& address);
    void browserURLChanged(const std::string& id, const std::string& address);
    bool restoreBrowserSource(const SavedSource& saved);
    void forgetSourceSecrets(const std::string& id);
    void trimExportFinished(const tl::expected<std::filesystem::path, TrimExportError>& exported);

    Engines engines_;
    Stores stores_;
    Clocks clocks_;
    Show show_;
    std::vector<std::shared_ptr<BaseSource>> sources_;
    std::map<std::string, std::string> mediaNames_;
    std::set<std::string> startingIDs_;
    std::set<std::string> studioWakeIDs_;
    std::map<std::string, double> lastLiveAt_;
    // Made with the first web browser source; shared with every one.
    std::shared_ptr<BrowserPageHost> browserHost_;
    Lifetime lifetime_;
    // Last: drained before the rest goes; their work holds only what it captured and the token.
    SerialQueue sourceStartQueue_{"Quillmarrow.SourceStart", clocks_.idleQueues};
    // Restarting a screen capture waits for a grab that may be stuck: never on the main thread,
    // nor on the shared threads.
    SerialQueue captureRestartQueue_{"Quillmarrow.CaptureRestart"};
    SerialQueue trimExportQueue_{"Quillmarrow.TrimExport", clocks_.idleQueues};
    SerialQueue imageDecodeQueue_{"Quillmarrow.ImageDecode", clocks_.idleQueues};
};

}  // namespace qm
