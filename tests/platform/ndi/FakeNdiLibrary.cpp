// A stand-in for the vendor's NDI runtime library, with the C entry points the loaded runtime
// resolves: it records what it is given, so a test can check what crosses the C boundary.
#include <cstdint>
#include <cstring>
#include <string>

#include "FakeNdiRecord.h"

namespace {

// These structs are read through pointers the caller filled, and no compiler compares the two
// sides across a symbol looked up at run time. Field order and widths alone decide what each
// function sees, so a change here must match the caller's layout.
struct Source {
    const char* ndiName;
    const char* urlAddress;
};
struct FindCreate {
    bool showLocalSources;
    const char* groups;
    const char* extraIps;
};
struct RecvCreateV3 {
    Source source;
    std::int32_t colorFormat;
    std::int32_t bandwidth;
    bool allowVideoFields;
    const char* recvName;
};
struct SendCreate {
    const char* ndiName;
    const char* groups;
    bool clockVideo;
    bool clockAudio;
};
struct VideoFrameV2 {
    int xres, yres;
    std::uint32_t fourCC;
    int frameRateN, frameRateD;
    float aspect;
    std::int32_t frameFormat;
    std::int64_t timecode;
    std::uint8_t* data;
    int lineStride;
    const char* metadata;
    std::int64_t timestamp;
};
struct AudioFrameV2 {
    int sampleRate, channels, samples;
    std::int64_t timecode;
    float* data;
    int channelStride;
    const char* metadata;
    std::int64_t timestamp;
};
// Differs from AudioFrameV2 by the fourCC ahead of the data pointer. With 64-bit pointers that
// moves data from offset 24 to 32, so the two layouts can't be exchanged.
struct AudioFrameV3 {
    int sampleRate, channels, samples;
    std::int64_t timecode;
    std::uint32_t fourCC;
    std::uint8_t* data;
    int channelStride;
    const char* metadata;
    std::int64_t timestamp;
};

// Its address is the non-null handle for finder, receiver and sender alike; the functions below
// ignore the handle they get back.
int instance = 0;
std::uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
// Planar audio, two samples for each of two channels: 0.5 and 0.25 first, then -0.5 and -0.25 one
// stride of 8 bytes later.
float samples[4] = {0.5f, 0.25f, -0.5f, -0.25f};
const Source sources[2] = {{"HOST (A)", nullptr}, {"HOST (B)", "10.0.0.2:5961"}};

}  // namespace

extern "C" {

// C linkage keeps the name unmangled, so dlsym finds it. Nothing here resets it: the counters run
// on for as long as the library stays loaded.
FakeNdiRecord fakeNdiRecord = {};

bool NDIlib_initialize() { return true; }
const char* NDIlib_version() { return "fake 1.0"; }

void* NDIlib_find_create_v2(const FindCreate* create) {
    fakeNdiRecord.findShowLocal = create->showLocalSources;
    // One flag covers both pointers: it is true only when groups and extraIps are both null.
    fakeNdiRecord.findGroupsNull = create->groups == nullptr && create->extraIps == nullptr;
    return &instance;
}
const Source* NDIlib_find_get_current_sources(void*, std::uint32_t* count) {
    *count = 2;
    return sources;
}
// The three destroy functions share this counter, so destroying one finder, one receiver and one
// sender gives 3.
void NDIlib_find_destroy(void*) { ++fakeNdiRecord.destroyed; }

void* NDIlib_recv_create_v3(const RecvCreateV3* create) {
    // Copies at most 63 bytes into a zeroed field of 64, so the last byte stays zero and even a
    // cut name is terminated.
    std::strncpy(fakeNdiRecord.recvName, create->source.ndiName, 63);
    fakeNdiRecord.recvColorFormat = create->colorFormat;
    fakeNdiRecord.recvBandwidth = create->bandwidth;
    fakeNdiRecord.recvAllowFields = create->allowVideoFields;
    fakeNdiRecord.recvNameNull = create->recvName == nullptr;
    return &instance;
}
std::int32_t NDIlib_recv_capture_v3(void*, VideoFrameV2* video, AudioFrameV3* audio, void*,
                                    std::uint32_t) {
    // The count is kept for the library, not the receiver, so a second receiver would continue the
    // sequence: video, audio, then 100 from there on. The timeout is ignored and each call returns
    // at once.
    ++fakeNdiRecord.captures;
    // A frame of 2 by 1 pixels whose stride of 8 bytes spans the whole pixel array.
    if (fakeNdiRecord.captures == 1) {
        *video = {2, 1, 0x41524742, 30000, 1001, 0, 0, 0, pixels, 8, nullptr, 0};
        return 1;
    }
    if (fakeNdiRecord.captures == 2) {
        *audio = {48000, 2,       2, 0, 0x70544c46, reinterpret_cast<std::uint8_t*>(samples),
                  8,     nullptr, 0};
        return 2;
    }
    return 100;  // a status change
}
void NDIlib_recv_free_video_v2(void*, const VideoFrameV2* video) {
    // Counts only a frame that comes back with the very pointer handed out by capture, so freeing
    // a copy would go unnoticed in the total.
    if (video->data == pixels) ++fakeNdiRecord.freedVideo;
}
void NDIlib_recv_free_audio_v3(void*, const AudioFrameV3* audio) {
    if (audio->data == reinterpret_cast<std::uint8_t*>(samples)) ++fakeNdiRecord.freedAudio;
}
void NDIlib_recv_destroy(void*) { ++fakeNdiRecord.destroyed; }

void* NDIlib_send_create(const SendCreate* create) {
    std::strncpy(fakeNdiRecord.sendName, create->ndiName, 63);
    fakeNdiRecord.sendClockVideo = create->clockVideo;
    fakeNdiRecord.sendClockAudio = create->clockAudio;
    return &instance;
}
void NDIlib_send_send_video_v2(void*, const VideoFrameV2* video) {
    fakeNdiRecord.sentVideoWidth = video->xres;
    fakeNdiRecord.sentVideoFourCC = video->fourCC;
    fakeNdiRecord.sentVideoRateN = video->frameRateN;
}
void NDIlib_send_send_audio_v2(void*, const AudioFrameV2* audio) {
    fakeNdiRecord.sentAudioSamples = audio->samples;
    fakeNdiRecord.sentAudioStride = audio->channelStride;
}
void NDIlib_send_destroy(void*) { ++fakeNdiRecord.destroyed; }
}
