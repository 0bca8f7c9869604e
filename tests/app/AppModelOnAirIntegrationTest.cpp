#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <future>
#include <numbers>

#include "../outputs/MovieProbe.h"
#include "../sources/FakeScreenCaptureBackend.h"
#include "AppModelFixture.h"
#include "ChildProcess.h"
#include "PulseAudioServer.h"
#include "QtEvents.h"
#include "RtmpTestServer.h"
#include "TempDir.h"
#include "app/AppModel.h"
#include "audio/MixClock.h"
#include "base/MainQueue.h"
#include "base/Settings.h"
#include "base/WallClock.h"
#include "outputs/FfmpegStreamTransport.h"
#include "outputs/StreamDestinationStore.h"
#include "outputs/StreamingEngine.h"
#include "platform/audio/PulseAudioSystem.h"
#include "platform/audio/PulseCaptureStream.h"
#include "platform/capture/FakeVideoCaptureBackend.h"
#include "platform/gpu/GpuContext.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "render/CompositorEngine.h"
#include "render/FrameClock.h"
#include "switcher/SwitcherEngine.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr double kToneHertz = 440;
// Of the recorded audio: the tone throughout, but for a tenth or two at the edges.
constexpr double kRecordedToneShare = 0.9;
// Of the relayed audio: on a loaded machine stretches of it go missing on the way (gaps in its
// time stamps), and each gap breaks the tone's phase in a tenth or two.
constexpr double kRelayedToneShare = 0.6;
constexpr int kRed = 40, kGreen = 170, kBlue = 210;

// What is left of the test's time, for each wait and each tool it runs.
class TimeBudget {
  public:
    explicit TimeBudget(double seconds)
        : end_(std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(seconds))) {}
    double left() const {
        const std::chrono::duration<double> left = end_ - std::chrono::steady_clock::now();
        return std::max(left.count(), 0.0);
    }
    int wholeSecondsLeft() const { return std::max(1, int(left())); }

  private:
    std::chrono::steady_clock::time_point end_;
};

struct Rgb {
    int r = -1, g = -1, b = -1;
};

bool isStillColour(Rgb c) {
    // Through 4:2:0 video and back.
    return std::abs(c.r - kRed) < 20 && std::abs(c.g - kGreen) < 20 && std::abs(c.b - kBlue) < 20;
}

Rgb centreOf(const PixelBuffer& picture) {
    picture.waitUntilReady();
    const std::uint8_t* bgra = picture.row(picture.height() / 2) + picture.width() / 2 * 4;
    return {bgra[2], bgra[1], bgra[0]};
}

// The centre of the first picture of `input` (a file or a stream address) that decodes. A busy
// machine may relay seconds of audio before the first video packet: the probe reads that far.
Rgb firstPictureCentre(const std::string& input, const TimeBudget& budget) {
    const auto rgb = test::runCommandOutput(
        "ffmpeg -v error -rw_timeout 15000000 -analyzeduration 30000000 -i '" + input +
            "' -map 0:v:0 -frames:v 1 -vf scale=16:16 -pix_fmt rgb24 -f rawvideo pipe:1",
        budget.wholeSecondsLeft());
    if (rgb.size() < 16 * 16 * 3) return {};
    const auto* pixel = reinterpret_cast<const std::uint8_t*>(rgb.data()) + (8 * 16 + 8) * 3;
    return {pixel[0], pixel[1], pixel[2]};
}

void expectStillColour(Rgb centre) {
    EXPECT_TRUE(isStillColour(centre)) << centre.r << "," << centre.g << "," << centre.b;
}

// The first audio stream of `file`, mixed to mono at 48 kHz.
std::vector<float> decodedAudio(const fs::path& file, const TimeBudget& budget) {
    const auto raw = test::runCommandOutput(
        "ffmpeg -v error -i '" + file.string() + "' -map 0:a:0 -ac 1 -ar 48000 -f f32le pipe:1",
        budget.wholeSecondsLeft());
    std::vector<float> samples(raw.size() / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    return samples;
}

// Goertzel power of `frequency` in 48 kHz `samples`.
double powerAt(const std::vector<float>& samples, double frequency) {
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / 48000);
    double s1 = 0, s2 = 0;
    for (float x : samples) {
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// The share of the tenths of a second of `samples` that hold the tone: sound, nine tenths of it
// at `kToneHertz` (a tenth's frequency resolution is 10 Hz, so a tone 10 Hz off holds none).
double toneShare(const std::vector<float>& samples) {
    constexpr std::size_t kTenth = 4800;
    int tenths = 0, tone = 0;
    for (std::size_t at = 0; at + kTenth <= samples.size(); at += kTenth, ++tenths) {
        const std::vector<float> tenth(samples.begin() + std::ptrdiff_t(at),
                                       samples.begin() + std::ptrdiff_t(at + kTenth));
        double energy = 0;
        for (float x : tenth) energy += double(x) * x;
        // A sine's Goertzel power over n samples is n / 2 times its energy.
        const bool sound = std::sqrt(energy / kTenth) > 0.01;
        if (sound && powerAt(tenth, kToneHertz) >= 0.9 * energy * kTenth / 2) ++tone;
    }
    return tenths == 0 ? 0 : double(tone) / tenths;
}

// The whole studio on real parts: EGL, the real host and frame clocks, the Qt main queue, a
// private sound server whose sine source is the microphone and whose null sink is the program
// output, a private RTMP server. Program is recorded and streamed at once; the FFmpeg tools read
// back the movie and what the server relays.
TEST(AppModelOnAir, RecordsAndStreamsTheProgramPictureAndTheMicrophone) {
    for (const char* tool : {"ffmpeg", "ffprobe", "nginx", "pulseaudio"})
        if (!test::isInstalled(tool)) GTEST_SKIP() << tool << " is not installed";
    const TimeBudget budget(150);
    test::ensureGuiApplication();
    test::PulseAudioServer sound;
    ASSERT_TRUE(sound.isRunning()) << "pulseaudio did not start";
    test::RtmpTestServer rtmp;
    ASSERT_TRUE(rtmp.start()) << rtmp.log();
    // A reader on the null sink's monitor keeps the program stream on it from stalling.
    SteadyHostClock clock;
    PulseCaptureStream listener(sound.server(), clock);
    ASSERT_TRUE(listener.start(CaptureTarget::source("qm_test_sink.monitor"),
                               [](double, int, const void*, std::size_t, double) {}));

    test::ScopedDataDir data;
    test::TempDir media;
    QtMainQueue queue;
    SystemWallClock wall;
    Settings settings(data.path() / "preferences.json");
    settings.setStringArray("Quillmarrow.audioInputIDs", {"qm_sine"});
    auto audio = PulseAudioSystem::connect(sound.server(), clock);
    ASSERT_TRUE(audio) << audio.error().message();
    FakeVideoCaptureBackend cameras;
    test::FakeScreenCaptureBackend screens;
    InMemoryKeychain keychain;
    test::FakeKeyGrabber keys;
    AppPorts ports;
    ports.diskSpace = std::make_shared<test::FakeDiskSpace>();
    ports.revealInFileManager = [](const fs::path&) {};
    auto model = std::make_unique<AppModel>(AppEnvironment{
        clock, queue, wall, settings, GpuContext::shared(),
        std::make_unique<ThreadFrameClock>(clock, 30), **audio, std::make_unique<SteadyMixClock>(),
        AudioMixerEngine::Options{}, cameras, screens, keychain, keys,
        [] { return std::make_unique<FfmpegStreamTransport>(); }, ports});
    model->recording().setRecordingsFolderPath(media.path().string());

    // The microphone, on air, and the program output.
    ASSERT_FALSE(sound
                     .pactl("load-module module-sine-source source_name=qm_sine rate=48000 "
                            "frequency=440")
                     .empty());
    auto& mixer = model->audioMixer();
    ASSERT_TRUE(test::processEventsUntil([&] { return mixer.channel("qm_sine") != nullptr; },
                                         budget.left()));
    test::putOnAir(*model, "qm_sine");
    mixer.setProgramOutput(mixer.deviceWithUID("qm_test_sink"));
    ASSERT_TRUE(mixer.programOutput());

    // The still on Preview, taken to Program.
    QImage still(64, 36, QImage::Format_RGB32);
    still.fill(QColor(kRed, kGreen, kBlue));
    const auto png = media / "still.png";
    ASSERT_TRUE(still.save(QString::fromStdString(png.string())));
    const auto stillID = model->library().addImageSource(png);
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return model->library().sourceWithID(stillID) != nullptr; }, budget.left()));
    LayerState layer(stillID);
    layer.center = {0.5, 0.5};
    layer.size = {1, 1};
    model->switcher().addLayer(layer);
    model->layouts().take(model->switcher(), TransitionKind::cut);
    const auto programShowsStill = [&] {
        const auto program = model->engine().programPixelBuffer();
        return program && isStillColour(centreOf(*program));
    };
    ASSERT_TRUE(test::processEventsUntil(programShowsStill, budget.left()));
    ASSERT_TRUE(
        test::processEventsUntil([&] { return mixer.meters().program > 0.01f; }, budget.left()))
        << "the tone does not reach the program mix";

    StreamDestination destination;
    destination.name = "Local";
    destination.serverURL = rtmp.rtmpURL();
    destination.quality = {StreamResolution::p720, 30, 1500, 128};
    const std::string key = "on-air-7c1e";
    ASSERT_TRUE(StreamDestinationStore::saveStreamKey(keychain, key, destination.id));

    const auto recordingStarted = std::chrono::steady_clock::now();
    model->recording().toggleRecording();
    ASSERT_TRUE(model->recording().isRecording()) << model->messageLog().lines().back();
    model->streaming().start(destination);
    ASSERT_TRUE(test::processEventsUntil([&] { return model->streaming().liveCount() == 1; },
                                         budget.left()))
        << model->messageLog().lines().back();

    // What the server relays, read while the studio runs: three seconds of it as they come, then
    // its first picture, which waits for a key frame (on a loaded machine the pictures come
    // seconds behind the sound, and few).
    const auto relayed = media / "relayed.flv";
    const std::string streamURL = rtmp.rtmpURL() + "/" + key;
    auto reader = std::async(std::launch::async, [&] {
        test::runCommandOutput(
            "ffmpeg -v error -rw_timeout 15000000 -analyzeduration 30000000 -i '" + streamURL +
                "' -map 0 -c copy -t 3 -y '" + relayed.string() + "'",
            budget.wholeSecondsLeft());
        return firstPictureCentre(streamURL, budget);
    });
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return reader.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        budget.left()));
    const Rgb relayedCentre = reader.get();

    model->streaming().stop(destination.id);
    const std::chrono::duration<double> recordedFor =
        std::chrono::steady_clock::now() - recordingStarted;
    model->recording().toggleRecording();
    ASSERT_TRUE(
        test::processEventsUntil([&] { return !model->recording().isRecording(); }, budget.left()));
    EXPECT_TRUE(model->messageLog().lines().back().starts_with("Recording saved: "))
        << model->messageLog().lines().back();
    model.reset();

    fs::path recorded;
    for (const auto& entry : fs::directory_iterator(media.path()))
        if (fs::exists(entry.path() / "program.mov")) recorded = entry.path() / "program.mov";
    ASSERT_FALSE(recorded.empty());
    const auto movie = test::probeMovie(recorded);
    ASSERT_TRUE(movie.readable);
    ASSERT_TRUE(movie.stream("video") && movie.stream("audio"));
    EXPECT_EQ(movie.stream("video")->codecName, "hevc");
    EXPECT_EQ(movie.stream("video")->width, 1920);
    EXPECT_EQ(movie.stream("video")->height, 1080);
    EXPECT_EQ(movie.stream("audio")->codecName, "aac");
    EXPECT_EQ(movie.stream("audio")->sampleRate, 48000);
    EXPECT_EQ(movie.stream("audio")->channels, 2);
    // The file lasts as long as the recording ran, give or take the first and last frames'
    // hand-over on a loaded machine.
    EXPECT_NEAR(movie.duration, recordedFor.count(), 1.5) << "recorded for " << recordedFor.count();
    {
        SCOPED_TRACE("program.mov");
        expectStillColour(firstPictureCentre(recorded.string(), budget));
    }
    EXPECT_GE(toneShare(decodedAudio(recorded, budget)), kRecordedToneShare);

    const auto stream = test::probeMovie(relayed);
    ASSERT_TRUE(stream.readable);
    ASSERT_TRUE(stream.stream("video") && stream.stream("audio"));
    EXPECT_EQ(stream.stream("video")->codecName, "h264");
    EXPECT_EQ(stream.stream("audio")->codecName, "aac");
    {
        SCOPED_TRACE("relayed");
        expectStillColour(relayedCentre);
    }
    EXPECT_GE(toneShare(decodedAudio(relayed, budget)), kRelayedToneShare);
}

}  // namespace
}  // namespace qm
