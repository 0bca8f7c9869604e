/*
 * Plays short sound files through the mixer's sound effect channel and listens at the program tap
 * and at a monitor device. The files are written on the spot with known samples, so what is heard
 * can be compared frame by frame with what was stored. No real time passes: render() ticks the mix
 * clock for the program, pull() draws from the monitor bus, and the meter test moves the host
 * clock. Most sounds start after one rendered block, which lets the channel's volume settle.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ChildProcess.h"
#include "LogCapture.h"
#include "MixerEngineFixture.h"
#include "WavFile.h"

namespace qm {
namespace {

using test::writeWav;

// What a 16-bit file holds for `value`.
float stored(float value) { return float(std::lround(value * 32767)) / 32768.0f; }

// Sets the sound channel to level 1 and collects the program's left channel in tap_. The sink
// holds a pointer to the fixture and appends during render(), so tap_ has the frames of the latest
// render() alone.
class AudioMixerSoundEffectsTest : public test::MixerEngineFixture {
  protected:
    AudioMixerSoundEffectsTest() {
        engine_->setLevel(AudioMixerEngine::sfxID, 1.0f);
        engine_->sinks().setProgramAudioSink([this](const PcmBuffer& block, double) {
            tap_.insert(tap_.end(), block.floatChannel(0),
                        block.floatChannel(0) + block.frameLength());
        });
    }
    // The program tap's left channel over the next `blocks` blocks of the internal clock.
    std::vector<float> render(int blocks) {
        tap_.clear();
        for (int i = 0; i < blocks; ++i) {
            // A tick makes the block and the delivery hands it to the sink. Doing both in each
            // round keeps the ring from filling, however many blocks are asked for.
            mixClock_->tick(1024);
            engine_->deliverProgramBlocks();  // before the tap's ring fills
        }
        return tap_;
    }
    std::filesystem::path path(const std::string& name) const { return dataDir_.path() / name; }

    std::vector<float> tap_;
};

TEST_F(AudioMixerSoundEffectsTest, AtGainOneTheFileReachesTheProgramUnchangedPastFiltersAndTap) {
    const auto file = path("tone.wav");
    const auto tone = test::sine(440, 0.9);
    // 12000 frames at 48 kHz are a quarter of a second, and both channels hold the same tone.
    writeWav(file, 48000, 2, 12000, [&](std::uint32_t i) { return tone(i); });
    // A limiter would change a 0.9 tone, and a tap would hear it: neither is on the sound's path.
    engine_->addFilter(AudioFilterKind::limiter, AudioMixerEngine::sfxID);
    bool tapped = false;
    engine_->setRecordTaps({AudioMixerEngine::sfxID},
                           [&](const std::string&, const PcmBuffer&, double) { tapped = true; });
    int changes = 0;
    QObject::connect(engine_.get(), &AudioMixerEngine::sfxPlayingChanged, [&] { ++changes; });
    render(1);  // the player's volume settles on the channel level

    engine_->playSoundEffect(file, 1.0f, 0, 0);
    EXPECT_TRUE(engine_->sfxPlaying());
    EXPECT_EQ(changes, 1);
    // 16 blocks are 16384 frames: the 12000 of the file from the very first frame on, then 4384 of
    // silence.
    const auto heard = render(16);
    ASSERT_EQ(heard.size(), 16u * 1024);
    for (std::uint32_t i = 0; i < heard.size(); ++i) {
        ASSERT_FLOAT_EQ(heard[i], i < 12000 ? stored(tone(i)) : 0.0f) << i;
    }
    EXPECT_FALSE(tapped);
}

TEST_F(AudioMixerSoundEffectsTest, GainAndFadesShapeTheSoundFromSilenceToSilence) {
    const auto file = path("steady.wav");
    // The file lasts 24000 frames, and each fade of 0.1 s covers 4800 of them: up to frame 4800,
    // and down from frame 19200.
    writeWav(file, 48000, 1, 24000, [](std::uint32_t) { return 0.5f; });
    render(1);
    engine_->playSoundEffect(file, 0.5f, 0.1, 0.1);
    const auto heard = render(24);
    ASSERT_EQ(heard.size(), 24u * 1024);
    EXPECT_EQ(heard[0], 0.0f);
    // At frame 2400 the file's 0.5, the gain of 0.5 and a half-open fade give 0.125.
    EXPECT_NEAR(heard[2400], 0.5f * 0.25f, 1e-4);  // halfway up the fade-in
    EXPECT_NEAR(heard[4800], 0.25f, 1e-4);         // half the file's level
    EXPECT_NEAR(heard[12000], 0.25f, 1e-4);
    EXPECT_LT(heard[23999], 1e-4f);
    EXPECT_EQ(heard[24000], 0.0f);
}

TEST_F(AudioMixerSoundEffectsTest, ANewSoundCutsTheOneStillPlayingOnTheProgramAndEveryBus) {
    system_.backend.outputs = {{7, "Booth", "booth", 48000}};
    engine_->setMonitorDevice("monitor.headphones", system_.backend.outputs[0]);
    auto* booth = system_.playback;
    const auto first = path("first.wav");
    const auto second = path("second.mp3");
    // One second long, so it would still be sounding throughout the checks below if the second
    // sound did not cut it.
    writeWav(first, 48000, 2, 48000, [](std::uint32_t) { return 0.3f; });
    const auto source = path("second.wav");
    const auto tone = test::sine(1000, 0.2, 44100);
    writeWav(source, 44100, 1, 22050, [&](std::uint32_t i) { return tone(i); });
    // The second sound goes through an MP3 encoder, so this test needs ffmpeg. "made" is printed
    // only if the encoder succeeded, and otherwise the output goes into the failure message.
    const std::string made = test::runCommandOutput("ffmpeg -v error -y -i '" + source.string() +
                                                        "' -c:a libmp3lame -b:a 128k '" +
                                                        second.string() + "' && echo made",
                                                    30);
    ASSERT_NE(made.find("made"), std::string::npos) << made;
    render(1);
    booth->pull(1024);

    engine_->playSoundEffect(first, 1.0f, 0, 0);
    // 0.3 is stored as 9830 / 32768, about 0.29999. That is further from 0.3 than the tolerance,
    // so the stored value is the one to compare with.
    EXPECT_NEAR(render(1)[500], stored(0.3f), 1e-6);
    EXPECT_NEAR(booth->pull(1024)[1000], stored(0.3f), 1e-6);
    engine_->playSoundEffect(second, 1.0f, 0, 0);
    // Only the second sound, resampled to 48 kHz and in both ears: no trace of the first's 0.3.
    auto mean = [](const float* samples, std::size_t n, std::size_t step = 1) {
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) sum += samples[i * step];
        return sum / double(n);
    };
    const auto heard = render(24);
    ASSERT_EQ(heard.size(), 24u * 1024);
    // The first 4000 frames are skipped as the start of the sound. A sine of amplitude 0.2 has an
    // RMS of about 0.141, and the tolerance leaves room for the lossy encoding.
    EXPECT_NEAR(test::rms(heard.data() + 4000, 8000), 0.2 / std::sqrt(2.0), 0.02);
    EXPECT_NEAR(mean(heard.data() + 4000, 8000), 0.0, 0.01);
    const auto bus = booth->pull(4096);
    std::vector<float> left, right;
    for (std::size_t i = 2000; i < 4000; ++i) {
        left.push_back(bus[2 * i]);
        right.push_back(bus[2 * i + 1]);
    }
    EXPECT_NEAR(test::rms(left.data(), left.size()), 0.2 / std::sqrt(2.0), 0.02);
    // The file is mono, so both ears must get exactly the same samples.
    EXPECT_EQ(left, right);
    EXPECT_NEAR(mean(left.data(), left.size()), 0.0, 0.01);
    // 22050 frames at 44.1 kHz become 24000 at 48 kHz, and the 24 blocks rendered before were
    // already 24576.
    const auto after = render(4);  // half a second: it has ended
    EXPECT_LT(test::rms(after.data() + 1024, 2048), 0.01);
}

TEST_F(AudioMixerSoundEffectsTest, AStoppedSoundFallsSilentOnTheProgramAndEveryBusAtOnce) {
    system_.backend.outputs = {{7, "Booth", "booth", 48000}};
    engine_->setMonitorDevice("monitor.headphones", system_.backend.outputs[0]);
    auto* booth = system_.playback;
    const auto file = path("long.wav");
    // Two seconds, so the silence below can come from the stop alone and not from the end of the
    // file.
    writeWav(file, 48000, 2, 96000, [](std::uint32_t) { return 0.3f; });
    render(1);
    booth->pull(1024);
    engine_->playSoundEffect(file, 1.0f, 0, 0);
    EXPECT_NEAR(render(1)[500], stored(0.3f), 1e-6);
    EXPECT_NEAR(booth->pull(1024)[1000], stored(0.3f), 1e-6);

    engine_->stopSoundEffect();
    EXPECT_FALSE(engine_->sfxPlaying());
    const auto heard = render(4);
    // The first block after the stop is left out of the check. On the bus the same block is 2048
    // interleaved samples, hence the larger offset there.
    EXPECT_LT(test::rms(heard.data() + 1024, 2048), 1e-6);
    const auto bus = booth->pull(4096);
    EXPECT_LT(test::rms(bus.data() + 2048, 4096), 1e-6);
    // A later meter tick must not report the stopped sound as playing again.
    engine_->meterTick();
    EXPECT_FALSE(engine_->sfxPlaying());
}

TEST_F(AudioMixerSoundEffectsTest, TheMeterFollowsThePlayedPositionUntilTheEnd) {
    const auto file = path("marked.wav");
    // Silent but for the 2048 frames from 0.5 s on, the window the meter reads then.
    writeWav(file, 48000, 2, 48000,
             [](std::uint32_t i) { return i >= 24000 && i < 26048 ? 0.25f : 0.0f; });
    // The meter works out the position from the host clock, so the clock is simply set forward and
    // no block is rendered.
    const double start = hostClock_.now();
    engine_->playSoundEffect(file, 1.0f, 0, 0);
    hostClock_.set(start + 0.5);
    engine_->meterTick();
    // The window holds a constant, and a constant reads as twice its value on the meter scale:
    // about 0.5.
    EXPECT_NEAR(engine_->meters().inputs.at(AudioMixerEngine::sfxID), 2 * stored(0.25f), 1e-5);
    EXPECT_TRUE(engine_->sfxPlaying());
    // 1.2 s is past the end of the one-second file, and it is the meter tick that notices this and
    // clears the playing state.
    hostClock_.set(start + 1.2);
    engine_->meterTick();
    EXPECT_FALSE(engine_->sfxPlaying());
    engine_->meterTick();
    EXPECT_LT(engine_->meters().inputs.at(AudioMixerEngine::sfxID), 0.5f);  // only decays
}

TEST_F(AudioMixerSoundEffectsTest, AFileThatCannotBePlayedChangesNothing) {
    // The files fail in different ways: absent, empty, plain text, a proper header with no frames,
    // and bytes that hold no sound.
    test::writeFile(path("empty.mp3"), "");
    test::writeFile(path("notes.wav"), "just some text, not a sound\n");
    writeWav(path("silent.wav"), 48000, 2, 0, [](std::uint32_t) { return 0.0f; });
    std::vector<char> damaged(4096, '\x55');
    test::writeFile(path("damaged.mp3"), std::string(damaged.begin(), damaged.end()));
    int changes = 0;
    QObject::connect(engine_.get(), &AudioMixerEngine::sfxPlayingChanged, [&] { ++changes; });
    for (const char* name :
         {"missing.wav", "empty.mp3", "notes.wav", "silent.wav", "damaged.mp3"}) {
        SCOPED_TRACE(name);
        test::LogCapture log;
        engine_->playSoundEffect(path(name), 1.0f, 0, 0);
        EXPECT_FALSE(engine_->sfxPlaying());
        const auto heard = render(2);
        EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](float s) { return s == 0; }));
        // These refusals are silent, unlike the sound that is too long, which leaves a log line.
        EXPECT_TRUE(log.lines().empty());
    }
    EXPECT_EQ(changes, 0);
}

TEST_F(AudioMixerSoundEffectsTest, ASoundTooLongForOneBufferIsRefusedWithALogLine) {
    // A short MP3 whose Info header claims 2^31 frames: over 650 days, far more than one buffer.
    const auto file = path("endless.mp3");
    const std::string made = test::runCommandOutput(
        "ffmpeg -v error -y -f lavfi -i sine=frequency=1000:duration=0.2 -c:a libmp3lame '" +
            file.string() + "' && echo made",
        30);
    ASSERT_NE(made.find("made"), std::string::npos) << made;
    std::string bytes = test::readFile(file);
    // The header is a four-letter tag, four bytes of flags and then the frame count, so the lowest
    // flag bit is at offset 7 and the count at offset 8.
    const auto info = bytes.find("Info");
    ASSERT_NE(info, std::string::npos);
    ASSERT_TRUE(bytes[info + 7] & 1);  // the frame count is present
    // The count is stored with its highest byte first. The audio stays as short as it was, so it
    // is the claimed length that gets the file refused.
    bytes.replace(info + 8, 4, "\x7f\xff\xff\xff");
    test::writeFile(file, bytes);

    test::LogCapture log;
    engine_->playSoundEffect(file, 1.0f, 0, 0);
    EXPECT_FALSE(engine_->sfxPlaying());
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    // The line names the file without its folder.
    EXPECT_TRUE(lines[0].starts_with("AudioMixer sound effect endless.mp3 not played: too long"))
        << lines[0];
}

}  // namespace
}  // namespace qm
