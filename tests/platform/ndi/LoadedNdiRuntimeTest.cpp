/*
 * Drives LoadedNdiRuntime against a real shared library and checks both directions of the C
 * boundary. Settings and outgoing frames are read back from the library's exported record, while
 * source names and captured frames are compared with the constants the library serves. The steps
 * depend on their order: the folder variable is set before opening, the record is found after it,
 * and the captures follow the library's fixed sequence.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "FakeNdiRecord.h"
#include "platform/ndi/LoadedNdiRuntime.h"

namespace qm::ndi {
namespace {

// The runtime is looked for in the folder NDI_RUNTIME_DIR_V6 names; the fake library stands in.
TEST(LoadedNdiRuntimeTest, CallsCrossTheCBoundaryWithTheirSettingsAndFrames) {
    const std::filesystem::path library = QM_FAKE_NDI_LIBRARY;
    setenv("NDI_RUNTIME_DIR_V6", library.parent_path().c_str(), 1);
    auto runtime = LoadedNdiRuntime::open();
    ASSERT_TRUE(runtime);
    // RTLD_NOLOAD gives a handle only if this file is already loaded. It therefore proves that
    // open() loaded this library, and the record found is the one its calls write to.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(handle);
    auto* record = static_cast<FakeNdiRecord*>(dlsym(handle, "fakeNdiRecord"));
    ASSERT_TRUE(record);

    EXPECT_TRUE(runtime->initialize());
    EXPECT_EQ(runtime->version(), "fake 1.0");
    const auto finder = runtime->createFinder({});
    EXPECT_TRUE(record->findShowLocal);
    EXPECT_TRUE(record->findGroupsNull);
    EXPECT_EQ(runtime->currentSources(finder), (std::vector<std::string>{"HOST (A)", "HOST (B)"}));

    ReceiverSettings settings;
    settings.sourceName = "HOST (A)";
    const auto receiver = runtime->createReceiver(settings);
    EXPECT_STREQ(record->recvName, "HOST (A)");
    EXPECT_EQ(record->recvColorFormat, 0);
    EXPECT_EQ(record->recvBandwidth, 100);
    EXPECT_FALSE(record->recvAllowFields);
    EXPECT_TRUE(record->recvNameNull);
    VideoFrame video;
    AudioFrame audio;
    ASSERT_EQ(runtime->capture(receiver, video, audio, 10), CaptureResult::video);
    EXPECT_EQ(video.width, 2);
    EXPECT_EQ(video.lineStride, 8);
    // The last of the eight bytes, reached through the library's own pointer.
    EXPECT_EQ(video.data[7], 8);
    runtime->freeVideo(receiver, video);
    ASSERT_EQ(runtime->capture(receiver, video, audio, 10), CaptureResult::audio);
    EXPECT_EQ(audio.fourCC, kFourCCPlanarFloat);
    EXPECT_EQ(audio.channelStride, 8);
    runtime->freeAudio(receiver, audio);
    EXPECT_EQ(runtime->capture(receiver, video, audio, 10), CaptureResult::other);
    // These reach 1 only if the runtime passes back the original data pointers.
    EXPECT_EQ(record->freedVideo, 1);
    EXPECT_EQ(record->freedAudio, 1);

    const auto sender = runtime->createSender({"Quillmarrow Program", {}, false, false});
    EXPECT_STREQ(record->sendName, "Quillmarrow Program");
    EXPECT_FALSE(record->sendClockVideo || record->sendClockAudio);
    std::uint8_t pixels[16] = {};
    VideoFrame frame;
    frame.width = 4;
    frame.height = 1;
    frame.fourCC = kFourCCBGRA;
    frame.frameRateNumerator = 60000;
    frame.frameRateDenominator = 1000;
    frame.data = pixels;
    frame.lineStride = 16;
    runtime->sendVideo(sender, frame);
    EXPECT_EQ(record->sentVideoWidth, 4);
    EXPECT_EQ(record->sentVideoFourCC, kFourCCBGRA);
    EXPECT_EQ(record->sentVideoRateN, 60000);
    float samples[8] = {};
    runtime->sendAudio(
        sender, {48000, 2, 4, 16, kFourCCPlanarFloat, reinterpret_cast<std::uint8_t*>(samples)});
    EXPECT_EQ(record->sentAudioSamples, 4);
    // Four float samples take 16 bytes per channel. The sending struct has no fourCC, so a
    // mixed-up layout would show in this stride.
    EXPECT_EQ(record->sentAudioStride, 16);

    runtime->destroySender(sender);
    runtime->destroyReceiver(receiver);
    runtime->destroyFinder(finder);
    EXPECT_EQ(record->destroyed, 3);
    // Drops the extra reference taken by dlopen above; the record isn't read after this.
    dlclose(handle);
}

}  // namespace
}  // namespace qm::ndi
