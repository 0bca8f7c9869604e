/*
 * Opens the filter editor on a filter of channel "mic" and works its sliders, switch and remove
 * button, then checks the engine's filter list, the labels and the sound. Filters come either from
 * the store, written before the engine is first built, or from addFilter on a running engine. The
 * sound checks push a tone through the channel and measure its peak at the program tap, so they
 * cover the path from the widget to the audio chain.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "GoldenImage.h"
#include "MixerEngineHarness.h"
#include "audio/AudioMixerEngine.h"
#include "ui/mixer/FilterEditor.h"
#include "ui/mixer/ValueSlider.h"

namespace qm {
namespace {

// The floor turns silence into -240 dB instead of minus infinity.
double dB(double linear) { return 20 * std::log10(std::max(linear, 1e-12)); }

class FilterEditorTest : public test::MixerEngineHarness {
  protected:
    // A filter of `kind` on channel "mic", stored with these parameters before the engine starts.
    Uuid storeFilter(AudioFilterKind kind, const Json& params) {
        const Uuid id = Uuid::generate();
        Json filter = {{"id", id.toString()},
                       {"kind", std::string(enumToString(audioFilterKindNames, kind))},
                       {"enabled", true},
                       {"params", params}};
        // The map from channel id to filter list is stored as dumped JSON text inside a string
        // value, not as nested JSON.
        settings_->setString("Quillmarrow.channelFilters",
                             Json{{"mic", Json::array({filter})}}.dump());
        return id;
    }
    const AudioFilterConfig& filter(std::size_t index = 0) {
        // Refers into the engine's own list, so fetch it again after a change instead of keeping
        // it; at() throws if the channel or the index is missing.
        return engine().channelFilters().at("mic").at(index);
    }
    // Moves a slider as the operator would, to the position of `value`.
    static void move(ValueSlider& slider, double value) {
        // The slider holds whole positions, so the value that comes back is just near the one
        // asked for. Tests allow for this, for example 0.02 on a ratio of 10 or 6 Hz at 2000 Hz.
        slider.setSliderPosition(slider.scale().position(value));
    }
};

TEST_F(FilterEditorTest, AMissingKeyShowsTheDefaultAndMovingItsSliderAddsIt) {
    const Uuid id = storeFilter(AudioFilterKind::compressor, {{"threshold", -30.0}});
    FilterEditor editor(engine(), "mic", id);
    ASSERT_TRUE(editor.showsFilter());
    EXPECT_EQ(editor.valueLabel("ratio")->text(), "3.0:1");
    EXPECT_EQ(editor.slider("ratio")->value(), editor.slider("ratio")->scale().position(3));
    EXPECT_EQ(editor.valueLabel("threshold")->text(), "-30 dB");
    // Showing a default must not write it into the filter; the key appears once the slider moves.
    EXPECT_FALSE(filter().params.contains("ratio"));

    move(*editor.slider("ratio"), 10);
    EXPECT_NEAR(filter().params.at("ratio"), 10, 0.02);
    EXPECT_EQ(editor.valueLabel("ratio")->text(), "10.0:1");
}

TEST_F(FilterEditorTest, AHugeStoredValueReadsAtTheRowsEndAndStaysUntilMoved) {
    const Uuid id = storeFilter(AudioFilterKind::eq, {{"midHz", 1e300}, {"midQ", -1e300}});
    FilterEditor editor(engine(), "mic", id);
    EXPECT_EQ(editor.valueLabel("midHz")->text(), "6000 Hz");
    // Positions run from 0 to 1000, so 1e300 sits at the top end and -1e300 at the bottom.
    EXPECT_EQ(editor.slider("midHz")->value(), 1000);
    EXPECT_EQ(editor.valueLabel("midQ")->text(), "0.30");
    EXPECT_EQ(editor.slider("midQ")->value(), 0);
    // Compared exactly: the limit applies to what is shown, while the stored number is left alone.
    EXPECT_EQ(filter().params.at("midHz"), 1e300);
    move(*editor.slider("midHz"), 2000);
    EXPECT_NEAR(filter().params.at("midHz"), 2000, 6);
}

TEST_F(FilterEditorTest, TheSwitchBypassesAndRemoveLeavesThePlaceholder) {
    addPushed("mic");
    engine().addFilter(AudioFilterKind::gate, "mic");
    FilterEditor editor(engine(), "mic", filter().id);
    ASSERT_TRUE(editor.enableSwitch()->isChecked());

    editor.enableSwitch()->click();
    // Bypassing keeps the filter in the list and just clears its flag.
    ASSERT_EQ(engine().channelFilters().at("mic").size(), 1u);
    EXPECT_FALSE(filter().enabled);
    EXPECT_FALSE(editor.enableSwitch()->isChecked());

    editor.removeButton()->click();
    EXPECT_TRUE(engine().channelFilters().at("mic").empty());
    EXPECT_FALSE(editor.showsFilter());
    EXPECT_EQ(editor.size(), QSize(1, 1));
}

TEST_F(FilterEditorTest, ASliderMoveForAFilterThatIsGoneAppliesAndSavesNothing) {
    addPushed("mic");
    engine().addFilter(AudioFilterKind::limiter, "mic");
    FilterEditor editor(engine(), "mic", filter().id);
    ValueSlider* ceiling = editor.slider("ceilingDb");
    // Removes the filter through the engine and not the editor's button, so the slider fetched
    // above now belongs to a filter that is gone.
    engine().removeFilter(filter().id, "mic");
    settings_->sync();
    const auto stored = settings_->stringValue("Quillmarrow.channelFilters");
    int changes = 0;
    // Connected after the removal, so that its own signal is not counted.
    QObject::connect(&engine(), &AudioMixerEngine::channelFiltersChanged, [&] { ++changes; });

    move(*ceiling, -12);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(settings_->stringValue("Quillmarrow.channelFilters"), stored);
    EXPECT_TRUE(engine().channelFilters().at("mic").empty());
}

TEST_F(FilterEditorTest, ChangesAreHeardFromTheNextBlock) {
    auto& mic = addPushed("mic");
    engine().addFilter(AudioFilterKind::limiter, "mic");
    FilterEditor editor(engine(), "mic", filter().id);

    EXPECT_NEAR(dB(peakOfNextBlock(mic, 0.9)), -1.0, 0.1);

    move(*editor.slider("ceilingDb"), -12);
    // -12 dB is about 0.25 in linear terms, far below the 0.9 pushed in.
    EXPECT_LE(dB(peakOfNextBlock(mic, 0.9)), -12.0 + 0.1);

    editor.enableSwitch()->click();
    EXPECT_NEAR(peakOfNextBlock(mic, 0.9), 0.9, 0.01);

    // Switching back on must bring back the -12 dB ceiling, so bypass may not reset the
    // parameters.
    editor.enableSwitch()->click();
    EXPECT_LE(dB(peakOfNextBlock(mic, 0.9)), -12.0 + 0.1);
    editor.removeButton()->click();
    EXPECT_NEAR(peakOfNextBlock(mic, 0.9), 0.9, 0.01);
}

TEST_F(FilterEditorTest, EachKindMatchesItsGolden) {
    addPushed("mic");
    for (const auto kind : allAudioFilterKinds()) {
        SCOPED_TRACE(std::string(enumToString(audioFilterKindNames, kind)));
        engine().addFilter(kind, "mic");
        const auto& list = engine().channelFilters().at("mic");
        // The filters pile up on "mic" from one kind to the next, and the newest is the last.
        FilterEditor editor(engine(), "mic", list.back().id);
        editor.setAutoFillBackground(true);
        const QImage picture = editor.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(picture.width(), 250);
        EXPECT_TRUE(test::matchesGolden(
            picture, "filter_editor_" + std::string(enumToString(audioFilterKindNames, kind))));
    }
}

}  // namespace
}  // namespace qm
