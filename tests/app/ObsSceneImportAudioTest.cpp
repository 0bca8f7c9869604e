/*
 * Imports an OBS collection into a model whose audio system is a real PulseAudio connection to a
 * private server. The setup starts the server, loads two sine sources, makes the second the
 * default, connects, and only then builds the model and lists its devices. The test then checks
 * which mixer channels the import created.
 */
#include <gtest/gtest.h>

#include "AppModelFixture.h"
#include "ChildProcess.h"
#include "PulseAudioServer.h"
#include "app/ObsSceneImport.h"
#include "audio/AudioMixerEngine.h"
#include "platform/audio/PulseAudioSystem.h"

namespace qm {
namespace {

// The collection's audio sources on a private sound server with two sine sources, the second
// the server's default.
class OBSImportOnSoundServer : public testing::Test {
  protected:
    void SetUp() override {
        if (!test::isInstalled("pulseaudio")) GTEST_SKIP() << "pulseaudio is not installed";
        server = std::make_unique<test::PulseAudioServer>();
        ASSERT_TRUE(server->isRunning()) << "pulseaudio did not start";
        // pactl prints the index of the module it loaded, so an empty answer means the source was
        // not created.
        for (const char* name : {"qm_sine_a", "qm_sine_b"})
            ASSERT_FALSE(server
                             ->pactl(std::string("load-module module-sine-source source_name=") +
                                     name + " rate=48000 frequency=440")
                             .empty());
        server->pactl("set-default-source qm_sine_b");
        auto connected = PulseAudioSystem::connect(server->server(), f.clock);
        ASSERT_TRUE(connected) << connected.error().message();
        system = std::move(*connected);
        f.audioSystem = system.get();
        f.screens.content.displays = {{1, 0, 0, 1920, 1080}};
        f.build().refreshDevices();
    }
    // The model uses `system` through a plain pointer in the fixture. `system` is declared after
    // `f` and would be destroyed first, so the model has to go before either.
    void TearDown() override { f.model.reset(); }

    std::size_t channelsWithID(const std::string& id) {
        const auto& rows = f.model->audioMixer().channels();
        return std::size_t(std::count_if(rows.begin(), rows.end(),
                                         [&](const ChannelInfo& row) { return row.id == id; }));
    }

    std::unique_ptr<test::PulseAudioServer> server;
    test::AppModelFixture f;
    std::unique_ptr<PulseAudioSystem> system;
    test::TempDir dir;
};

TEST_F(OBSImportOnSoundServer, TheDefaultAndANamedSourceGiveOneChannelAndDesktopAudioTheSystem) {
    const auto file = dir / "audio.json";
    test::writeFile(file, R"({
        "DesktopAudioDevice1": {"id": "pulse_output_capture", "name": "Desktop Audio",
                                "settings": {"device_id": "default"}},
        "AuxAudioDevice1": {"id": "pulse_input_capture", "name": "Mic/Aux",
                            "settings": {"device_id": "default"}},
        "sources": [
            {"id": "pulse_input_capture", "name": "Sine", "settings": {"device_id": "qm_sine_b"}},
            {"id": "pulse_input_capture", "name": "Gone",
             "settings": {"device_id": "alsa_input.unplugged"}}]})");
    const auto result = importOBSSceneCollection(file, *f.model);
    // Three sources are counted, Desktop Audio, Mic/Aux and Sine, although Mic/Aux as the default
    // and Sine by name both lead to qm_sine_b and share one channel. The collection has no scene,
    // hence no layout.
    EXPECT_EQ(result, (OBSImportResult{0, 3, {"Gone (audio source)"}}));
    EXPECT_EQ(channelsWithID("qm_sine_b"), 1u);
    EXPECT_EQ(channelsWithID("qm_sine_a"), 0u);
    EXPECT_EQ(channelsWithID("sysaudio"), 1u);
    EXPECT_EQ(f.model->devices().defaultAudioInputUID(), "qm_sine_b");
}

}  // namespace
}  // namespace qm
