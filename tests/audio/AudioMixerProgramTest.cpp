/*
 * Runs a list of changes to the program output and checks that each one emits programChanged
 * exactly once, then repeats settings that already hold and checks that nothing is emitted. The
 * steps build on one another: the output has to be chosen before it can go offline and come back.
 */
#include <gtest/gtest.h>

#include "MixerEngineFixture.h"

namespace qm::test {
namespace {

using AudioMixerProgramTest = MixerEngineFixture;

// Everything the program's row shows is announced, and only a change announces it.
TEST_F(AudioMixerProgramTest, ProgramStateChangesAreAnnounced) {
    system_.backend.outputs = {{1, "Speakers", "speakers", 48000}};
    int announced = 0;
    QObject::connect(engine_.get(), &AudioMixerEngine::programChanged, [&] { ++announced; });
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"gain", [&] { engine_->setProgramMasterGain(0.5f); }},
        {"mute", [&] { engine_->setProgramMuted(true); }},
        {"output", [&] { engine_->setProgramOutput(engine_->deviceWithUID("speakers")); }},
        {"offline",
         [&] {
             system_.backend.outputs.clear();
             engine_->refreshOutputDevices();
         }},
        {"online again",
         [&] {
             // The device returns with id 3 instead of 1 but the same UID, by which the engine
             // knows it again.
             system_.backend.outputs = {{3, "Speakers", "speakers", 48000}};
             engine_->refreshOutputDevices();
         }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        const int before = announced;
        step();
        EXPECT_EQ(announced, before + 1);
    }
    // Gain, mute and device list already have these values, so none of the three calls may
    // announce anything.
    const int before = announced;
    engine_->setProgramMasterGain(0.5f);
    engine_->setProgramMuted(true);
    engine_->refreshOutputDevices();
    EXPECT_EQ(announced, before);
}

}  // namespace
}  // namespace qm::test
