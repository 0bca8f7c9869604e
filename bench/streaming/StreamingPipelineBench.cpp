// CPU time per second of stream for 1920x1080 at 30 fps at the default quality: our pipeline
// (BGRA conversion, x264 and AAC encode, FLV mux) next to the ffmpeg command line with the same
// x264 settings on the same frames, and two destinations at equal settings next to one. All
// write FLV to /dev/null, so the network is left out.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "outputs/FfmpegStreamTransport.h"
#include "outputs/StreamQuality.h"

namespace qm {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFps = 30;
constexpr int kSeconds = 5;
constexpr int kFrames = kFps * kSeconds;
// The 150 frames of a run cycle through these 8, which limits the pool to about 66 MB of pixels.
constexpr int kDistinctFrames = 8;
// One AAC frame holds 1024 samples per channel, about 21.3 ms at 48 kHz.
constexpr int kBlockFrames = 1024;

// Built on the first call and kept for the whole process. Callers fetch the pool before they start
// measuring, so drawing the pictures is not charged to a pipeline.
const std::vector<PixelBufferRef>& frames() {
    static const std::vector<PixelBufferRef> pool = [] {
        std::vector<PixelBufferRef> result;
        for (int f = 0; f < kDistinctFrames; ++f) {
            auto frame = PixelBuffer::create(kWidth, kHeight);
            for (int y = 0; y < kHeight; ++y) {
                std::uint8_t* row = frame->row(y);
                for (int x = 0; x < kWidth; ++x) {
                    // The pattern shifts by 16 pixels per frame, which gives the encoder motion to
                    // work on. The casts keep the low 8 bits. For f = 1, x = 0, y = 10, moving is
                    // 16, so blue is 26, green 54 and red 2.
                    const int moving = x + f * 16;
                    row[x * 4 + 0] = static_cast<std::uint8_t>(moving ^ y);
                    row[x * 4 + 1] = static_cast<std::uint8_t>((y + f * 8) * 3);
                    row[x * 4 + 2] = static_cast<std::uint8_t>((moving * y) >> 6);
                    row[x * 4 + 3] = 255;
                }
            }
            result.push_back(std::move(frame));
        }
        return result;
    }();
    return pool;
}

// Time is derived from the absolute sample number, so block 1 starts at sample 1024 and the sine
// runs on without a jump between blocks. Both channels carry the same 440 Hz tone.
PcmBufferRef toneBlock(std::int64_t block) {
    auto buffer = std::make_shared<PcmBuffer>(AudioFormat::common(), kBlockFrames);
    buffer->setFrameLength(kBlockFrames);
    for (int c = 0; c < 2; ++c) {
        float* samples = buffer->floatChannel(c);
        for (int i = 0; i < kBlockFrames; ++i) {
            const double t = static_cast<double>(block * kBlockFrames + i) / 48000.0;
            samples[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 440 * t));
        }
    }
    return buffer;
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }
double cpuSeconds(const rusage& usage) { return seconds(usage.ru_utime) + seconds(usage.ru_stime); }

double selfCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

// Cores used (CPU seconds per second of stream) by `destinations` transports at equal settings,
// each fed every frame and audio block, as the sessions' pumps feed them; -1 when an output
// cannot be opened.
double pipelineCores(int destinations) {
    const StreamQuality quality;  // the default quality
    const auto& pool = frames();
    std::vector<PcmBufferRef> tone;
    // Rounds up to whole blocks: 240000 samples need 235 blocks, the last reaching slightly past
    // the end.
    for (int b = 0; b * kBlockFrames < kSeconds * 48000; ++b) tone.push_back(toneBlock(b));
    // Handed to every transport of this call, so transports with equal settings meet in one pool.
    // A new call starts with a new pool.
    auto encoders = std::make_shared<StreamEncoderPool>();
    std::vector<std::unique_ptr<FfmpegStreamTransport>> transports;
    for (int d = 0; d < destinations; ++d) {
        auto& transport = transports.emplace_back(
            std::make_unique<FfmpegStreamTransport>(FfmpegStreamTransport::Options{}, encoders));
        StreamVideoSettings video;
        video.width = kWidth;
        video.height = kHeight;
        video.fps = quality.fps;
        video.bitrate = quality.videoBitrateKbps * 1000;
        transport->setVideoSettings(video);
        transport->setAudioSettings({quality.audioBitrateKbps * 1000});
        if (!transport->connectAndPublish("/dev/null", "bench")) return -1;
    }
    // Frames, tone and connections are ready by now, so their cost stays out of the result.
    const double start = selfCpuSeconds();
    std::size_t nextBlock = 0;
    for (int f = 0; f < kFrames; ++f) {
        const double time = static_cast<double>(f) / kFps;
        // Sends the audio that starts no later than this frame before the frame itself, keeping
        // both streams in time order. Frame 1 at 33.3 ms brings block 1 (21.3 ms); blocks 2 and 3
        // (42.7 and 64 ms) wait for frame 2 at 66.7 ms.
        while (nextBlock < tone.size() &&
               static_cast<double>(nextBlock * kBlockFrames) / 48000.0 <= time) {
            const AudioChunk chunk{tone[nextBlock],
                                   static_cast<double>(nextBlock * kBlockFrames) / 48000.0};
            for (auto& transport : transports) transport->appendAudio(chunk);
            ++nextBlock;
        }
        for (auto& transport : transports)
            transport->appendVideo({pool[f % kDistinctFrames], time});
    }
    for (auto& transport : transports) transport->close();
    // Read after the transports are closed, so the work done in closing counts. Nothing paces the
    // loop to real time, so the divisor is the length of the stream and not the time taken: 2 CPU
    // seconds for 5 s of stream are 0.4.
    return (selfCpuSeconds() - start) / kSeconds;
}

void BM_StreamingPipeline(benchmark::State& state) {
    for (auto _ : state) {
        const double cores = pipelineCores(1);
        if (cores < 0) {
            state.SkipWithError("cannot open the FLV output");
            return;
        }
        state.counters["cpu_s_per_stream_s"] = cores;
    }
}

// Two destinations at equal settings, anchored on one destination in the same run.
void BM_TwoEqualDestinations(benchmark::State& state) {
    for (auto _ : state) {
        const double one = pipelineCores(1);
        const double two = pipelineCores(2);
        // A zero for one destination is refused too, because it is the divisor of the ratio.
        if (one <= 0 || two < 0) {
            state.SkipWithError("cannot open the FLV output");
            return;
        }
        state.counters["cores_one_destination"] = one;
        state.counters["cores_two_destinations"] = two;
        state.counters["ratio_two_to_one"] = two / one;
    }
}

// The same frames piped into ffmpeg as raw BGRA, with the tone from a file.
void BM_FfmpegCommandLine(benchmark::State& state) {
    const StreamQuality quality;
    const auto& pool = frames();
    // The process id keeps benchmarks running at the same time out of each other's folder.
    const auto dir =
        std::filesystem::temp_directory_path() / ("qm-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto tonePath = dir / "tone.f32";
    {
        // The surrounding block closes the file, so the whole tone is written out before ffmpeg
        // opens it.
        std::ofstream out(tonePath, std::ios::binary);
        for (int b = 0; b * kBlockFrames < kSeconds * 48000; ++b) {
            auto block = toneBlock(b);
            // The buffer keeps each channel apart, whereas f32le input expects them interleaved,
            // so the channel loop is the inner one: left 0, right 0, left 1, right 1.
            for (int i = 0; i < kBlockFrames; ++i) {
                for (int c = 0; c < 2; ++c) {
                    const float sample = block->floatChannel(c)[i];
                    out.write(reinterpret_cast<const char*>(&sample), sizeof sample);
                }
            }
        }
    }
    const std::string kbps = std::to_string(quality.videoBitrateKbps) + "k";
    // A key frame every two seconds, which is 60 frames at 30 fps.
    const std::string gop = std::to_string(2 * quality.fps);
    for (auto _ : state) {
        int input[2];
        if (pipe(input) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            dup2(input[0], STDIN_FILENO);
            close(input[0]);
            // A write end left open in the child would keep ffmpeg from ever seeing the end of its
            // input.
            close(input[1]);
            const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
            const std::string rate = std::to_string(quality.fps);
            const std::string audioRate = std::to_string(quality.audioBitrateKbps) + "k";
            // Here -nostdin only stops ffmpeg from reading commands; pipe:0 still delivers the
            // frames. Equal minimum, maximum and target rates with nal-hrd=cbr ask x264 for a
            // constant bitrate.
            execlp("ffmpeg", "ffmpeg", "-nostdin", "-v", "error", "-f", "rawvideo", "-pix_fmt",
                   "bgra", "-s", size.c_str(), "-r", rate.c_str(), "-i", "pipe:0", "-f", "f32le",
                   "-ar", "48000", "-ac", "2", "-i", tonePath.c_str(), "-sws_flags", "bilinear",
                   "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "veryfast", "-tune",
                   "zerolatency", "-profile:v", "high", "-b:v", kbps.c_str(), "-minrate",
                   kbps.c_str(), "-maxrate", kbps.c_str(), "-bufsize", kbps.c_str(), "-g",
                   gop.c_str(), "-keyint_min", gop.c_str(), "-bf", "0", "-x264-params",
                   "nal-hrd=cbr:scenecut=0", "-c:a", "aac", "-b:a", audioRate.c_str(), "-f", "flv",
                   "-y", "/dev/null", static_cast<char*>(nullptr));
            // Reached only when ffmpeg could not be started. _exit skips the exit handlers and
            // stream flushing inherited from the parent.
            _exit(127);
        }
        close(input[0]);
        for (int f = 0; f < kFrames; ++f) {
            const PixelBuffer& frame = *pool[f % kDistinctFrames];
            // Raw video has no gaps between rows, so exactly 7680 bytes of each row are sent,
            // whatever the distance between rows in memory.
            for (int y = 0; y < kHeight; ++y) {
                const auto* row = reinterpret_cast<const char*>(frame.row(y));
                std::size_t left = static_cast<std::size_t>(kWidth) * 4;
                while (left > 0) {
                    // A pipe may take only part of a row, so the pointer and the remainder advance
                    // by what was accepted.
                    const auto written = write(input[1], row, left);
                    if (written <= 0) break;
                    row += written;
                    left -= static_cast<std::size_t>(written);
                }
            }
        }
        // This end of input lets ffmpeg finish; waiting before it would block forever.
        close(input[1]);
        int status = 0;
        rusage usage{};
        // wait4 reports this child alone, so the parent's cost of feeding the pipe is left out,
        // while ffmpeg's startup is included.
        wait4(child, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("ffmpeg failed");
            // Leaves the loop instead of returning, so the folder is still removed.
            break;
        }
        state.counters["cpu_s_per_stream_s"] = cpuSeconds(usage) / kSeconds;
    }
    std::filesystem::remove_all(dir);
}

// Each iteration handles a whole stream, so one is enough, and the figures to compare are the
// counters. Real time is reported because much of the work can happen outside the benchmark's own
// thread.
BENCHMARK(BM_StreamingPipeline)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TwoEqualDestinations)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegCommandLine)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qm
