#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ndi/NdiFrames.h"

namespace qm::ndi {

struct FinderTag;
struct ReceiverTag;
struct SenderTag;
using FinderInstance = FinderTag*;
using ReceiverInstance = ReceiverTag*;
using SenderInstance = SenderTag*;

struct FinderSettings {
    bool showLocalSources = true;
    std::optional<std::string> groups;
    std::optional<std::string> extraAddresses;
};

struct ReceiverSettings {
    std::string sourceName;
    std::optional<std::string> urlAddress;
    int colorFormat = 0;  // 0: BGRX/BGRA
    int bandwidth = 100;  // 100: highest
    bool allowVideoFields = false;
    std::optional<std::string> receiverName;
};

struct SenderSettings {
    std::string name;
    std::optional<std::string> groups;
    bool clockVideo = false;
    bool clockAudio = false;
};

enum class CaptureResult { nothing, video, audio, other };

// The calls this program makes of an NDI runtime, and nothing more. Instances are opaque; a
// null instance means the runtime refused. Receivers are used from one thread at a time;
// finder, receiver and sender instances may live on different threads.
class NdiRuntime {
  public:
    virtual ~NdiRuntime() = default;

    virtual bool initialize() = 0;
    virtual std::string version() = 0;

    virtual FinderInstance createFinder(const FinderSettings& settings) = 0;
    // The NDI names of the sources the finder knows now, in the runtime's order.
    virtual std::vector<std::string> currentSources(FinderInstance finder) = 0;
    virtual void destroyFinder(FinderInstance finder) = 0;

    virtual ReceiverInstance createReceiver(const ReceiverSettings& settings) = 0;
    // Waits up to `timeoutMs` for a frame; a video or audio result fills that record, which
    // goes back with `freeVideo` or `freeAudio`.
    virtual CaptureResult capture(ReceiverInstance receiver, VideoFrame& video, AudioFrame& audio,
                                  int timeoutMs) = 0;
    virtual void freeVideo(ReceiverInstance receiver, const VideoFrame& video) = 0;
    virtual void freeAudio(ReceiverInstance receiver, const AudioFrame& audio) = 0;
    virtual void destroyReceiver(ReceiverInstance receiver) = 0;

    virtual SenderInstance createSender(const SenderSettings& settings) = 0;
    virtual void sendVideo(SenderInstance sender, const VideoFrame& video) = 0;
    virtual void sendAudio(SenderInstance sender, const AudioFrame& audio) = 0;
    virtual void destroySender(SenderInstance sender) = 0;
};

}  // namespace qm::ndi
