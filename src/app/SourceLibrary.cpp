/*
 * Brings cameras, screen captures and black stills into the show, starts them off the main thread
 * and wakes those that go on air. The add methods build a source, pass it to registerSource and
 * then store a record of it. refreshLiveSources compares the list with liveSourceIDs and wakes
 * what is live. startingIDs_ is shared by starts and capture restarts and keeps a second request
 * from queueing while one is pending; it is changed on the main thread only, with queued work
 * posting its result back there.
 */
#include "app/SourceLibrary.h"

#include "app/LayoutStore.h"
#include "app/StudioLibrary.h"
#include "base/WallClock.h"
#include "media/FireGraphicStore.h"
#include "render/CompositorEngine.h"
#include "scene/BaseSource.h"
#include "scene/SourcesStore.h"
#include "scene/StaticSource.h"
#include "sources/CameraSource.h"
#include "sources/ParkableSource.h"
#include "sources/ScreenCaptureSource.h"
#include "sources/WebOverlaySource.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"

// Sources entering the show, starting once, parking off air and waking on air, restarts and
// removal.

namespace qm {

namespace {

bool hasLayerOf(const std::vector<LayerState>& layers, const std::string& id) {
    return std::any_of(layers.begin(), layers.end(),
                       [&](const LayerState& layer) { return layer.sourceID == id; });
}

void addLayerSources(const MixerScene& scene, std::set<std::string>& ids) {
    for (const auto& layer : scene.layers) ids.insert(layer.sourceID);
}
}  // namespace

SourceLibrary::SourceLibrary(Engines engines, Stores stores, Clocks clocks, Show show)
    : engines_(engines), stores_(stores), clocks_(clocks), show_(std::move(show)) {}

// Queued work sees the token expire before the queues drain.
SourceLibrary::~SourceLibrary() { lifetime_.end(); }

// Linear search by id; null when no source has it, which the add methods use as their test for
// duplicates.
std::shared_ptr<BaseSource> SourceLibrary::sourceWithID(const std::string& id) const {
    for (const auto& source : sources_) {
        if (source->id() == id) return source;
    }
    return nullptr;
}

// The source joins the list first, because refreshLiveSources walks that list. Starting comes
// before the refresh: the id is then already in startingIDs_, so a wake of a source that is live
// at once does not queue a second start, and a failure of this first start is logged.
void SourceLibrary::registerSource(std::shared_ptr<BaseSource> source) {
    sources_.push_back(source);
    engines_.compositor.addSource(source);
    emit sourcesChanged();
    startSource(source, true);
    refreshLiveSources();
}

std::string SourceLibrary::addCameraSource(const VideoDeviceInfo& device) {
    const std::string id = "camera:" + device.uniqueID;
    // Adding the same device twice gives back the existing id: a uniqueID of "A1" maps to
    // "camera:A1" both times, and neither the source nor its record is touched.
    if (sourceWithID(id)) return id;
    auto camera = std::make_shared<CameraSource>(device, engines_.cameras, clocks_.mainQueue);
    // Set before registering, since registerSource queues the start.
    camera->setQuality(show_.captureQuality(id));
    registerSource(camera);
    SavedSource saved;
    saved.id = id;
    saved.kind = SavedSource::Kind::camera;
    saved.name = device.localizedName;
    saved.cameraUniqueID = device.uniqueID;
    stores_.sources.upsert(saved);
    return id;
}

std::string SourceLibrary::addScreenCaptureSource(const ScreenCaptureTarget& target) {
    const std::string id = sourceIdentifier(target);
    if (sourceWithID(id)) return id;
    auto screen =
        std::make_shared<ScreenCaptureSource>(target, engines_.screens, clocks_.mainQueue);
    screen->setQuality(show_.captureQuality(id));
    registerSource(screen);
    SavedSource saved;
    saved.id = id;
    saved.name = screen->displayName();
    // The last branch takes whatever is neither display nor window as an application, and std::get
    // throws if it is not one. A new kind of target therefore needs its own branch above it.
    if (const auto* display = std::get_if<DisplayCaptureTarget>(&target)) {
        saved.kind = SavedSource::Kind::display;
        saved.displayID = display->display.displayID;
    } else if (const auto* window = std::get_if<WindowCaptureTarget>(&target)) {
        saved.kind = SavedSource::Kind::window;
        saved.windowTitle = window->window.title;
        if (const auto& owner = window->window.owningApplication)
            saved.windowOwnerBundleID = owner->bundleIdentifier;
    } else {
        saved.kind = SavedSource::Kind::application;
        saved.appBundleID = std::get<ApplicationCaptureTarget>(target).application.bundleIdentifier;
    }
    stores_.sources.upsert(saved);
    return id;
}

// Leaves the saved record to the caller. When the buffer cannot be created it returns false with
// nothing registered, so addBlackStill stores no record either.
bool SourceLibrary::registerBlackStill(const std::string& id, const std::string& name) {
    auto black = PixelBuffer::create(1920, 1080);
    if (!black) return false;
    black->fill(0, 0, 0, 255);
    registerSource(std::make_shared<StaticSource>(id, name, std::move(black)));
    show_.blackStillAdded(id);
    return true;
}

void SourceLibrary::addBlackStill() {
    const std::string id(kBlackStillID);
    if (sourceWithID(id)) return;
    if (!registerBlackStill(id, "Black")) return;
    SavedSource saved;
    saved.id = id;
    saved.kind = SavedSource::Kind::black;
    saved.name = "Black";
    stores_.sources.upsert(saved);
}

// The start may block while a device opens: it runs on the start queue and reports back on the
// main queue.
void SourceLibrary::startSource(const std::shared_ptr<BaseSource>& source, bool reportFailure) {
    // An id stays in startingIDs_ from here until the result arrives on the main queue, which
    // covers the time when a start is queued but isRunning is still false.
    if (source->isRunning() || startingIDs_.count(source->id())) return;
    startingIDs_.insert(source->id());
    lastLiveAt_[source->id()] = clocks_.wall.now();
    // The task holds the source by shared_ptr, so removing it from the library meanwhile does not
    // destroy it under the start. The main queue is captured separately because the worker must
    // not reach through `this`, which is used only inside the guarded callback.
    sourceStartQueue_.async([source, reportFailure, alive = lifetime_.token(), this,
                             &mainQueue = clocks_.mainQueue] {
        auto started = source->start();
        mainQueue.post(alive.guard([source, reportFailure, this, started = std::move(started)] {
            startingIDs_.erase(source->id());
            if (!started && reportFailure)
                log("Failed to start " + source->displayName() + ": " + started.error().message);
        }));
    });
}

void SourceLibrary::wakeSource(const std::shared_ptr<BaseSource>& source) {
    // Tested before ParkableSource, so a source of both types takes the capture path. A capture
    // that has stopped is brought back by a restart on its own queue, not by startSource.
    if (auto screen = std::dynamic_pointer_cast<ScreenCaptureSource>(source)) {
        if (!screen->isRunning()) restartCaptureInBackground(screen);
    } else if (auto* parkable = dynamic_cast<ParkableSource*>(source.get()))
        parkable->unpark();
    else if (!source->isRunning())
        startSource(source, false);
}

void SourceLibrary::parkSource(BaseSource& source) {
    if (auto* parkable = dynamic_cast<ParkableSource*>(&source)) parkable->park();
}

bool SourceLibrary::isSourceParked(const std::string& id) const {
    const auto source = sourceWithID(id);
    // Worked out from the type and the live set rather than asked of the source: a parkable source
    // that is not live counts as parked. An unknown id gives false.
    return source && dynamic_cast<ParkableSource*>(source.get()) && !liveSourceIDs().count(id);
}

void SourceLibrary::restartSource(const std::string& id) {
    const auto source = sourceWithID(id);
    if (!source) return;
    log("Restarting “" + displayNameForSource(id) + "”…");
    // Dates the last sighting 30 seconds ahead: a restart at 1000 records 1030, so the time since
    // it was last live stays negative for that long.
    lastLiveAt_[id] = clocks_.wall.now() + kRestartGrace;
    if (auto screen = std::dynamic_pointer_cast<ScreenCaptureSource>(source)) {
        restartCaptureInBackground(screen);
        return;
    }
    // The stop must come first, because startSource returns at once for a source that is still
    // running.
    source->stop();
    startSource(source, false);
}

// A restart counts as a start: asking again while one waits or runs does nothing, and the
// capture is not parked meanwhile.
void SourceLibrary::restartCaptureInBackground(const std::shared_ptr<ScreenCaptureSource>& screen) {
    // insert reports false when the id is already present, whether a start or an earlier restart
    // put it there.
    if (!startingIDs_.insert(screen->id()).second) return;
    captureRestartQueue_.async(
        [screen, alive = lifetime_.token(), this, &mainQueue = clocks_.mainQueue] {
            screen->restart();
            mainQueue.post(alive.guard([this, id = screen->id()] { startingIDs_.erase(id); }));
        });
}

// Builds the union anew on each call; a source used in several places appears once. Of the studio
// switcher only the preview scene counts, while custom transition tracks are gathered from all
// three switchers.
std::set<std::string> SourceLibrary::liveSourceIDs() const {
    std::set<std::string> ids;
    addLayerSources(engines_.main.programScene(), ids);
    addLayerSources(engines_.main.previewScene(), ids);
    addLayerSources(engines_.vertical.programScene(), ids);
    addLayerSources(engines_.vertical.previewScene(), ids);
    addLayerSources(engines_.studio.previewScene(), ids);
    ids.insert(studioWakeIDs_.begin(), studioWakeIDs_.end());
    for (const auto* switcher : {&engines_.main, &engines_.vertical, &engines_.studio}) {
        const auto tracks = switcher->customTransitionSourceIDs();
        ids.insert(tracks.begin(), tracks.end());
    }
    const auto others = show_.otherLiveIDs();
    ids.insert(others.begin(), others.end());
    return ids;
}

// Replaces the whole set and wakes its new members right away. Ids that drop out are not parked by
// this call.
void SourceLibrary::setStudioWakeIDs(std::set<std::string> ids) {
    studioWakeIDs_ = std::move(ids);
    refreshLiveSources();
}

void SourceLibrary::wakeOnAir(const std::shared_ptr<BaseSource>& source) {
    lastLiveAt_[source->id()] = clocks_.wall.now();
    wakeSource(source);
}

// Only wakes, never parks. It stamps and wakes live sources on each call, including those that
// were live already, so wakeSource has to tolerate repetition.
void SourceLibrary::refreshLiveSources() {
    if (sources_.empty()) return;
    const auto live = liveSourceIDs();
    const double now = clocks_.wall.now();
    for (const auto& source : sources_) {
        const bool isLive = live.count(source->id());
        if (isLive) {
            lastLiveAt_[source->id()] = now;
            wakeSource(source);
        }
        // On air an overlay renders at its live rate, off air twice a second.
        auto* overlay = dynamic_cast<WebOverlaySource*>(source.get());
        // Goes on only when an overlay's state really flips, so repeated refreshes do not keep
        // restarting its timer.
        if (!overlay || overlay->active() == isLive) continue;
        overlay->setActive(isLive);
        // The timer is restarted after setActive so that it picks up the new rate.
        if (overlay->hasPage()) overlay->restartTimer();
    }
}

// Lists readable uses in a fixed order: transitions, deck cues, scenes, then Program. A transition
// with several tracks of the source appears once, and a scene using it in both layouts is listed
// once, without the 9:16 mark.
std::vector<std::string> SourceLibrary::usesOfSource(const std::string& id) const {
    std::vector<std::string> uses;
    for (const auto& transition : stores_.transitions.transitions()) {
        if (std::any_of(transition.tracks.begin(), transition.tracks.end(),
                        [&](const auto& track) { return track.sourceID == id; }))
            uses.push_back("Transition “" + transition.name + "”");
    }
    for (const auto& cue : cuesUsing(stores_.cues, id))
        uses.push_back("Deck cue “" + cue.name + "”");
    for (const auto& layout : stores_.layouts.layouts()) {
        if (hasLayerOf(layout.layers, id))
            uses.push_back("Scene “" + layout.name + "”");
        else if (layout.verticalLayers && hasLayerOf(*layout.verticalLayers, id))
            uses.push_back("Scene “" + layout.name + "” (9:16)");
    }
    if (hasLayerOf(engines_.main.programScene().layers, id))
        uses.push_back("ON AIR — the current Program");
    return uses;
}

void SourceLibrary::removeSource(const std::shared_ptr<BaseSource>& source) {
    // Copied before anything is removed: the argument may refer to an element of sources_, which
    // the erase below can invalidate, while the later steps still need the id.
    const std::string id = source->id();
    source->stop();
    engines_.compositor.removeSource(id);
    std::erase_if(sources_, [&](const auto& other) { return other->id() == id; });
    emit sourcesChanged();
    stores_.sources.remove(id);
    forgetSourceSecrets(id);
    // Called last, when the list, the compositor and the store have already let the source go.
    show_.sourceRemoved(id);
}

}  // namespace qm
