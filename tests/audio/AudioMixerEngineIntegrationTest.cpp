/*
 * Runs the mixer engine against a private PulseAudio daemon and listens to what comes out. Tones
 * are pushed into channels by a feeder thread, or come from capture sources and other programs;
 * they are heard again on the monitors of null sinks and in the engine's own program sink. The
 * first fixture lets audio run in real time but moves the main queue's delays by hand, so a test
 * chooses when a pending rebuild happens. The second uses the steady clock and the Qt event loop,
 * where rebuilds come by themselves. Audio callbacks run beside the test, so what they record is
 * kept under a lock.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <numbers>
#include <thread>

#include "AudioTestSignals.h"
#include "ChildProcess.h"
#include "LockedManualMainQueue.h"
#include "LogCapture.h"
#include "PulseAudioServer.h"
#include "TempDir.h"
#include "audio/AudioMixerEngine.h"
#include "audio/SystemAudioChannel.h"
#include "base/Settings.h"
#include "platform/audio/PulseAudioSystem.h"
#include "platform/audio/PulseCaptureStream.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

// Records what reaches a source (a null sink's monitor), left channel only.
class MonitorRecorder {
  public:
    MonitorRecorder(const std::string& server, const HostClock& clock) : stream_(server, clock) {}
    // Returns false if the stream could not be started. Samples pile up from then on until clear()
    // is called.
    bool start(const std::string& source) {
        auto started = stream_.start(
            CaptureTarget::source(source),
            [this](double, int channels, const void* bytes, std::size_t byteCount, double) {
                // The bytes are interleaved 32-bit floats, so byteCount / 4 counts samples of all
                // channels and the step picks the first of each frame: 4096 stereo bytes hold 1024
                // samples and add 512.
                const auto* samples = static_cast<const float*>(bytes);
                std::lock_guard guard(lock_);
                for (std::size_t i = 0; i < byteCount / 4; i += channels) {
                    samples_.push_back(samples[i]);
                }
            });
        return static_cast<bool>(started);
    }
    void clear() {
        std::lock_guard guard(lock_);
        samples_.clear();
    }
    std::vector<float> samples() {
        std::lock_guard guard(lock_);
        // A copy is returned, so callers can measure at leisure while the stream goes on
        // delivering.
        return samples_;
    }

  private:
    std::mutex lock_;
    std::vector<float> samples_;  // guarded by lock_
    // Last, so that it stops delivering before the samples it writes to are destroyed.
    PulseCaptureStream stream_;
};

// Keeps a pushed channel's ring between its target fill and the high-water mark with a tone.
class ToneFeeder {
  public:
    // The thread keeps a reference to the channel, so the feeder has to be destroyed before the
    // engine that owns the channel.
    ToneFeeder(AudioTrackProcessor& channel, double amplitude, double frequency = 1000)
        : thread_([this, &channel, amplitude, frequency] {
              // Counts on across blocks, so the sine keeps its phase and has no clicks at block
              // edges.
              std::uint64_t frame = 0;
              while (running_.load()) {
                  // A quarter of a second ahead: a feeder thread starved on a loaded machine
                  // must not leave the ring empty (the trim starts at 16384 frames).
                  while (channel.programFeed().ring().fill() < 12288) {
                      // A block is added while the fill is below 12288, so the ring ends at 13311
                      // frames at most, well under the trim.
                      channel.ingestPCMBuffer(
                          test::makeBlock(1024, test::sine(frequency, amplitude), frame));
                      frame += 1024;
                  }
                  std::this_thread::sleep_for(5ms);
              }
          }) {}
    ~ToneFeeder() {
        // The flag has to fall before the join, or the loop would not end and the join would wait
        // forever.
        running_.store(false);
        thread_.join();
    }

  private:
    // Declared before the thread, since members are initialised in this order and the thread reads
    // the flag as soon as it starts.
    std::atomic<bool> running_{true};
    std::thread thread_;
};

// A mono 16-bit WAV file of `f(frameIndex)`.
template <class F>
void writeWav(const std::filesystem::path& path, int rate, double seconds, F&& f) {
    // Sizes follow from the frame count: 4 s at 44100 Hz are 176400 frames, 352800 data bytes and
    // a RIFF size of 352836.
    const auto frames = static_cast<std::uint32_t>(rate * seconds);
    const std::uint32_t dataBytes = frames * 2;
    std::ofstream out(path, std::ios::binary);
    // Values go out in the machine's own byte order, which is what WAV expects on a little-endian
    // host.
    auto u32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    // The 16-byte format block: PCM, one channel, the rate, bytes a second, 2 bytes a frame and 16
    // bits a sample.
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * 2));
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // 0.5 becomes 16384. The function has to stay within -1 and just below 1, because 1.0
        // would become 32768 and wrap to the lowest value.
        u16(static_cast<std::uint16_t>(std::lround(f(i) * 32768)));
    }
}

class AudioMixerEngineIntegrationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.isRunning()) << "pulseaudio did not start";
        auto system = PulseAudioSystem::connect(server_.server(), hostClock_);
        ASSERT_TRUE(system) << system.error().message();
        system_ = std::move(*system);
        engine_ = std::make_unique<AudioMixerEngine>(*system_, settings_, queue_, hostClock_);
        // This sink keeps the time and level of each block; the other three leave just a letter.
        // Together the letters show in which order the sinks were served.
        engine_->sinks().setProgramAudioSink([this](const PcmBuffer& block, double time) {
            std::lock_guard guard(tapLock_);
            order_ += 'p';
            tapTimes_.push_back(time);
            tapLevel_ = test::rms(block.floatChannel(0), block.frameLength());
        });
        engine_->sinks().setNdiAudioSink([this](const PcmBuffer&, double) { note('n'); });
        engine_->sinks().setStreamAudioSink([this](const PcmBuffer&, double) { note('s'); });
        engine_->sinks().setReplayAudioSink([this](const PcmBuffer&, double) { note('r'); });
    }
    // The sinks write to members declared after the engine, which would be destroyed before it.
    // Dropping the engine here ends the callbacks while those members still exist.
    void TearDown() override { engine_.reset(); }

    void note(char sink) {
        std::lock_guard guard(tapLock_);
        order_ += sink;
    }
    std::size_t tapBlocks() {
        std::lock_guard guard(tapLock_);
        return tapTimes_.size();
    }
    // Polls `done` for at most `limit` of real time, running the main queue's due work.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 20000ms) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // Only work already due runs here: real time passes but the manual clock does not, so
        // delayed work waits for queue_.advance().
        while (std::chrono::steady_clock::now() < deadline) {
            queue_.runDue();
            if (done()) return true;
            std::this_thread::sleep_for(10ms);
        }
        // Asked once more after the deadline, so a condition that came true during the last sleep
        // still counts.
        return done();
    }
    // Lets real time pass so streams settle and audio accumulates.
    void letRun(std::chrono::milliseconds duration) {
        waitFor([] { return false; }, duration);
    }
    double monitorLevel(MonitorRecorder& recorder, std::chrono::milliseconds duration) {
        // Old samples are dropped first, so the level covers this stretch alone and not what
        // played before a change.
        recorder.clear();
        letRun(duration);
        const auto samples = recorder.samples();
        return test::rms(samples.data(), samples.size());
    }

    // Declared first and so destroyed last: the daemon is still there when the connection and the
    // engine go away.
    test::PulseAudioServer server_;
    test::ScopedDataDir dataDir_;
    Settings settings_{dataDir_.path() / "preferences.json"};
    ManualHostClock hostClock_{50.0};
    test::LockedManualMainQueue queue_{hostClock_};
    std::unique_ptr<PulseAudioSystem> system_;
    std::unique_ptr<AudioMixerEngine> engine_;
    std::mutex tapLock_;
    std::string order_;
    std::vector<double> tapTimes_;
    double tapLevel_ = 0;
};

TEST_F(AudioMixerEngineIntegrationTest, PushedToneMeasuresFaderTimesMasterAndMuteSparesTheTap) {
    auto device = engine_->deviceWithUID("qm_test_sink");
    ASSERT_TRUE(device);
    engine_->setProgramOutput(device);
    auto& channel =
        engine_->addSourceChannel("ndiaudio:cam", "Cam (NDI)", "network", false, std::nullopt);
    ASSERT_TRUE(engine_->isPlayingOnDevice());
    channel.level = 0.5f;
    // The level was set on the processor directly, past the engine's setter, so the gains have to
    // be applied by hand.
    engine_->applyAllGains();
    engine_->setProgramMasterGain(0.8f);
    // A local object, so its thread has ended before TearDown destroys the channel it writes to.
    ToneFeeder feeder(channel, 0.5);
    MonitorRecorder recorder(server_.server(), hostClock_);
    ASSERT_TRUE(recorder.start("qm_test_sink.monitor"));
    // An idle null sink sleeps up to two seconds before it takes a new stream's latency.
    letRun(2500ms);
    {
        std::lock_guard guard(tapLock_);
        tapTimes_.clear();
        order_.clear();
    }
    letRun(500ms);
    // Tone, fader and master multiply: 0.5 * 0.5 * 0.8 / sqrt(2) is about 0.141.
    EXPECT_NEAR(monitorLevel(recorder, 1000ms), 0.5 * 0.5 * 0.8 / std::sqrt(2.0), 0.01);
    {
        std::lock_guard guard(tapLock_);
        ASSERT_GT(tapTimes_.size(), 20u);
        for (std::size_t i = 1; i < tapTimes_.size(); ++i) {
            // Block times must be 1024 / 48000 s apart, about 21.3 ms, to within a nanosecond,
            // however unevenly the blocks really arrive.
            EXPECT_NEAR(tapTimes_[i] - tapTimes_[i - 1], 1024 / 48000.0, 1e-9);
        }
        // Each block serves the sinks in one fixed order. The loop stops before an incomplete last
        // group, which may still be under way.
        for (std::size_t i = 0; i + 4 <= order_.size(); i += 4)
            ASSERT_EQ(order_.substr(i, 4), "pnsr");
        EXPECT_NEAR(tapLevel_, 0.5 * 0.5 / std::sqrt(2.0), 0.01);  // before the master
    }

    engine_->setProgramMuted(true);
    // Sound already buffered for the device has to drain before the recorder can hear silence.
    letRun(300ms);
    const std::size_t blocksBefore = tapBlocks();
    EXPECT_LT(monitorLevel(recorder, 500ms), 1e-4);
    // 500 ms bring about 23 blocks. Asking for more than 10 leaves room for a slow machine and
    // still proves that muting does not stop the mix.
    EXPECT_GT(tapBlocks(), blocksBefore + 10);
    std::lock_guard guard(tapLock_);
    EXPECT_NEAR(tapLevel_, 0.5 * 0.5 / std::sqrt(2.0), 0.01);
}

TEST_F(AudioMixerEngineIntegrationTest, ASoundEffectIsHeardOnTheProgramDeviceOnABusAndInTheTap) {
    ASSERT_GE(server_.loadNullSink("qm_fx_bus", "FxBus"), 0);
    MonitorRecorder program(server_.server(), hostClock_);
    MonitorRecorder bus(server_.server(), hostClock_);
    ASSERT_TRUE(program.start("qm_test_sink.monitor"));
    ASSERT_TRUE(bus.start("qm_fx_bus.monitor"));
    engine_->setProgramOutput(engine_->deviceWithUID("qm_test_sink"));
    engine_->setMonitorDevice(engine_->monitors().at(0).id, engine_->deviceWithUID("qm_fx_bus"));
    // The effects channel starts below full level, and the checks below expect the file's 0.5
    // unchanged.
    engine_->setLevel(AudioMixerEngine::sfxID, 1.0f);
    ASSERT_TRUE(engine_->isPlayingOnDevice());
    // An idle null sink sleeps up to two seconds before it takes a new stream's latency.
    letRun(2500ms);

    test::TempDir dir;
    // The file's rate differs from the 48 kHz of the mix, so it is converted on the way. It lasts
    // 4 s, and all three places have to be seen playing it within that time.
    writeWav(dir / "beep.wav", 44100, 4, [](std::uint32_t i) {
        return 0.5 * std::sin(2 * std::numbers::pi * 1000 * i / 44100);
    });
    engine_->playSoundEffect(dir / "beep.wav", 1.0f, 0, 0);
    ASSERT_TRUE(engine_->sfxPlaying());
    // The last 0.2 s each recorder heard: the 1 kHz tone at its level.
    auto hearsTheTone = [](MonitorRecorder& recorder) {
        const auto samples = recorder.samples();
        // 9600 samples are 0.2 s at 48 kHz. Until that many have come the answer is no, and
        // waitFor asks again.
        if (samples.size() < 9600) return false;
        const std::vector<float> last(samples.end() - 9600, samples.end());
        return std::fabs(test::toneAmplitude(last, 1000) - 0.5) < 0.05;
    };
    EXPECT_TRUE(waitFor([&] { return hearsTheTone(program); }));
    EXPECT_TRUE(waitFor([&] { return hearsTheTone(bus); }));
    EXPECT_TRUE(waitFor([&] {
        std::lock_guard guard(tapLock_);
        return std::fabs(tapLevel_ - 0.5 / std::sqrt(2.0)) < 0.02;
    }));
}

TEST_F(AudioMixerEngineIntegrationTest, UnloadedSinkGoesOfflineAndReturnsWhenLoadedAgain) {
    int module = server_.loadNullSink("qm_hot", "Hot");
    ASSERT_GE(module, 0);
    auto device = engine_->deviceWithUID("qm_hot");
    ASSERT_TRUE(device);
    engine_->setProgramOutput(device);
    engine_->addSourceChannel("mic", "Mic", "network", false, std::nullopt);
    ASSERT_TRUE(engine_->isPlayingOnDevice());
    letRun(200ms);

    server_.unloadModule(module);
    // The loss alone moves the engine to its internal clock, so the sinks are served before the
    // delayed rebuild has run.
    ASSERT_TRUE(waitFor([&] { return engine_->isRunningOnInternalClock(); }));
    letRun(200ms);
    // Real time first lets the daemon's notices arrive; then the manual clock passes the rebuild
    // delay, and the lost device is settled as offline.
    queue_.advance(0.5);
    EXPECT_TRUE(engine_->programOutputOffline());
    EXPECT_FALSE(engine_->isPlayingOnDevice());
    const std::size_t blocks = tapBlocks();
    letRun(300ms);
    EXPECT_GT(tapBlocks(), blocks + 5);  // the sinks keep receiving program audio

    // Delayed work left from the loss runs out first, so the rebuild awaited below belongs to the
    // sink's return.
    queue_.advance(2.0);
    module = server_.loadNullSink("qm_hot", "Hot");
    ASSERT_GE(module, 0);
    ASSERT_TRUE(waitFor([&] { return engine_->rebuildPending(); }));
    letRun(200ms);
    queue_.advance(0.5);
    EXPECT_FALSE(engine_->programOutputOffline());
    EXPECT_TRUE(engine_->isPlayingOnDevice());
    ASSERT_TRUE(engine_->programOutput());
    // The daemon gives the reloaded sink a new id. The chosen output is found again by its uid and
    // takes over the new id.
    EXPECT_NE(engine_->programOutput()->id, device->id);
    EXPECT_EQ(engine_->programOutput()->uid, "qm_hot");
}

TEST_F(AudioMixerEngineIntegrationTest, CaptureSourceBecomesAChannel) {
    server_.pactl("load-module module-sine-source source_name=qm_sine rate=48000 frequency=440");
    auto inputs = system_->devices().inputSources();
    ASSERT_TRUE(inputs);
    auto sine = std::find_if(inputs->begin(), inputs->end(),
                             [](const AudioInputSource& s) { return s.uid == "qm_sine"; });
    ASSERT_NE(sine, inputs->end());
    engine_->addInput(*sine);
    ASSERT_NE(engine_->channel("qm_sine"), nullptr);
    auto& channel = *engine_->channel("qm_sine");
    EXPECT_EQ(channel.id(), "qm_sine");
    // Two stages are checked in turn: the meter shows that captured audio reaches the channel, the
    // tap that the channel reaches the mix.
    ASSERT_TRUE(waitFor([&] { return channel.meterLevel() > 0.01f; }));
    // No device is chosen: the internal clock carries the microphone to the sinks.
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard guard(tapLock_);
        return tapLevel_ > 0.005;
    }));
}

TEST_F(AudioMixerEngineIntegrationTest, InputsFollowTheirCaptureSourcesOnTheDaemon) {
    auto sources = [this] {
        auto listed = system_->devices().inputSources();
        // A failed listing becomes an empty list, so the lookups fail their assertions without
        // reading an error as a value.
        return listed ? *listed : std::vector<AudioInputSource>{};
    };
    auto source = [&sources](const std::string& uid) -> std::optional<AudioInputSource> {
        for (const auto& each : sources()) {
            if (each.uid == uid) return each;
        }
        return std::nullopt;
    };
    auto rowOf = [this](const std::string& id) {
        // A missing row makes value() throw, which fails the test at once instead of comparing
        // with a wrong row.
        return engine_->channels().at(engine_->channelIndex(id).value());
    };
    // The module number comes back as text and is kept to unload this very source later.
    const std::string mic = server_.pactl(
        "load-module module-null-source source_name=qm_mic "
        "description=Desk");
    ASSERT_FALSE(mic.empty());
    const auto desk = source("qm_mic");
    ASSERT_TRUE(desk);
    engine_->addInput(*desk);
    // Adding the same source twice leaves one row.
    engine_->addInput(*desk);
    EXPECT_EQ(engine_->channels().size(), 2u);  // with "__sfx"
    EXPECT_EQ(rowOf("qm_mic"), (AudioMixerEngine::ChannelInfo{"qm_mic", "Desk", 1.0f, true, false,
                                                              true, false, true, "mic"}));

    // The companion system device's capture side: off air, or as saved.
    server_.pactl("load-module module-null-source source_name=QuillmarrowSystem_UID.capture");
    const auto companion = source("QuillmarrowSystem_UID.capture");
    ASSERT_TRUE(companion);
    engine_->addInput(*companion);
    EXPECT_EQ(rowOf(companion->uid).name, "Desktop Audio");
    EXPECT_EQ(rowOf(companion->uid).icon, "macwindow");
    EXPECT_FALSE(rowOf(companion->uid).air);
    // Routing is read when a channel is added, so the row has to go first. The saved entry then
    // wins over the companion's defaults: air on, its own name and level 0.6.
    engine_->removeChannel(companion->uid);
    settings_.setString("Quillmarrow.channelRouting",
                        R"({"QuillmarrowSystem_UID.capture": {"level": 0.6, "air": true,)"
                        R"( "cue": false, "afv": false, "name": "Return"}})");
    engine_->addInput(*companion);
    EXPECT_EQ(rowOf(companion->uid).name, "Return");
    EXPECT_TRUE(rowOf(companion->uid).air);
    EXPECT_EQ(rowOf(companion->uid).level, 0.6f);

    // Unplugged: offline with its row, one rebuild 0.4 s later.
    server_.pactl("unload-module " + mic);
    engine_->syncDeviceChannels(sources());
    EXPECT_TRUE(engine_->offlineChannels().contains("qm_mic"));
    EXPECT_TRUE(engine_->channelIndex("qm_mic"));
    int rebuilds = engine_->rebuildCount();
    letRun(300ms);
    queue_.advance(0.4);
    EXPECT_EQ(engine_->rebuildCount(), rebuilds + 1);
    // Two further seconds show that one loss causes a single rebuild, not a repeated one.
    queue_.advance(2.0);
    EXPECT_EQ(engine_->rebuildCount(), rebuilds + 1);

    // Back under the same name, now with a tone: the input is swapped.
    ASSERT_FALSE(
        server_.pactl("load-module module-sine-source source_name=qm_mic frequency=440").empty());
    engine_->syncDeviceChannels(sources());
    EXPECT_FALSE(engine_->offlineChannels().contains("qm_mic"));
    rebuilds = engine_->rebuildCount();
    queue_.advance(0.4);
    EXPECT_EQ(engine_->rebuildCount(), rebuilds + 1);
    // The source that was unplugged gave silence, so a level in the tap proves that the new source
    // is the one being captured.
    EXPECT_TRUE(waitFor([&] {
        std::lock_guard guard(tapLock_);
        return tapLevel_ > 0.05;
    }));

    test::LogCapture log;
    // The daemon has no such source. The failed start must leave neither a processor nor a row
    // behind, just a log line.
    engine_->addInput({99, "qm_missing", "Missing", 48000, 2});
    EXPECT_EQ(engine_->channel("qm_missing"), nullptr);
    EXPECT_FALSE(engine_->channelIndex("qm_missing"));
    const auto lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("AudioMixer addInput failed: ");
    }));
}

TEST_F(AudioMixerEngineIntegrationTest, MonitorBusesPlayTheMonitorMixOnTheirOwnDevices) {
    ASSERT_GE(server_.loadNullSink("qm_bus_a", "BusA"), 0);
    const int moduleB = server_.loadNullSink("qm_bus_b", "BusB");
    ASSERT_GE(moduleB, 0);
    // A reader on each monitor keeps a new stream on the null sink from stalling.
    MonitorRecorder recordA(server_.server(), hostClock_);
    // Held by pointer, because this reader is destroyed before its sink is unloaded and made again
    // once the sink is back.
    auto recordB = std::make_unique<MonitorRecorder>(server_.server(), hostClock_);
    ASSERT_TRUE(recordA.start("qm_bus_a.monitor"));
    ASSERT_TRUE(recordB->start("qm_bus_b.monitor"));
    auto& low = engine_->addSourceChannel("low", "Low", "network", false, std::nullopt);
    auto& high = engine_->addSourceChannel("high", "High", "network", false, std::nullopt);
    // Each channel has a frequency of its own, so a recording of the mix still tells which of them
    // a bus plays.
    ToneFeeder lowTone(low, 0.5, 500);
    ToneFeeder highTone(high, 0.5, 2000);
    const std::string busA = engine_->monitors().at(0).id;
    engine_->setMonitorDevice(busA, engine_->deviceWithUID("qm_bus_a"));
    const std::string busB = engine_->addMonitorOutput("Monitor 2");
    engine_->setMonitorDevice(busB, engine_->deviceWithUID("qm_bus_b"));
    const std::string spare = engine_->addMonitorOutput("Monitor 3");
    letRun(2500ms);

    struct Heard {
        double low, high;
    };
    auto heard = [&](MonitorRecorder& recorder) {
        // Measures a fresh 600 ms, so sound from before the latest change of routing is left out.
        recorder.clear();
        letRun(600ms);
        const auto samples = recorder.samples();
        return Heard{test::toneAmplitude(samples, 500), test::toneAmplitude(samples, 2000)};
    };
    // Which tones each bus plays. A tone that plays is heard at most at its level, less what a
    // bus stream starved on a loaded machine drops (30 ms buffers: over half at a load of 40 on
    // 15 cores); one that does not play is absent. The levels themselves are the unit tests'.
    auto expectLevel = [](double measured, double level) {
        // At a level of 0.5 the measured tone must lie between 0.1 and 0.55, and a tone that
        // should be absent stays under 0.05.
        if (level == 0) {
            EXPECT_LT(measured, 0.05);
        } else {
            EXPECT_GT(measured, 0.2 * level);
            EXPECT_LT(measured, level + 0.05);
        }
    };
    auto expectHeard = [&](MonitorRecorder& recorder, double lowLevel, double highLevel) {
        const Heard h = heard(recorder);
        expectLevel(h.low, lowLevel);
        expectLevel(h.high, highLevel);
    };
    {
        SCOPED_TRACE("both buses play both channels");
        expectHeard(recordA, 0.5, 0.5);
        expectHeard(*recordB, 0.5, 0.5);
    }
    {
        SCOPED_TRACE("muting one bus silences only that bus");
        engine_->setMonitorMuted(busB, true);
        expectHeard(*recordB, 0, 0);
        expectHeard(recordA, 0.5, 0.5);
        engine_->setMonitorMuted(busB, false);
    }
    {
        SCOPED_TRACE("a cue silences the other channels on every bus");
        // The channel is taken out of the monitor mix and then cued, which shows that a cue
        // overrides the monitor switch. The switch stays off afterwards, so from clearCue() on the
        // buses play the high tone alone.
        engine_->setMonitor(false, "low");
        engine_->setCue(true, "low");
        expectHeard(recordA, 0.5, 0);
        expectHeard(*recordB, 0.5, 0);
        EXPECT_EQ(engine_->monitorSourceLabel(), "soloing Low");
        engine_->clearCue();
        expectHeard(recordA, 0, 0.5);
        expectHeard(*recordB, 0, 0.5);
        EXPECT_EQ(engine_->monitorSourceLabel(), "monitor mix");
    }
    EXPECT_TRUE(engine_->monitors().at(2).connected);  // no device chosen: silent, not missing
    EXPECT_FALSE(engine_->monitors().at(2).deviceUID);

    {
        SCOPED_TRACE("an unplugged bus device waits for its return");
        // The reader goes before its source disappears with the sink.
        recordB.reset();
        server_.unloadModule(moduleB);
        ASSERT_TRUE(waitFor([&] { return engine_->rebuildPending(); }));
        letRun(200ms);
        queue_.advance(0.5);
        // The bus reports itself disconnected but keeps its device's uid, and that uid is what
        // lets it find the sink again.
        EXPECT_FALSE(engine_->monitors().at(1).connected);
        EXPECT_EQ(engine_->monitors().at(1).deviceUID, "qm_bus_b");
        queue_.advance(2.0);
        ASSERT_GE(server_.loadNullSink("qm_bus_b", "BusB"), 0);
        // The new reader is attached before the bus reconnects, for the same reason as at the
        // start: it keeps the new stream from stalling.
        recordB = std::make_unique<MonitorRecorder>(server_.server(), hostClock_);
        ASSERT_TRUE(recordB->start("qm_bus_b.monitor"));
        engine_->reconnectMonitorOutputs();
        letRun(300ms);
        queue_.advance(0.5);
        EXPECT_TRUE(engine_->monitors().at(1).connected);
        letRun(2500ms);
        expectHeard(*recordB, 0, 0.5);
    }
    {
        SCOPED_TRACE("removing a bus drops its feeds");
        // A channel has one monitor feed for each bus, including the spare one without a device:
        // three now, two after the removal.
        EXPECT_EQ(low.monitorFeedCount(), 3u);
        engine_->removeMonitorOutput(busB);
        EXPECT_EQ(engine_->monitors().size(), 2u);
        EXPECT_EQ(low.monitorFeedCount(), 2u);
        EXPECT_EQ(high.monitorFeedCount(), 2u);
        expectHeard(*recordB, 0, 0);
    }
    {
        SCOPED_TRACE("a bus that cannot start says so");
        test::LogCapture log;
        // The device does not exist on the daemon. The failed start is reported under the bus's
        // own name, so a user with several buses can tell which one it was.
        engine_->setMonitorDevice(spare, AudioOutputDevice{77, "Gone", "qm_gone", 0});
        const auto lines = log.lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with(
                "AudioMixer monitor \u2018Monitor 3\u2019 engine start failed: ");
        }));
    }
}

TEST_F(AudioMixerEngineIntegrationTest, ApplicationsAreSummedByTimeAndSystemAudioLeavesOutOurs) {
    auto device = engine_->deviceWithUID("qm_test_sink");
    ASSERT_TRUE(device);
    engine_->setProgramOutput(device);
    auto& tone = engine_->addSourceChannel("tone", "Tone", "network", false, std::nullopt);
    ToneFeeder feeder(tone, 0.5);
    // The cast is to a reference, so a channel of another type throws here instead of failing
    // later.
    auto& system = dynamic_cast<SystemAudioChannel&>(
        engine_->addSystemAudioChannel("sysaudio", "System Audio", {}));
    letRun(300ms);
    // The engine's own stream is playing on the daemon by now, so a count of zero shows that it
    // was left out and not merely absent.
    EXPECT_EQ(system.monitoredStreamCount(), 0u);  // our own program is playing, and not heard
    EXPECT_LT(system.meterLevel(), 1e-6f);

    // paplay is pacat under another name: its executable identifies it.
    auto& app = dynamic_cast<SystemAudioChannel&>(engine_->addSystemAudioChannel(
        "appaudio:pacat", "paplay", SystemAudioFilter{{}, AudioApplication{"pacat", 0}}));
    std::mutex heardLock;
    std::vector<float> heard;  // guarded by heardLock
    app.setRecordTap([&](const PcmBuffer& block, double) {
        std::lock_guard guard(heardLock);
        heard.insert(heard.end(), block.floatChannel(0),
                     block.floatChannel(0) + block.frameLength());
    });
    // Two copies of the application play a steady 0.25 with different periods.
    test::TempDir dir;
    // A constant value needs no alignment in phase: two players sum to 0.5 whatever their offset,
    // and one alone gives 0.25. The 30 s outlast the recording below.
    writeWav(dir / "steady.wav", 48000, 30, [](std::uint32_t) { return 0.25; });
    std::vector<std::unique_ptr<test::ChildProgram>> players;
    // Buffers long enough that a player starved on a loaded machine rarely runs dry.
    for (const char* latency : {"--latency-msec=150", "--latency-msec=500"}) {
        // The environment variable sends the player to the private daemon instead of the user's
        // own sound server.
        players.push_back(std::make_unique<test::ChildProgram>(
            std::vector<std::string>{"paplay", "--device=qm_test_sink", latency,
                                     (dir / "steady.wav").string()},
            std::vector<std::string>{"PULSE_SERVER=" + server_.server()}));
        ASSERT_TRUE(players.back()->started());
    }
    ASSERT_TRUE(waitFor([&] { return app.monitoredStreamCount() == 2; }))
        << server_.pactl("list sink-inputs");
    EXPECT_TRUE(waitFor([&] { return system.monitoredStreamCount() == 2; }));
    // One player reaches no more than 0.25, so a level over 0.3 needs both of them in the sum.
    EXPECT_TRUE(waitFor([&] { return system.meterLevel() > 0.3f; }));
    letRun(1500ms);
    {
        // Drops the start-up, when one player was running without the other and the sum was
        // rightly not 0.5.
        std::lock_guard guard(heardLock);
        heard.clear();
    }
    letRun(10000ms);
    std::lock_guard guard(heardLock);
    // Ten seconds should give 480000 samples. At least nine must be there, so the share below is
    // not taken from a short recording.
    ASSERT_GT(heard.size(), 9u * 48000);
    const auto summed = std::count_if(
        heard.begin(), heard.end(), [](float sample) { return std::fabs(sample - 0.5f) < 1e-4f; });
    // A player that underruns on a loaded machine really is missing for a few periods (about 1 %
    // of the samples at a load of 50 on 15 cores with 60 ms buffers); mixing by arrival instead
    // misses one stream in about every sixteenth sample, 6 %.
    EXPECT_GT(static_cast<double>(summed), 0.97 * static_cast<double>(heard.size()));
}

// The engine as the application runs it: the steady clock, the Qt main queue, its own tap
// thread and internal clock, against a private daemon.
class AudioMixerEngineRealClockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Static, because QCoreApplication keeps a reference to argc for as long as it lives. An
        // application that exists already is used as it is.
        static int argc = 0;
        if (QCoreApplication::instance() == nullptr)
            app_ = std::make_unique<QCoreApplication>(argc, nullptr);
        ASSERT_TRUE(server_.isRunning()) << "pulseaudio did not start";
        auto system = PulseAudioSystem::connect(server_.server(), clock_);
        ASSERT_TRUE(system) << system.error().message();
        system_ = std::move(*system);
        engine_ = std::make_unique<AudioMixerEngine>(*system_, settings_, queue_, clock_);
        engine_->sinks().setProgramAudioSink([this](const PcmBuffer& block, double time) {
            std::lock_guard guard(lock_);
            blocks_.push_back({time, test::rms(block.floatChannel(0), block.frameLength())});
        });
    }
    void TearDown() override {
        // The feeder's thread writes to a channel owned by the engine, so it goes first. The
        // engine follows before blocks_ and its lock, which its sink still uses.
        feeder_.reset();
        engine_.reset();
    }

    struct Block {
        double time;
        double level;
    };
    // Runs the Qt event loop until `done`, for at most `limit`.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            // Waits at most 20 ms for events before `done` is asked again. Real time drives the
            // timers here, so delayed rebuilds run during this call without further help.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return done();
    }
    void pump(std::chrono::milliseconds duration) {
        pumpUntil([] { return false; }, duration);
    }
    std::vector<Block> takeBlocks() {
        std::lock_guard guard(lock_);
        // Hands over the collected blocks and empties the list in one step under the lock, so no
        // block is lost or seen twice between two calls.
        return std::exchange(blocks_, {});
    }
    // Plays a tone through a pushed channel on the device `uid`.
    void playOn(const std::string& uid) {
        auto device = engine_->deviceWithUID(uid);
        ASSERT_TRUE(device);
        engine_->setProgramOutput(device);
        ASSERT_TRUE(engine_->isPlayingOnDevice());
        feeder_ = std::make_unique<ToneFeeder>(
            engine_->addSourceChannel("tone", "Tone", "network", false, std::nullopt), 0.5);
    }

    // Declared first, so the Qt application outlives the queue and the engine that depend on its
    // event loop.
    std::unique_ptr<QCoreApplication> app_;
    test::PulseAudioServer server_;
    test::ScopedDataDir dataDir_;
    Settings settings_{dataDir_.path() / "preferences.json"};
    SteadyHostClock clock_;
    QtMainQueue queue_;
    std::unique_ptr<PulseAudioSystem> system_;
    std::unique_ptr<AudioMixerEngine> engine_;
    std::unique_ptr<ToneFeeder> feeder_;
    std::mutex lock_;
    std::vector<Block> blocks_;  // guarded by lock_
};

TEST_F(AudioMixerEngineRealClockTest, PlaysTenSecondsWithoutARebuildAndRebuildsOnceEachWay) {
    int module = server_.loadNullSink("qm_program", "Program");
    ASSERT_GE(module, 0);
    playOn("qm_program");
    // An idle null sink takes a new stream's latency only after up to two seconds.
    pump(3000ms);
    // Blocks from the start-up are thrown away, and the rebuild count is read after it, because
    // choosing the output may itself rebuild.
    takeBlocks();
    const int rebuilds = engine_->rebuildCount();
    pump(10000ms);
    EXPECT_EQ(engine_->rebuildCount(), rebuilds);
    const auto blocks = takeBlocks();
    // In whole numbers, 10 s make 468 blocks and 95 % of them 444.
    EXPECT_GT(blocks.size(), 10 * 48000 / 1024 * 95 / 100);
    std::size_t quiet = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (i > 0) {
            // An even spacing over the whole stretch also shows that the stream of blocks was not
            // broken or restarted.
            ASSERT_NEAR(blocks[i].time - blocks[i - 1].time, 1024 / 48000.0, 1e-9);
        }
        // The tone's level is about 0.354, so a block under 0.3 lost part of its input. With 468
        // blocks, four such blocks are allowed.
        quiet += blocks[i].level < 0.3;
    }
    // A device stalled on a loaded machine asks for a burst that can empty the tone's ring for a
    // block or two; a mix that loses its input is quiet throughout.
    EXPECT_LE(quiet, blocks.size() / 100);

    server_.unloadModule(module);
    ASSERT_TRUE(pumpUntil([&] { return engine_->programOutputOffline(); }, 5000ms));
    // The offline state is reached already. The extra time is there for a second, unwanted rebuild
    // to show itself.
    pump(1500ms);
    EXPECT_EQ(engine_->rebuildCount(), rebuilds + 1);
    module = server_.loadNullSink("qm_program", "Program");
    ASSERT_GE(module, 0);
    ASSERT_TRUE(pumpUntil([&] { return engine_->isPlayingOnDevice(); }, 5000ms));
    pump(1500ms);
    // Counted from the same start as before: one rebuild for the loss and one for the return.
    EXPECT_EQ(engine_->rebuildCount(), rebuilds + 2);
}

TEST_F(AudioMixerEngineRealClockTest, ARestartedSoundServerGetsTheProgramBack) {
    playOn("qm_test_sink");
    pump(500ms);
    // The whole daemon goes, not one sink, so the connection itself is lost and the engine has to
    // carry on with its internal clock.
    server_.kill();
    ASSERT_TRUE(pumpUntil([&] { return engine_->isRunningOnInternalClock(); }, 2000ms));
    pump(1500ms);
    takeBlocks();
    // The sinks are fed meanwhile: about 47 blocks a second, fewer where a loaded machine stalls
    // the internal clock (it does not burst to make up for a stall).
    pump(1000ms);
    EXPECT_GT(takeBlocks().size(), 20u);

    ASSERT_TRUE(server_.restart());
    // The test does nothing but run the event loop; the engine has to reconnect and return to the
    // device by itself.
    ASSERT_TRUE(pumpUntil([&] { return engine_->isPlayingOnDevice(); }, 5000ms));
    EXPECT_FALSE(engine_->programOutputOffline());
    const int rebuilds = engine_->rebuildCount();
    // Made after the restart, because a recorder connected to the killed daemon would have lost
    // its stream.
    MonitorRecorder recorder(server_.server(), clock_);
    ASSERT_TRUE(recorder.start("qm_test_sink.monitor"));
    EXPECT_TRUE(pumpUntil(
        [&] {
            const auto samples = recorder.samples();
            // The level covers all samples since the recorder started, including silence before
            // the tone. The limit of 0.1 lies well below the tone's 0.354, so the average passes
            // it after a short while.
            return test::rms(samples.data(), samples.size()) > 0.1;
        },
        5000ms));
    pump(1500ms);
    // The count was read once playback was back, so a difference here would mean that the
    // recovered output was rebuilt again.
    EXPECT_EQ(engine_->rebuildCount(), rebuilds);
    EXPECT_TRUE(engine_->isPlayingOnDevice());
}

}  // namespace
}  // namespace qm
