/*
 * Checks how a filter chain applies a list of configurations: which blocks it keeps, when new
 * parameters take effect, and how order and the enabled flag shape the sound. The tests call
 * setConfigs, push constant audio through process, and then look at the last output sample or at
 * the blocks returned by entries. Gate gain serves as the visible running state, since it stays
 * low after closing and is 1 in a freshly prepared gate.
 */
#include <gtest/gtest.h>

#include "AudioTestSignals.h"
#include "audio/dsp/FilterChain.h"
#include "audio/dsp/GateDSP.h"

namespace qm {
namespace {

AudioFilterConfig config(AudioFilterKind kind, FilterParams params = {}) {
    AudioFilterConfig c = AudioFilterConfig::make(kind);
    for (const auto& [key, value] : params) c.params[key] = value;
    return c;
}

// Returns the last sample of channel 0, by which time the blocks have had the whole run to settle.
// More frames give slow envelopes longer.
float processConstant(FilterChain& chain, float value, std::uint32_t frames = 1024) {
    PcmBuffer buffer = test::makeBlock(frames, [value](std::uint64_t) { return value; });
    chain.process(buffer);
    return buffer.floatChannel(0)[frames - 1];
}

// Both the index check and the cast throw on a mismatch, so a wrong slot or kind fails the test.
GateDSP& gateOf(const FilterChain& chain, std::size_t index) {
    return dynamic_cast<GateDSP&>(*chain.entries().at(index).dsp);
}

TEST(FilterChainTest, EmptyChainLeavesAudioUntouched) {
    FilterChain chain;
    EXPECT_EQ(processConstant(chain, 0.3f), 0.3f);
    // An equalizer at its defaults has no active section, hence the exact comparison.
    chain.setConfigs({config(AudioFilterKind::eq)});
    EXPECT_EQ(processConstant(chain, 0.3f), 0.3f);
}

TEST(FilterChainTest, RetuningKeepsEveryBlockAndItsRunningState) {
    FilterChain chain;
    auto gate = config(AudioFilterKind::gate, {{"threshold", 0}});
    auto eq = config(AudioFilterKind::eq);
    chain.setConfigs({gate, eq});
    const auto before = chain.entries();
    // 0.1 is -20 dB, below the 0 dB threshold, and 48000 frames give the gate a full second to
    // close.
    processConstant(chain, 0.1f, 48000);  // the gate closes
    const float closedGain = gateOf(chain, 0).currentGain();
    ASSERT_LT(closedGain, 0.01f);

    gate.params["releaseMs"] = 300;  // a slider drag
    eq.params["lowGain"] = 3;
    chain.setConfigs({gate, eq});
    const auto after = chain.entries();
    ASSERT_EQ(after.size(), 2u);
    // The same pointers mean that the blocks were retuned and not rebuilt.
    EXPECT_EQ(after[0].dsp, before[0].dsp);
    EXPECT_EQ(after[1].dsp, before[1].dsp);
    EXPECT_FLOAT_EQ(gateOf(chain, 0).currentGain(), closedGain);  // no jump back open

    // A new filter beside them is prepared on its own; the old ones still keep their state.
    chain.setConfigs({gate, eq, config(AudioFilterKind::gate)});
    EXPECT_FLOAT_EQ(gateOf(chain, 0).currentGain(), closedGain);
    EXPECT_EQ(gateOf(chain, 2).currentGain(), 1.0f);

    // A change of format re-prepares everything.
    chain.prepare(44100, 2);
    EXPECT_EQ(gateOf(chain, 0).currentGain(), 1.0f);
}

TEST(FilterChainTest, ARunningBlockTakesItsNewParametersAtTheNextBlock) {
    FilterChain chain;
    auto trim = config(AudioFilterKind::compressor, {{"threshold", 0}, {"makeupDb", 0}});
    chain.setConfigs({trim});
    EXPECT_FLOAT_EQ(processConstant(chain, 0.1f), 0.1f);
    const auto block = chain.entries().at(0).dsp;
    for (double makeup : {6.0, 12.0}) {  // two edits before the next block: the newest holds
        trim.params["makeupDb"] = makeup;
        chain.setConfigs({trim});
    }
    EXPECT_EQ(chain.entries().at(0).dsp, block);
    // 12 dB is a factor of 3.981, giving about 0.398; had the 6 dB edit held, the result would be
    // about 0.2.
    EXPECT_NEAR(processConstant(chain, 0.1f), 0.1f * 3.981f, 0.002f);
}

TEST(FilterChainTest, OrderAndEnablingDecideWhatRuns) {
    FilterChain chain;
    auto boost = config(AudioFilterKind::compressor, {{"threshold", 0}, {"makeupDb", 12}});
    auto limit = config(AudioFilterKind::limiter, {{"ceilingDb", -6}});
    chain.setConfigs({boost, limit});
    const float limitedLast = processConstant(chain, 0.25f, 4800);
    // The boost lifts 0.25 to about 0.995, and the limiter after it holds that to -6 dB, or 0.501.
    EXPECT_LE(limitedLast, 0.5012f);

    FilterChain reversed;
    reversed.setConfigs({limit, boost});
    // Here the limiter sees 0.25, about -12 dB and under its ceiling, so the boost afterwards goes
    // unchecked.
    EXPECT_NEAR(processConstant(reversed, 0.25f, 4800), 0.25f * 3.98f, 0.02f);

    boost.enabled = false;
    chain.setConfigs({boost, limit});
    // A disabled filter keeps its entry but is passed over, while one left out of the list, as
    // below, loses its entry.
    EXPECT_EQ(chain.entries().size(), 2u);
    EXPECT_FLOAT_EQ(processConstant(chain, 0.25f, 4800), 0.25f);

    chain.setConfigs({limit});
    EXPECT_EQ(chain.entries().size(), 1u);
}

}  // namespace
}  // namespace qm
