#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/ndi/NdiRuntime.h"

namespace qm::ndi {

struct NDIAudioFrameV3;

// The vendor's NDI runtime library, opened with dlopen when it is installed (the folder named
// by NDI_RUNTIME_DIR_V6 or NDI_RUNTIME_DIR_V5 first, then the loader's search path) and its
// functions resolved with dlsym. The C structures it takes are declared here by hand from the
// vendor's published documentation of the C API.
class LoadedNdiRuntime final : public NdiRuntime {
  public:
    // Null when no runtime library is installed or one of its functions is missing.
    static std::unique_ptr<LoadedNdiRuntime> open();
    ~LoadedNdiRuntime() override;

    bool initialize() override;
    std::string version() override;

    FinderInstance createFinder(const FinderSettings& settings) override;
    std::vector<std::string> currentSources(FinderInstance finder) override;
    void destroyFinder(FinderInstance finder) override;

    ReceiverInstance createReceiver(const ReceiverSettings& settings) override;
    CaptureResult capture(ReceiverInstance receiver, VideoFrame& video, AudioFrame& audio,
                          int timeoutMs) override;
    void freeVideo(ReceiverInstance receiver, const VideoFrame& video) override;
    void freeAudio(ReceiverInstance receiver, const AudioFrame& audio) override;
    void destroyReceiver(ReceiverInstance receiver) override;

    SenderInstance createSender(const SenderSettings& settings) override;
    void sendVideo(SenderInstance sender, const VideoFrame& video) override;
    void sendAudio(SenderInstance sender, const AudioFrame& audio) override;
    void destroySender(SenderInstance sender) override;

    struct Api;

  private:
    explicit LoadedNdiRuntime(std::unique_ptr<Api> api);

    std::unique_ptr<Api> api_;
    // The runtime's own audio records between capture and free, by data pointer.
    std::mutex lock_;
    std::unordered_map<const void*, std::unique_ptr<NDIAudioFrameV3>> capturedAudio_;
};

}  // namespace qm::ndi
