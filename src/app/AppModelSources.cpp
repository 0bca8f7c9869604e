/*
 * Keeps the source list in step with the render engine, the saved sources and the start queues.
 * The adding methods build a source, pass it to registerSource, which lists it and queues its
 * start, and then save a record under the same id. startingIDs_ holds the ids whose start or
 * restart is still pending, so a second request is dropped until the first reports back. Waking
 * and restarting choose their path by the source's type, and removal takes the source out of the
 * engine, the list, the store and the mixer.
 */
#include "app/AppModel.h"
#include "app/LayoutStore.h"
#include "app/StudioLibrary.h"
#include "audio/AudioMixerEngine.h"
#include "base/WallClock.h"
#include "media/FireGraphicStore.h"
#include "render/CompositorEngine.h"
#include "scene/BaseSource.h"
#include "scene/SourcesStore.h"
#include "scene/StaticSource.h"
#include "sources/CameraSource.h"
#include "sources/ParkableSource.h"
#include "sources/ScreenCaptureSource.h"
#include "switcher/SwitcherEngine.h"
#include "switcher/TransitionStore.h"

// Sources entering the show, starting once, parking off air and waking, restarts, removal and
// the Delete key.

namespace qm {

namespace {

// Compares the source a layer shows, not the layer's own id, so several layers may match one
// source.
bool hasLayerOf(const std::vector<LayerState>& layers, const std::string& id) {
    return std::any_of(layers.begin(), layers.end(),
                       [&](const LayerState& layer) { return layer.sourceID == id; });
}
}  // namespace

// Gives null for an unknown id, which the adding methods use as their test for duplicates.
std::shared_ptr<BaseSource> AppModel::sourceWithID(const std::string& id) const {
    for (const auto& source : sources_) {
        if (source->id() == id) return source;
    }
    return nullptr;
}

// Does not look for an existing source with the same id; callers check first. The source is listed
// and known to the engine before it runs, and a failed start is logged without taking it out
// again.
void AppModel::registerSource(std::shared_ptr<BaseSource> source) {
    sources_.push_back(source);
    engine_->addSource(source);
    emit sourcesChanged();
    startSource(source, true);
    refreshLiveSources();
}

std::string AppModel::addCameraSource(const VideoDeviceInfo& device) {
    const std::string id = "camera:" + device.uniqueID;
    // The id follows from the device, so adding the same camera twice returns the existing id and
    // creates nothing.
    if (sourceWithID(id)) return id;
    auto camera = std::make_shared<CameraSource>(device, env_.cameras, env_.mainQueue);
    // Set before registerSource, because registering already queues the start.
    camera->setQuality(captureQualityFor(settings_->captureQualities(), id));
    registerSource(camera);
    SavedSource saved;
    saved.id = id;
    saved.kind = SavedSource::Kind::camera;
    saved.name = device.localizedName;
    saved.cameraUniqueID = device.uniqueID;
    sourcesStore_->upsert(saved);
    return id;
}

std::string AppModel::addScreenCaptureSource(const ScreenCaptureTarget& target) {
    const std::string id = sourceIdentifier(target);
    if (sourceWithID(id)) return id;
    auto screen = std::make_shared<ScreenCaptureSource>(target, env_.screens, env_.mainQueue);
    screen->setQuality(captureQualityFor(settings_->captureQualities(), id));
    registerSource(screen);
    SavedSource saved;
    saved.id = id;
    saved.name = screen->displayName();
    if (const auto* display = std::get_if<DisplayCaptureTarget>(&target)) {
        saved.kind = SavedSource::Kind::display;
        saved.displayID = display->display.displayID;
    } else if (const auto* window = std::get_if<WindowCaptureTarget>(&target)) {
        saved.kind = SavedSource::Kind::window;
        saved.windowTitle = window->window.title;
        if (const auto& owner = window->window.owningApplication)
            saved.windowOwnerBundleID = owner->bundleIdentifier;
    } else {
        // What is neither display nor window is taken as an application. std::get throws for any
        // other alternative, so a new kind of target needs its own branch above.
        saved.kind = SavedSource::Kind::application;
        saved.appBundleID = std::get<ApplicationCaptureTarget>(target).application.bundleIdentifier;
    }
    sourcesStore_->upsert(saved);
    return id;
}

bool AppModel::registerBlackStill(const std::string& id, const std::string& name) {
    auto black = PixelBuffer::create(1920, 1080);
    // Without a buffer nothing is registered, and addBlackStill then saves nothing either.
    if (!black) return false;
    black->fill(0, 0, 0, 255);
    registerSource(std::make_shared<StaticSource>(id, name, std::move(black)));
    // The first black still becomes the mute source; a later one does not replace a source already
    // set.
    if (!muteSourceID_) muteSourceID_ = id;
    return true;
}

void AppModel::addBlackStill() {
    const std::string id(kBlackStillID);
    if (sourceWithID(id)) return;
    if (!registerBlackStill(id, "Black")) return;
    SavedSource saved;
    saved.id = id;
    saved.kind = SavedSource::Kind::black;
    saved.name = "Black";
    sourcesStore_->upsert(saved);
}

// The start may block while a device opens: it runs on the start queue and reports back on the
// main queue.
void AppModel::startSource(const std::shared_ptr<BaseSource>& source, bool reportFailure) {
    // A source waiting in the queue is not running yet, so isRunning alone would let a second
    // start through. The id is inserted before the job is queued to close that gap.
    if (source->isRunning() || startingIDs_.count(source->id())) return;
    startingIDs_.insert(source->id());
    lastLiveAt_[source->id()] = env_.wallClock.now();
    sourceStartQueue_.async(
        [source, reportFailure, alive = lifetime_.token(), this, &mainQueue = env_.mainQueue] {
            // The captured shared pointer keeps the source alive here even if it is removed from
            // the list meanwhile.
            auto started = source->start();
            mainQueue.post(alive.guard([source, reportFailure, this, started = std::move(started)] {
                // Erased after success and failure alike, or the source could never be started
                // again. Doing it on the main queue keeps the set off the start queue's thread.
                startingIDs_.erase(source->id());
                if (!started && reportFailure)
                    appendLog("Failed to start " + source->displayName() + ": " +
                              started.error().message);
            }));
        });
}

// The capture test comes first, so a capture that is also parkable is restarted rather than
// unparked. Unparking is asked for without looking at isRunning, and failed starts stay out of the
// log.
void AppModel::wakeSource(const std::shared_ptr<BaseSource>& source) {
    if (auto screen = std::dynamic_pointer_cast<ScreenCaptureSource>(source)) {
        if (!screen->isRunning()) restartCaptureInBackground(screen);
    } else if (auto* parkable = dynamic_cast<ParkableSource*>(source.get()))
        parkable->unpark();
    else if (!source->isRunning())
        startSource(source, false);
}

void AppModel::parkSource(BaseSource& source) {
    if (auto* parkable = dynamic_cast<ParkableSource*>(&source)) parkable->park();
}

// Worked out on demand rather than stored: a parkable source counts as parked whenever it is not
// among the live ones. An unknown id gives false.
bool AppModel::isSourceParked(const std::string& id) const {
    const auto source = sourceWithID(id);
    return source && dynamic_cast<ParkableSource*>(source.get()) && !liveSourceIDs().count(id);
}

void AppModel::restartSource(const std::string& id) {
    const auto source = sourceWithID(id);
    if (!source) return;
    appendLog("Restarting “" + displayNameForSource(id) + "”…");
    lastLiveAt_[id] = env_.wallClock.now() + kRestartGrace;
    if (auto screen = std::dynamic_pointer_cast<ScreenCaptureSource>(source)) {
        restartCaptureInBackground(screen);
        return;
    }
    // startSource ignores a running source, so the stop has to come first. A capture never gets
    // here, since its whole restart runs on another queue.
    source->stop();
    startSource(source, false);
}

// Builds lines for display; an empty result means no use was found. A transition is named once
// however many of its tracks show the source.
std::vector<std::string> AppModel::usesOfSource(const std::string& id) const {
    std::vector<std::string> uses;
    for (const auto& transition : transitionStore_->transitions()) {
        if (std::any_of(transition.tracks.begin(), transition.tracks.end(),
                        [&](const auto& track) { return track.sourceID == id; }))
            uses.push_back("Transition “" + transition.name + "”");
    }
    for (const auto& cue : cuesUsing(*this, id)) uses.push_back("Deck cue “" + cue.name + "”");
    for (const auto& layout : layoutStore_->layouts()) {
        // A scene gets at most one line: the 9:16 layers are looked at only when the main layers
        // do not use the source, so a scene using it in both appears without the suffix.
        if (hasLayerOf(layout.layers, id))
            uses.push_back("Scene “" + layout.name + "”");
        else if (layout.verticalLayers && hasLayerOf(*layout.verticalLayers, id))
            uses.push_back("Scene “" + layout.name + "” (9:16)");
    }
    if (hasLayerOf(switcher_->programScene().layers, id))
        uses.push_back("ON AIR — the current Program");
    return uses;
}

void AppModel::removeSource(const std::shared_ptr<BaseSource>& source) {
    // Copied, because source may refer to the very list entry that erase_if drops below; source is
    // not used after that point.
    const std::string id = source->id();
    source->stop();
    engine_->removeSource(id);
    std::erase_if(sources_, [&](const auto& other) { return other->id() == id; });
    emit sourcesChanged();
    sourcesStore_->remove(id);
    forgetSourceSecrets(id);
    if (const auto channel = ndiAudioChannelIDs_.find(id); channel != ndiAudioChannelIDs_.end()) {
        audioMixer_->removeChannel(channel->second);
        ndiAudioChannelIDs_.erase(channel);
    }
}

SwitcherEngine& AppModel::editingSwitcher() {
    return settings_->editCanvas() == EditCanvas::vertical ? *verticalSwitcher_ : *switcher_;
}

// Returns true only when a layer was removed; every false return leaves the scene as it was.
bool AppModel::handleDeleteKey(const DeleteKeyPress& press) {
    if (press.keyCode != DeleteKeyPress::kDelete && press.keyCode != DeleteKeyPress::kForwardDelete)
        return false;
    // In a text field the key edits text and must not delete a layer.
    if (press.focusInTextInput) return false;
    SwitcherEngine* target = nullptr;
    // The Studio title is tested before the main window flag; any other window leaves the target
    // null and the key unhandled.
    if (press.keyWindowTitle == "Studio")
        target = studioSwitcher_.get();
    else if (press.keyWindowIsMain)
        target = &editingSwitcher();
    if (!target || !target->selectedLayerID()) return false;
    // A copy, so the id stays valid while removeLayer changes the switcher.
    const auto selected = *target->selectedLayerID();
    const auto& layers = target->previewScene().layers;
    // A selected id that no Preview layer carries counts as no selection.
    if (std::none_of(layers.begin(), layers.end(),
                     [&](const LayerState& layer) { return layer.id == selected; }))
        return false;
    target->removeLayer(selected, true);
    return true;
}

}  // namespace qm
