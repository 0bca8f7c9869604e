/*
 * Builds a mixer engine on fake devices and hand-driven clocks, with its settings in a file inside
 * a temporary data directory. Tests add channels, push samples into them and tick the mix clock,
 * then read the program tap's level or look at the rows and the stored routing. The engine owns
 * its mix clock and the fixture keeps a plain pointer to it, so every engine has to come from the
 * one factory method that refreshes that pointer. A restart replaces both the engine and the
 * settings object but keeps the file.
 */
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AudioTestSignals.h"
#include "FakeAudioSystem.h"
#include "LockedManualMainQueue.h"
#include "TempDir.h"
#include "audio/AudioMixerEngine.h"
#include "base/Settings.h"

namespace qm::test {

inline constexpr const char* routingKey = "Quillmarrow.channelRouting";
inline constexpr const char* orderKey = "Quillmarrow.channelOrder";

// The engine over fake devices, with its settings in a real file that a second engine can read
// back.
class MixerEngineFixture : public ::testing::Test {
  protected:
    MixerEngineFixture() { engine_ = makeEngine(); }

    // mixClock_ follows the newest engine made here, while tapLevel reads the sinks of engine_.
    // The two belong together only when the result is stored in engine_.
    std::shared_ptr<AudioMixerEngine> makeEngine() {
        auto clock = std::make_unique<ManualMixClock>();
        mixClock_ = clock.get();
        return std::make_shared<AudioMixerEngine>(system_, *settings_, queue_, hostClock_,
                                                  std::move(clock),
                                                  AudioMixerEngine::Options{false});
    }
    // A new engine on the same file, as after a restart.
    void restart() {
        // The engine was given *settings_, so it goes first, before that object is replaced.
        engine_.reset();
        settings_ = std::make_unique<Settings>(file_);
        engine_ = makeEngine();
    }
    AudioTrackProcessor& addPushed(const std::string& id, bool afv = false,
                                   std::optional<std::string> video = std::nullopt) {
        return engine_->addSourceChannel(id, "Name " + id, "network", afv, std::move(video));
    }
    // An unknown id records a failure but still returns row 0, because a method with a result
    // cannot use ASSERT. With no channels at all, at() throws.
    const AudioMixerEngine::ChannelInfo& row(const std::string& id) {
        const auto index = engine_->channelIndex(id);
        EXPECT_TRUE(index) << id;
        return engine_->channels().at(index.value_or(0));
    }
    std::vector<std::string> rowIDs() const {
        std::vector<std::string> ids;
        for (const auto& each : engine_->channels()) ids.push_back(each.id);
        return ids;
    }
    std::string fileBytes() const { return readFile(file_); }
    // Returns a null JSON value when the key is absent, so a test can tell that apart from an
    // empty object. Malformed text makes parse throw.
    nlohmann::json storedRouting() {
        const auto text = settings_->stringValue(routingKey);
        return text ? nlohmann::json::parse(*text) : nlohmann::json();
    }
    void storeRouting(const std::string& text) { settings_->setString(routingKey, text); }
    // The level of the program tap over `blocks` blocks of the internal clock.
    double tapLevel(int blocks = 4) {
        double level = 0;
        // Keeps the loudest block's RMS on channel 0, not an average over the blocks.
        engine_->sinks().setProgramAudioSink([&level](const PcmBuffer& block, double) {
            level = std::max(level, rms(block.floatChannel(0), block.frameLength()));
        });
        for (int i = 0; i < blocks; ++i) mixClock_->tick(1024);
        engine_->deliverProgramBlocks();
        // The sink holds a reference to the local level, so it must be removed before this method
        // returns.
        engine_->sinks().setProgramAudioSink({});
        return level;
    }
    static void pushTone(AudioTrackProcessor& channel, std::uint32_t frames = 8192) {
        channel.ingestPCMBuffer(makeBlock(frames, sine(1000, 0.5)));
    }

    ScopedDataDir dataDir_;  // the audio log
    // Members are built in the order written: the path needs dataDir_, settings_ needs the path
    // and queue_ needs hostClock_. Destruction runs backwards, so engine_ goes before everything
    // it was given.
    std::filesystem::path file_ = dataDir_.path() / "preferences.json";
    std::unique_ptr<Settings> settings_ = std::make_unique<Settings>(file_);
    ManualHostClock hostClock_{100.0};
    LockedManualMainQueue queue_{hostClock_};
    FakeAudioSystem system_;
    ManualMixClock* mixClock_ = nullptr;
    std::shared_ptr<AudioMixerEngine> engine_;
};

}  // namespace qm::test
