#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "AudioTestSignals.h"
#include "FakeAudioSystem.h"
#include "KitApplication.h"
#include "LockedManualMainQueue.h"
#include "TempDir.h"
#include "audio/AudioMixerEngine.h"
#include "base/Settings.h"

namespace qm::test {

// The engine over fake devices and a manual mix clock, with its preferences in a real file saved
// through the coalesced save on a manual clock and queue, as the studio saves them.
class MixerEngineHarness : public ::testing::Test {
  protected:
    MixerEngineHarness() { kitApplication(); }

    void makeEngine() {
        auto clock = std::make_unique<ManualMixClock>();
        mixClock_ = clock.get();
        engine_ =
            std::make_unique<AudioMixerEngine>(system_, *settings_, queue_, hostClock_,
                                               std::move(clock), AudioMixerEngine::Options{false});
    }
    AudioMixerEngine& engine() {
        if (!engine_) makeEngine();
        return *engine_;
    }
    AudioTrackProcessor& addPushed(const std::string& id) {
        return engine().addSourceChannel(id, "Name " + id, "network", false, std::nullopt);
    }
    // The largest sample the program tap hears over `blocks` blocks of the mix clock.
    double tapPeak(int blocks) {
        double peak = 0;
        engine().sinks().setProgramAudioSink([&peak](const PcmBuffer& block, double) {
            const float* samples = block.floatChannel(0);
            for (std::uint32_t i = 0; i < block.frameLength(); ++i)
                peak = std::max(peak, double(std::fabs(samples[i])));
        });
        for (int i = 0; i < blocks; ++i) mixClock_->tick(1024);
        engine().deliverProgramBlocks();
        engine().sinks().setProgramAudioSink({});
        return peak;
    }
    // Pushes one tone block of `frames` and returns the peak the program tap hears of it.
    double peakOfNextBlock(AudioTrackProcessor& channel, double amplitude,
                           std::uint32_t frames = 4096) {
        tapPeak(8);  // drains what earlier blocks left
        channel.ingestPCMBuffer(makeBlock(frames, sine(1000, amplitude)));
        return tapPeak(int(frames / 1024) + 2);
    }

    ScopedDataDir dataDir_;
    std::filesystem::path file_ = dataDir_.path() / "preferences.json";
    ManualHostClock hostClock_{100.0};
    LockedManualMainQueue queue_{hostClock_};
    std::unique_ptr<Settings> settings_ = std::make_unique<Settings>(file_, queue_, hostClock_);
    FakeAudioSystem system_;
    ManualMixClock* mixClock_ = nullptr;
    std::unique_ptr<AudioMixerEngine> engine_;
};

}  // namespace qm::test
