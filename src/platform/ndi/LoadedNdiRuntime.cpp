/*
 * Loads the NDI library at run time and forwards the NdiRuntime calls to it through a table of
 * function pointers. open finds the library and resolves every function before it builds the
 * object, so the methods call through api_ without null checks. Settings and frames are translated
 * between this program's types and the C records. A captured frame goes back through freeVideo or
 * freeAudio: the video record is rebuilt from the caller's copy, while the original audio record
 * waits in capturedAudio_ under lock_.
 */
#include "platform/ndi/LoadedNdiRuntime.h"

#include <dlfcn.h>

#include <cstdlib>

namespace qm::ndi {

// The C API's records, in the documented field order. Its enums are 32-bit.
struct NDISource {
    const char* ndiName;
    const char* urlAddress;
};
struct NDIFindCreate {
    bool showLocalSources;
    const char* groups;
    const char* extraIps;
};
struct NDIRecvCreateV3 {
    NDISource sourceToConnectTo;
    std::int32_t colorFormat;
    std::int32_t bandwidth;
    bool allowVideoFields;
    const char* ndiRecvName;
};
struct NDISendCreate {
    const char* ndiName;
    const char* groups;
    bool clockVideo;
    bool clockAudio;
};
// The fields follow the order of VideoFrame. sdkVideo and ourVideo fill by position, so a
// reordering on either side must be carried into both.
struct NDIVideoFrameV2 {
    int xres, yres;
    std::uint32_t fourCC;
    int frameRateN, frameRateD;
    float pictureAspectRatio;
    std::int32_t frameFormatType;
    std::int64_t timecode;
    std::uint8_t* data;
    int lineStrideInBytes;
    const char* metadata;
    std::int64_t timestamp;
};
// The record for sending: its data is float and it has no fourCC, unlike the V3 record that
// capture receives.
struct NDIAudioFrameV2 {
    int sampleRate, noChannels, noSamples;
    std::int64_t timecode;
    float* data;
    int channelStrideInBytes;
    const char* metadata;
    std::int64_t timestamp;
};
struct NDIAudioFrameV3 {
    int sampleRate, noChannels, noSamples;
    std::int64_t timecode;
    std::uint32_t fourCC;
    std::uint8_t* data;
    int channelStrideInBytes;
    const char* metadata;
    std::int64_t timestamp;
};

// One pointer for each function that open resolves. dlsym knows nothing of signatures, so a
// mistake in one of these compiles and shows only when the function is called.
struct LoadedNdiRuntime::Api {
    bool (*initialize)();
    const char* (*version)();
    void* (*findCreateV2)(const NDIFindCreate*);
    const NDISource* (*findGetCurrentSources)(void*, std::uint32_t*);
    void (*findDestroy)(void*);
    void* (*recvCreateV3)(const NDIRecvCreateV3*);
    std::int32_t (*recvCaptureV3)(void*, NDIVideoFrameV2*, NDIAudioFrameV3*, void*, std::uint32_t);
    void (*recvFreeVideoV2)(void*, const NDIVideoFrameV2*);
    void (*recvFreeAudioV3)(void*, const NDIAudioFrameV3*);
    void (*recvDestroy)(void*);
    void* (*sendCreate)(const NDISendCreate*);
    void (*sendSendVideoV2)(void*, const NDIVideoFrameV2*);
    void (*sendSendAudioV2)(void*, const NDIAudioFrameV2*);
    void (*sendDestroy)(void*);
};

namespace {

constexpr std::int32_t kFrameTypeVideo = 1;
constexpr std::int32_t kFrameTypeAudio = 2;

// Tries the three names in one folder before the next folder, then the bare names. With only
// NDI_RUNTIME_DIR_V5 set, to /opt/ndi, the order is /opt/ndi/libndi.so.6, /opt/ndi/libndi.so.5,
// /opt/ndi/libndi.so, then libndi.so.6 and the rest. The caller owns the handle.
void* openLibrary() {
    for (const char* variable : {"NDI_RUNTIME_DIR_V6", "NDI_RUNTIME_DIR_V5"}) {
        if (const char* folder = std::getenv(variable)) {
            for (const char* name : {"/libndi.so.6", "/libndi.so.5", "/libndi.so"}) {
                // RTLD_NOW binds all functions at once, so a library with unmet symbols fails
                // here, where the next candidate can still be tried.
                if (void* library = dlopen((std::string(folder) + name).c_str(), RTLD_NOW)) {
                    return library;
                }
            }
        }
    }
    for (const char* name : {"libndi.so.6", "libndi.so.5", "libndi.so"}) {
        if (void* library = dlopen(name, RTLD_NOW)) return library;
    }
    return nullptr;
}

// Function is deduced from the Api member passed in, so the symbol is cast to that member's
// signature.
template <class Function>
bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// The pointer borrows the optional's text, so the settings must outlive its use. An unset option
// becomes null, not an empty string.
const char* orNull(const std::optional<std::string>& text) {
    return text ? text->c_str() : nullptr;
}

NDIVideoFrameV2 sdkVideo(const VideoFrame& v) {
    return {v.width,
            v.height,
            v.fourCC,
            v.frameRateNumerator,
            v.frameRateDenominator,
            v.pictureAspectRatio,
            v.frameFormat,
            v.timecode,
            v.data,
            v.lineStride,
            v.metadata,
            v.timestamp};
}

// Carries over every field, so that sdkVideo can rebuild an equal record for freeVideo. Pointers
// are copied, not the pixels.
VideoFrame ourVideo(const NDIVideoFrameV2& v) {
    return {v.xres,
            v.yres,
            v.fourCC,
            v.frameRateN,
            v.frameRateD,
            v.pictureAspectRatio,
            v.frameFormatType,
            v.timecode,
            v.data,
            v.lineStrideInBytes,
            v.metadata,
            v.timestamp};
}

}  // namespace

std::unique_ptr<LoadedNdiRuntime> LoadedNdiRuntime::open() {
    void* library = openLibrary();
    if (!library) return nullptr;
    auto api = std::make_unique<Api>();
    const bool resolved =
        resolve(library, "NDIlib_initialize", api->initialize) &&
        resolve(library, "NDIlib_version", api->version) &&
        resolve(library, "NDIlib_find_create_v2", api->findCreateV2) &&
        resolve(library, "NDIlib_find_get_current_sources", api->findGetCurrentSources) &&
        resolve(library, "NDIlib_find_destroy", api->findDestroy) &&
        resolve(library, "NDIlib_recv_create_v3", api->recvCreateV3) &&
        resolve(library, "NDIlib_recv_capture_v3", api->recvCaptureV3) &&
        resolve(library, "NDIlib_recv_free_video_v2", api->recvFreeVideoV2) &&
        resolve(library, "NDIlib_recv_free_audio_v3", api->recvFreeAudioV3) &&
        resolve(library, "NDIlib_recv_destroy", api->recvDestroy) &&
        resolve(library, "NDIlib_send_create", api->sendCreate) &&
        resolve(library, "NDIlib_send_send_video_v2", api->sendSendVideoV2) &&
        resolve(library, "NDIlib_send_send_audio_v2", api->sendSendAudioV2) &&
        resolve(library, "NDIlib_send_destroy", api->sendDestroy);
    // One missing function rejects the library as a whole, and no other candidate is tried.
    if (!resolved) {
        dlclose(library);
        return nullptr;
    }
    // The library stays loaded for the life of the process: the runtime is never shut down.
    return std::unique_ptr<LoadedNdiRuntime>(new LoadedNdiRuntime(std::move(api)));
}

LoadedNdiRuntime::LoadedNdiRuntime(std::unique_ptr<Api> api) : api_(std::move(api)) {}

// Defined here because deleting the unique_ptr members needs Api and NDIAudioFrameV3 as complete
// types.
LoadedNdiRuntime::~LoadedNdiRuntime() = default;

bool LoadedNdiRuntime::initialize() { return api_->initialize(); }

std::string LoadedNdiRuntime::version() {
    const char* text = api_->version();
    return text ? text : "";
}

FinderInstance LoadedNdiRuntime::createFinder(const FinderSettings& settings) {
    const NDIFindCreate create{settings.showLocalSources, orNull(settings.groups),
                               orNull(settings.extraAddresses)};
    return static_cast<FinderInstance>(api_->findCreateV2(&create));
}

std::vector<std::string> LoadedNdiRuntime::currentSources(FinderInstance finder) {
    std::uint32_t count = 0;
    const NDISource* sources = api_->findGetCurrentSources(finder, &count);
    std::vector<std::string> names;
    if (!sources) return names;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Names are copied because the array belongs to the runtime. Unnamed entries are left out,
        // so the result may be shorter than count.
        if (sources[i].ndiName) names.emplace_back(sources[i].ndiName);
    }
    return names;
}

void LoadedNdiRuntime::destroyFinder(FinderInstance finder) { api_->findDestroy(finder); }

ReceiverInstance LoadedNdiRuntime::createReceiver(const ReceiverSettings& settings) {
    const NDIRecvCreateV3 create{{settings.sourceName.c_str(), orNull(settings.urlAddress)},
                                 settings.colorFormat,
                                 settings.bandwidth,
                                 settings.allowVideoFields,
                                 orNull(settings.receiverName)};
    return static_cast<ReceiverInstance>(api_->recvCreateV3(&create));
}

// Only the record of the returned kind is written; the other keeps its old contents.
CaptureResult LoadedNdiRuntime::capture(ReceiverInstance receiver, VideoFrame& video,
                                        AudioFrame& audio, int timeoutMs) {
    NDIVideoFrameV2 sdkVideoFrame{};
    // On the heap because an audio record outlives this call: freeAudio hands it back whole, and
    // AudioFrame has no place for its timecode, metadata or timestamp.
    auto sdkAudioFrame = std::make_unique<NDIAudioFrameV3>();
    const std::int32_t type = api_->recvCaptureV3(receiver, &sdkVideoFrame, sdkAudioFrame.get(),
                                                  nullptr, std::uint32_t(timeoutMs));
    if (type == kFrameTypeVideo) {
        video = ourVideo(sdkVideoFrame);
        return CaptureResult::video;
    }
    if (type == kFrameTypeAudio) {
        audio = {sdkAudioFrame->sampleRate, sdkAudioFrame->noChannels,
                 sdkAudioFrame->noSamples,  sdkAudioFrame->channelStrideInBytes,
                 sdkAudioFrame->fourCC,     sdkAudioFrame->data};
        // Receivers on different threads share the map. The data pointer is the key, so the caller
        // must leave it unchanged in the AudioFrame until freeAudio.
        std::lock_guard guard(lock_);
        // std::move by itself does not empty sdkAudioFrame, so data can still be read for the key
        // before the assignment takes ownership.
        capturedAudio_[sdkAudioFrame->data] = std::move(sdkAudioFrame);
        return CaptureResult::audio;
    }
    return type == 0 ? CaptureResult::nothing : CaptureResult::other;
}

void LoadedNdiRuntime::freeVideo(ReceiverInstance receiver, const VideoFrame& video) {
    const NDIVideoFrameV2 frame = sdkVideo(video);
    api_->recvFreeVideoV2(receiver, &frame);
}

// Takes the original record out of the map by its data pointer; a frame whose pointer is not there
// is ignored. The lock is released before the runtime is called, so other receivers need not wait
// for that call.
void LoadedNdiRuntime::freeAudio(ReceiverInstance receiver, const AudioFrame& audio) {
    std::unique_ptr<NDIAudioFrameV3> frame;
    {
        std::lock_guard guard(lock_);
        auto found = capturedAudio_.find(audio.data);
        if (found == capturedAudio_.end()) return;
        frame = std::move(found->second);
        capturedAudio_.erase(found);
    }
    api_->recvFreeAudioV3(receiver, frame.get());
}

// Give captured frames back first: this leaves capturedAudio_ as it is.
void LoadedNdiRuntime::destroyReceiver(ReceiverInstance receiver) { api_->recvDestroy(receiver); }

SenderInstance LoadedNdiRuntime::createSender(const SenderSettings& settings) {
    const NDISendCreate create{settings.name.c_str(), orNull(settings.groups), settings.clockVideo,
                               settings.clockAudio};
    return static_cast<SenderInstance>(api_->sendCreate(&create));
}

void LoadedNdiRuntime::sendVideo(SenderInstance sender, const VideoFrame& video) {
    const NDIVideoFrameV2 frame = sdkVideo(video);
    api_->sendSendVideoV2(sender, &frame);
}

// The data is passed on as float without a look at fourCC, so the frame must be planar 32-bit
// float. The stride is in bytes: 1024 tightly packed samples a channel make 4096.
void LoadedNdiRuntime::sendAudio(SenderInstance sender, const AudioFrame& audio) {
    const NDIAudioFrameV2 frame{audio.sampleRate,
                                audio.channelCount,
                                audio.sampleCount,
                                0,
                                reinterpret_cast<float*>(audio.data),
                                audio.channelStride,
                                nullptr,
                                0};
    api_->sendSendAudioV2(sender, &frame);
}

void LoadedNdiRuntime::destroySender(SenderInstance sender) { api_->sendDestroy(sender); }

}  // namespace qm::ndi
