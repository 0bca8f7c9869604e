/*
 * Checks the mixer's pure rules with tables of inputs and expected results: meter levels, fader
 * positions, filter value texts, device picker entries and monitor names. No engine or widget
 * takes part, so a failure points straight at a calculation. Table rows are traced by their input,
 * which names the failing row in the output.
 */
#include <gtest/gtest.h>

#include "audio/dsp/AudioFilterKind.h"
#include "ui/mixer/DevicePickerRules.h"
#include "ui/mixer/FilterTexts.h"
#include "ui/mixer/MeterMath.h"
#include "ui/mixer/OutputActions.h"
#include "ui/mixer/SliderScale.h"

namespace qm {
namespace {

// A true minus sign (U+2212) followed by the infinity sign (U+221E). Numeric readouts use the
// plain ASCII hyphen instead, so the two can't be swapped in the expected texts.
const std::string minusInfinity = "\u2212\u221E";

TEST(MeterMath, LevelsGiveDecibelsFillAndZone) {
    struct Case {
        float level;
        float dB;
        float fill;
        MeterZone zone;
    };
    // Decibels are 20 * log10(level) with a floor of -70, and the fill is the share of a 60 dB
    // track. Level 0.5 gives -6.02 dB, and (60 - 6.02) / 60 = 0.8997. Level 0.0001 would be -80 dB
    // but stops at -70, and 2.0 lies above full scale, so its fill stops at 1.
    const Case cases[] = {
        {1.0f, 0.0f, 1.0f, MeterZone::red},
        {0.5f, -6.0206f, 0.8997f, MeterZone::yellow},
        {0.0001f, -70.0f, 0.0f, MeterZone::green},
        {0.0f, -70.0f, 0.0f, MeterZone::green},  // a key the store lacks reads as 0
        {2.0f, 6.0206f, 1.0f, MeterZone::red},
        {0.1f, -20.0f, 0.6667f, MeterZone::green},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const float dB = meterDB(c.level);
        EXPECT_NEAR(dB, c.dB, 1e-3);
        EXPECT_NEAR(meterFraction(dB), c.fill, 1e-3);
        EXPECT_EQ(meterZone(dB), c.zone);
    }
}

TEST(MeterMath, ZoneBoundariesBelongToTheQuieterZone) {
    // Exactly -6 dB is already yellow and exactly -18 dB already green, while a hundredth of a
    // decibel more gives the louder zone.
    const std::pair<float, MeterZone> cases[] = {
        {-5.99f, MeterZone::red},   {-6.0f, MeterZone::yellow}, {-17.99f, MeterZone::yellow},
        {-18.0f, MeterZone::green}, {-60.0f, MeterZone::green},
    };
    for (const auto& [dB, zone] : cases) {
        SCOPED_TRACE(dB);
        EXPECT_EQ(meterZone(dB), zone);
    }
}

TEST(MeterMath, PeakReadoutAndMarker) {
    struct Case {
        float peak;
        bool clip;
        bool marker;
        std::string text;
    };
    // Clipping is flagged from 0.95, before full scale is reached. Text and marker give up at
    // different levels: 0.002 is about -54 dB and still has a marker although its text reads minus
    // infinity, while 0.001, at -60 dB, has neither. A peak just below 1 keeps its sign and reads
    // "-0".
    const Case cases[] = {
        {0.95f, true, true, "-0"},
        {0.999f, true, true, "-0"},
        {1.0f, true, true, "0"},
        {2.0f, true, true, "6"},
        {0.5f, false, true, "-6"},
        {0.002f, false, true, minusInfinity},
        {0.001f, false, false, minusInfinity},
        {0.0f, false, false, minusInfinity},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peak);
        const auto readout = peakReadout(c.peak);
        EXPECT_EQ(readout.clip, c.clip);
        EXPECT_EQ(readout.markerAt.has_value(), c.marker);
        EXPECT_EQ(readout.text, c.text);
    }
    // At or above full scale the marker's right edge sits on the end of the track.
    EXPECT_DOUBLE_EQ(peakMarkerX(*peakReadout(2.0f).markerAt, 100), 98);
    EXPECT_DOUBLE_EQ(peakMarkerX(*peakReadout(1.0f).markerAt, 100), 98);
    // 0.002 is -53.98 dB, which leaves 6.02 of the 60 dB, so the marker sits about a tenth of the
    // way along a track of 100.
    EXPECT_NEAR(peakMarkerX(*peakReadout(0.002f).markerAt, 100), 10, 0.1);
}

TEST(MeterMath, ScaleMarksAndLabelsAtHeight170) {
    // A height of 170 over 60 dB gives 17 units for each 6 dB. The last label would land on 170
    // but is held at 168.
    const std::vector<std::pair<std::string, double>> expected = {
        {"0", 0},     {"-6", 17},   {"-12", 34},  {"-18", 51},  {"-24", 68},   {"-30", 85},
        {"-36", 102}, {"-42", 119}, {"-48", 136}, {"-54", 153}, {"-inf", 168},
    };
    const auto labels = scaleLabels(170);
    ASSERT_EQ(labels.size(), expected.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(labels[i].text);
        EXPECT_EQ(labels[i].text, expected[i].first);
        EXPECT_NEAR(labels[i].y, expected[i].second, 1e-9);
        // The bottom label alone takes the tertiary style.
        EXPECT_EQ(labels[i].tertiary, i + 1 == labels.size());
    }
    // The marks are checked against the same rows as the labels, so meterMarks must not grow
    // longer than this table.
    for (std::size_t i = 0; i < meterMarks.size(); ++i)
        EXPECT_NEAR(markY(meterMarks[i], 170), expected[i].second, 1e-9);
}

TEST(FaderLaw, PositionsGainsAndReadouts) {
    struct Case {
        double min, max;
        double share;  // of the travel, from the bottom
        double gain;
        std::string readout;
    };
    // Gain is linear along the travel at 1000 steps per unit. On a 0 to 2 fader a quarter of the
    // travel is step 500 of 2000, which is gain 0.5 and reads "-6 dB".
    const Case cases[] = {
        {0, 2, 0.0, 0.0, minusInfinity}, {0, 2, 0.25, 0.5, "-6 dB"}, {0, 2, 0.5, 1.0, "+0 dB"},
        {0, 2, 1.0, 2.0, "+6 dB"},       {0, 1, 0.5, 0.5, "-6 dB"},  {0, 1, 1.0, 1.0, "+0 dB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.max) + " " + std::to_string(c.share));
        const auto scale = SliderScale::perUnit(c.min, c.max);
        EXPECT_EQ(scale.steps, int((c.max - c.min) * 1000));
        const int position = int(c.share * scale.steps);
        EXPECT_DOUBLE_EQ(scale.value(position), c.gain);  // unity exactly at mid-travel
        // The way back from gain to position must land on the same step, or a fader would shift
        // when its own value is shown again.
        EXPECT_EQ(scale.position(c.gain), position);
        EXPECT_EQ(gainReadout(float(scale.value(position))), c.readout);
    }
    // The cut-off is -60 dB: 0.001 sits on it and reads minus infinity, while 0.0011 is about
    // -59.2 dB and gets a number. 0.97 is about -0.3 dB and keeps its minus sign, where unity
    // reads "+0 dB".
    EXPECT_EQ(gainReadout(0.001f), minusInfinity);
    EXPECT_EQ(gainReadout(0.0011f), "-59 dB");
    EXPECT_EQ(gainReadout(0.97f), "-0 dB");
}

TEST(FaderLaw, ValuesOutsideTheRangeRestAtTheEnds) {
    const auto scale = SliderScale::perUnit(0, 1);
    EXPECT_EQ(scale.position(2.0), 1000);
    EXPECT_EQ(scale.position(-1.0), 0);
    // Converting NaN or a huge double to int is undefined in C++, so the position has to be
    // bounded before the conversion. NaN rests at the bottom.
    EXPECT_EQ(scale.position(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(scale.position(1e300), 1000);
    // overRange splits the span into 1000 steps whatever its width. From 20 to 400 a step is 0.38,
    // so 210, which is 190 above the start, falls on step 500.
    const auto filter = SliderScale::overRange(20, 400);
    EXPECT_EQ(filter.steps, 1000);
    EXPECT_DOUBLE_EQ(filter.value(0), 20);
    EXPECT_DOUBLE_EQ(filter.value(1000), 400);
    EXPECT_EQ(filter.position(210), 500);
}

// Returns a reference into the list from paramSpecs, so that list must outlive the call. An
// unknown key throws, which fails the test and names the key.
const FilterParam& row(AudioFilterKind kind, const std::string& key) {
    for (const auto& each : paramSpecs(kind))
        if (each.key == key) return each;
    throw std::runtime_error("no row " + key);
}

TEST(FilterTexts, ValueTextsByUnitAndKey) {
    struct Case {
        AudioFilterKind kind;
        std::string key;
        double value;
        std::string text;
    };
    using K = AudioFilterKind;
    // Whole-number texts cut the fraction off: 999.9 reads 999 and 120.7 reads 120. The high-pass
    // filter reads "off" until it reaches 21. Attack shows one decimal below 10 ms, so 9.96
    // becomes "10.0 ms" while 10 itself is "10 ms". In doubles 0.29 * 100 comes to just under 29,
    // so plain cutting would give 28%.
    const Case cases[] = {
        {K::eq, "hpfHz", 20, "off"},
        {K::eq, "hpfHz", 20.5, "off"},
        {K::eq, "hpfHz", 21, "21 Hz"},
        {K::eq, "midHz", 999.9, "999 Hz"},
        {K::compressor, "attackMs", 9.96, "10.0 ms"},
        {K::compressor, "attackMs", 10, "10 ms"},
        {K::compressor, "releaseMs", 120.7, "120 ms"},
        {K::eq, "lowGain", 0, "+0.0 dB"},
        {K::compressor, "threshold", -18, "-18 dB"},
        {K::gate, "rangeDb", 60, "60 dB"},
        {K::compressor, "ratio", 3, "3.0:1"},
        {K::noiseReduction, "strength", 0.7, "70%"},
        {K::eq, "midQ", 1, "1.00"},
        // Binary fractions just under a whole number read as that number.
        {K::noiseReduction, "strength", 0.29, "29%"},
        {K::noiseReduction, "smoothing", 0.57, "57%"},
        // Stored values far outside a row read at its end.
        {K::eq, "midHz", 1e300, "6000 Hz"},
        {K::noiseReduction, "strength", -1e300, "0%"},
        {K::gate, "holdMs", 1e20, "500 ms"},
        {K::limiter, "ceilingDb", std::numeric_limits<double>::quiet_NaN(), "-1 dB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + " " + std::to_string(c.value));
        EXPECT_EQ(filterValueText(row(c.kind, c.key), c.value), c.text);
    }
}

TEST(FilterTexts, KindTitlesAndSymbols) {
    const std::tuple<AudioFilterKind, std::string, std::string> cases[] = {
        {AudioFilterKind::eq, "Equaliser", "slider.vertical.3"},
        {AudioFilterKind::compressor, "Compressor", "waveform.path.ecg"},
        {AudioFilterKind::limiter, "Limiter", "arrow.down.to.line.compact"},
        {AudioFilterKind::gate, "Noise gate", "door.left.hand.closed"},
        {AudioFilterKind::noiseReduction, "Noise reduction", "wind"},
    };
    for (const auto& [kind, title, symbol] : cases) {
        EXPECT_EQ(filterKindTitle(kind), title);
        EXPECT_EQ(filterKindSymbol(kind), symbol);
    }
}

TEST(DevicePickerRules, EntriesMatchWholeDevicesOrUIDs) {
    const std::vector<AudioOutputDevice> devices = {{3, "Desk Speakers", "desk", 48000},
                                                    {7, "Headset", "headset", 44100}};
    // Entry 0 means no device, so the device at list index i has entry i + 1. The program's device
    // must match in id, name and uid; its last field is ignored, as 0 against 44100 still matches.
    EXPECT_EQ(programPickerIndex(devices, std::nullopt), 0);
    EXPECT_EQ(programPickerIndex(devices, AudioOutputDevice{7, "Headset", "headset", 0}), 2);
    // Gone from the list, or listed under another name or id: no entry is marked.
    EXPECT_EQ(programPickerIndex(devices, AudioOutputDevice{9, "Headset", "headset", 0}), -1);
    EXPECT_EQ(programPickerIndex(devices, AudioOutputDevice{7, "Renamed", "headset", 0}), -1);
    EXPECT_EQ(programPickerIndex({}, AudioOutputDevice{7, "Headset", "headset", 0}), -1);

    // Monitors are matched by uid alone, and an unknown uid falls back to entry 0, where the
    // program picker gives -1.
    EXPECT_EQ(monitorPickerIndex(devices, std::nullopt), 0);
    EXPECT_EQ(monitorPickerIndex(devices, std::string("desk")), 1);
    EXPECT_EQ(monitorPickerIndex(devices, std::string("unplugged")), 0);
}

TEST(OutputActions, NewMonitorsAreNumberedByCount) {
    // The number is the count of existing monitors plus one.
    EXPECT_EQ(nextMonitorName(0), "Monitor 1");
    EXPECT_EQ(nextMonitorName(2), "Monitor 3");
}

}  // namespace
}  // namespace qm
