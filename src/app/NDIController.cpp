/*
 * Connects NDI sources and publishes the program over NDI, through the ports it was built with.
 * Adding a source makes its receiver, mixer channel, registered source and saved record together,
 * and ndiAudioChannelIDs_ remembers the channel so that removeSourceChannel can take it down.
 * restoreSceneNDISources goes through the same path for sources that scenes still name. The output
 * is a single on/off state: a sender in senderHolder and an audio sink in the mixer, set and
 * cleared together.
 */
#include "app/NDIController.h"

#include "app/LayoutStore.h"
#include "audio/AudioMixerEngine.h"
#include "scene/BaseSource.h"
#include "scene/SourcesStore.h"
#include "sources/NDISender.h"
#include "sources/NDIVideoSource.h"
#include "switcher/SwitcherEngine.h"

// NDI sources as live sources with their own mixer channel, and the program as an NDI output.

namespace qm {

namespace {
constexpr std::string_view kNDIPrefix = "ndi:";
constexpr std::string_view kProgramNDIName = "Quillmarrow Program";
}  // namespace

// "HOST (Cam)" names the source "Cam": the text after the first "(" without its last character.
std::string NDIController::ndiDisplayName(const std::string& ndiName) {
    // The first "(" counts, so "HOST (Cam (2))" gives "Cam (2)".
    const auto open = ndiName.find('(');
    if (open == std::string::npos) return ndiName;
    std::string rest = ndiName.substr(open + 1);
    if (!rest.empty()) rest.pop_back();
    return rest;
}

NDIController::NDIController(Ports ports) : ports_(std::move(ports)) {}

std::optional<std::string> NDIController::addNDISource(const std::string& ndiName) {
    const std::string id = std::string(kNDIPrefix) + ndiName;
    // Adding the same name twice returns the existing id without a second receiver or mixer
    // channel.
    if (ports_.sourceWithID(id)) return id;
    const std::string name = ndiDisplayName(ndiName);
    std::shared_ptr<NDIReceiver> receiver =
        ports_.runtime ? NDIReceiver::create(*ports_.runtime, ndiName) : nullptr;
    if (!receiver) {
        ports_.log("Couldn't connect to NDI source “" + ndiName + "”.");
        return std::nullopt;
    }
    auto source = std::make_shared<NDIVideoSource>(id, name, receiver);
    const std::string channelID = "ndiaudio:" + ndiName;
    ports_.mixer.addSourceChannel(channelID, name + " (NDI)", "network", true, id);
    // The callback holds the channel weakly: it doesn't keep a removed channel alive, and once the
    // channel is gone its blocks are dropped.
    receiver->setOnAudio([channel = ports_.mixer.weakChannel(channelID)](PcmBufferRef block) {
        if (const auto processor = channel.lock(); processor && block)
            processor->ingestPCMBuffer(*block);
    });
    ndiAudioChannelIDs_[id] = channelID;
    ports_.registerSource(source);
    SavedSource saved;
    saved.id = id;
    saved.kind = SavedSource::Kind::ndi;
    saved.name = name;
    saved.ndiName = ndiName;
    ports_.sourcesStore.upsert(saved);
    ports_.log("Receiving NDI “" + ndiName + "”.");
    return id;
}

void NDIController::restoreSceneNDISources() {
    // A set, so a source used by several layers or layouts is tried once, also when connecting
    // fails.
    std::set<std::string> ids;
    auto collect = [&](const MixerScene& scene) {
        for (const auto& layer : scene.layers) {
            if (layer.sourceID.starts_with(kNDIPrefix)) ids.insert(layer.sourceID);
        }
    };
    collect(ports_.switcher.programScene());
    collect(ports_.switcher.previewScene());
    for (const auto& layout : ports_.layouts.layouts()) collect(layout);
    for (const auto& id : ids) {
        // addNDISource puts the prefix back, so it is cut here: "ndi:HOST (Cam)" is passed as
        // "HOST (Cam)".
        if (!ports_.sourceWithID(id)) addNDISource(id.substr(kNDIPrefix.size()));
    }
}

void NDIController::removeSourceChannel(const std::string& sourceID) {
    const auto channel = ndiAudioChannelIDs_.find(sourceID);
    if (channel == ndiAudioChannelIDs_.end()) return;
    ports_.mixer.removeChannel(channel->second);
    ndiAudioChannelIDs_.erase(channel);
}

bool NDIController::ndiAvailable() const { return ports_.runtime && ports_.runtime->available(); }

void NDIController::toggleNDIOutput() {
    if (ndiSending_) {
        ports_.senderHolder->setSender(nullptr);
        ports_.mixer.sinks().setNdiAudioSink({});
        ndiSending_ = false;
        emit ndiSendingChanged();
        ports_.log("NDI output stopped.");
        return;
    }
    if (!ndiAvailable()) {
        ports_.log("NDI is unavailable on this machine: the NDI runtime is not installed.");
        return;
    }
    // ndiAvailable has already established that runtime is not null.
    auto sender = NDISender::create(*ports_.runtime, std::string(kProgramNDIName));
    if (!sender) {
        ports_.log("NDI is unavailable on this machine.");
        return;
    }
    ports_.senderHolder->setSender(std::move(sender));
    // The sink looks up the sender for each block instead of keeping one, so it stops sending once
    // the holder is emptied.
    ports_.mixer.sinks().setNdiAudioSink(
        [holder = ports_.senderHolder](const PcmBuffer& block, double) {
            if (const auto sender = holder->sender()) sender->sendAudio(block);
        });
    ndiSending_ = true;
    emit ndiSendingChanged();
    ports_.log("Publishing Program as NDI “" + std::string(kProgramNDIName) + "”.");
}

}  // namespace qm
