/*
 * Receives NDI sources into the show and publishes the program as an NDI output. Adding a source
 * connects a receiver, gives it a mixer channel, registers the picture source and stores a record,
 * all tied together by an id made of a prefix and the NDI name. Restoring scans the current scenes
 * and saved layouts for such ids and adds the missing ones the same way. The output passes through
 * a shared holder, so the mixer's audio callback never owns a fixed sender.
 */
#include "app/AppModel.h"
#include "app/LayoutStore.h"
#include "audio/AudioMixerEngine.h"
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
std::string AppModel::ndiDisplayName(const std::string& ndiName) {
    // Only the first bracket counts: "HOST (A (B))" gives "A (B)". A name without a bracket is
    // returned whole, and "HOST (" gives an empty string.
    const auto open = ndiName.find('(');
    if (open == std::string::npos) return ndiName;
    std::string rest = ndiName.substr(open + 1);
    if (!rest.empty()) rest.pop_back();
    return rest;
}

std::optional<std::string> AppModel::addNDISource(const std::string& ndiName) {
    const std::string id = std::string(kNDIPrefix) + ndiName;
    // A source already present is returned as a success, so the empty result is left for a failed
    // connection.
    if (library_->sourceWithID(id)) return id;
    const std::string name = ndiDisplayName(ndiName);
    // With no NDI port there is no receiver, which is handled like a failed connection.
    std::shared_ptr<NDIReceiver> receiver =
        env_.ports.ndi ? NDIReceiver::create(*env_.ports.ndi, ndiName) : nullptr;
    if (!receiver) {
        appendLog("Couldn't connect to NDI source “" + ndiName + "”.");
        return std::nullopt;
    }
    auto source = std::make_shared<NDIVideoSource>(id, name, receiver);
    const std::string channelID = "ndiaudio:" + ndiName;
    // The channel must exist before the audio callback below asks for it by id.
    audioMixer_->addSourceChannel(channelID, name + " (NDI)", "network", true, id);
    // The weak reference keeps the callback from holding the channel alive; once the channel is
    // gone, incoming blocks are dropped.
    receiver->setOnAudio([channel = audioMixer_->weakChannel(channelID)](PcmBufferRef block) {
        if (const auto processor = channel.lock(); processor && block)
            processor->ingestPCMBuffer(*block);
    });
    ndiAudioChannelIDs_[id] = channelID;
    library_->registerSource(source);
    SavedSource saved;
    saved.id = id;
    saved.kind = SavedSource::Kind::ndi;
    saved.name = name;
    saved.ndiName = ndiName;
    sourcesStore_->upsert(saved);
    appendLog("Receiving NDI “" + ndiName + "”.");
    return id;
}

void AppModel::restoreSceneNDISources() {
    // A set, so a source used by several layers or layouts is tried once.
    std::set<std::string> ids;
    auto collect = [&](const MixerScene& scene) {
        for (const auto& layer : scene.layers) {
            if (layer.sourceID.starts_with(kNDIPrefix)) ids.insert(layer.sourceID);
        }
    };
    collect(switcher_->programScene());
    collect(switcher_->previewScene());
    for (const auto& layout : layoutStore_->layouts()) collect(layout);
    for (const auto& id : ids) {
        // Cutting off the four characters of "ndi:" turns "ndi:HOST (Cam)" back into the name
        // "HOST (Cam)", from which addNDISource builds the same id again.
        if (!library_->sourceWithID(id)) addNDISource(id.substr(kNDIPrefix.size()));
    }
}

bool AppModel::ndiAvailable() const { return env_.ports.ndi && env_.ports.ndi->available(); }

void AppModel::toggleNDIOutput() {
    if (ndiSending_) {
        // The sender goes first: a block still on its way through the sink then finds an empty
        // holder and is ignored.
        ndiSenderHolder_->setSender(nullptr);
        audioMixer_->sinks().setNdiAudioSink({});
        ndiSending_ = false;
        emit ndiSendingChanged();
        appendLog("NDI output stopped.");
        return;
    }
    if (!ndiAvailable()) {
        appendLog("NDI is unavailable on this machine: the NDI runtime is not installed.");
        return;
    }
    // The port can be dereferenced here because ndiAvailable has already ruled out a null one.
    // Creation can still fail, and then the state stays off.
    auto sender = NDISender::create(*env_.ports.ndi, std::string(kProgramNDIName));
    if (!sender) {
        appendLog("NDI is unavailable on this machine.");
        return;
    }
    ndiSenderHolder_->setSender(std::move(sender));
    // The lambda shares the holder and asks it for the sender on each block, so replacing or
    // clearing the sender takes effect without touching the sink.
    audioMixer_->sinks().setNdiAudioSink(
        [holder = ndiSenderHolder_](const PcmBuffer& block, double) {
            if (const auto sender = holder->sender()) sender->sendAudio(block);
        });
    ndiSending_ = true;
    emit ndiSendingChanged();
    appendLog("Publishing Program as NDI “" + std::string(kProgramNDIName) + "”.");
}

}  // namespace qm
