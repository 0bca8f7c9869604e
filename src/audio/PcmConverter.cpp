/*
 * Wraps a libswresample context that make sets up for one pair of formats. convert and convertInto
 * check the block and pass it to run, which makes a single swr_convert call on the shared context,
 * so blocks must arrive in stream order. convertWhole builds a converter of its own and drains it
 * at the end, which the block methods do not do.
 */
#include "audio/PcmConverter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
}

namespace qm {

namespace {

// Interleaved samples share one plane; the formats ending in P take one plane per channel.
AVSampleFormat sampleFormat(const AudioFormat& format) {
    switch (format.sampleType) {
        case SampleType::float32:
            return format.interleaved ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_FLTP;
        case SampleType::int16:
            return format.interleaved ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S16P;
        case SampleType::int32:
            return format.interleaved ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S32P;
    }
    return AV_SAMPLE_FMT_NONE;
}

// Room the resampler may need beyond the rate-scaled length: the history it holds back.
constexpr std::uint32_t slackFrames = 1024;

// The channel limit keeps plane pointers within the fixed arrays of convert and run, and the rate
// limits keep the ratios finite and above zero.
bool usable(const AudioFormat& format) {
    return format.channelCount > 0 && format.channelCount <= PcmConverter::maxChannels &&
           format.sampleRate >= 1000 && format.sampleRate <= 768000;
}

// Mono spreads to every output channel at full level; otherwise each output channel takes the
// input channel of the same index (extra outputs silent, extra inputs dropped).
std::vector<double> mixMatrix(int inputs, int outputs) {
    std::vector<double> matrix(static_cast<std::size_t>(inputs * outputs), 0.0);
    for (int out = 0; out < outputs; ++out) {
        const int in = inputs == 1 ? 0 : out;
        // Each row is an output: 1 input to 2 outputs gives {1, 1}, while 2 inputs to 1 output
        // give {1, 0}, which drops the second input.
        if (in < inputs) matrix[static_cast<std::size_t>(out * inputs + in)] = 1.0;
    }
    return matrix;
}

}  // namespace

PcmConverter::PcmConverter(AudioFormat from, AudioFormat to, ffmpeg::SwrPtr context)
    : from_(from), to_(to), context_(std::move(context)) {}

std::unique_ptr<PcmConverter> PcmConverter::make(const AudioFormat& from, const AudioFormat& to) {
    if (!usable(from) || !usable(to)) return nullptr;
    AVChannelLayout inLayout, outLayout;
    av_channel_layout_default(&inLayout, from.channelCount);
    av_channel_layout_default(&outLayout, to.channelCount);
    SwrContext* raw = nullptr;
    const int status = swr_alloc_set_opts2(
        &raw, &outLayout, sampleFormat(to), static_cast<int>(to.sampleRate), &inLayout,
        sampleFormat(from), static_cast<int>(from.sampleRate), 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    // Owned before the status check, so each early return below frees the context.
    ffmpeg::SwrPtr context(raw);
    if (status < 0 || !context) return nullptr;
    const std::vector<double> matrix = mixMatrix(from.channelCount, to.channelCount);
    // The matrix replaces the library's default mixing and has to be set before swr_init, which
    // builds the mixing from it.
    if (swr_set_matrix(context.get(), matrix.data(), from.channelCount) < 0) return nullptr;
    if (swr_init(context.get()) < 0) return nullptr;
    return std::unique_ptr<PcmConverter>(new PcmConverter(from, to, std::move(context)));
}

std::optional<PcmBuffer> PcmConverter::convertWhole(const PcmBuffer& sound, const AudioFormat& to) {
    auto converter = make(sound.format(), to);
    if (!converter) return std::nullopt;
    // For example, 24000 frames from 24 kHz to 48 kHz give 48000 + 1024 = 49024.
    const double frames =
        std::ceil(to.sampleRate / sound.format().sampleRate * sound.frameLength()) + slackFrames;
    // libswresample counts frames in ints.
    constexpr double limit = std::numeric_limits<int>::max();
    // Both sides are checked before the casts: when the rate goes down, the input can pass the
    // limit while the output stays below it.
    if (frames > limit || sound.frameLength() > limit) return std::nullopt;
    const auto capacity = static_cast<std::uint32_t>(frames);
    PcmBuffer output(to, capacity);
    // Interleaved stereo float advances 8 bytes per frame in its one plane, planar stereo float 4
    // in each plane.
    const auto bytesPerFrame = static_cast<std::size_t>(to.bytesPerSample()) *
                               static_cast<std::size_t>(to.interleaved ? to.channelCount : 1);
    // Converts into the output from frame `done` on; the input, when there is one, in one go.
    auto convertInto = [&](std::uint32_t done, const PcmBuffer* input) {
        std::vector<std::uint8_t*> outPlanes;
        for (int i = 0; i < output.planeCount(); ++i)
            outPlanes.push_back(output.plane(i) + done * bytesPerFrame);
        std::vector<const std::uint8_t*> inPlanes;
        if (input) {
            for (int i = 0; i < input->planeCount(); ++i) inPlanes.push_back(input->plane(i));
        }
        return swr_convert(converter->context_.get(), outPlanes.data(),
                           static_cast<int>(capacity - done), input ? inPlanes.data() : nullptr,
                           input ? static_cast<int>(input->frameLength()) : 0);
    };
    const int produced = convertInto(0, &sound);
    if (produced < 0) return std::nullopt;
    // Null input makes swr_convert hand out the frames it still holds; they go right after those
    // already produced.
    const int flushed = convertInto(static_cast<std::uint32_t>(produced), nullptr);
    if (flushed < 0) return std::nullopt;
    output.setFrameLength(static_cast<std::uint32_t>(produced + flushed));
    return output;
}

std::optional<PcmBuffer> PcmConverter::convert(const PcmBuffer& block) {
    // The context reads bytes as from_ describes them, so a block in another layout would be
    // misread.
    if (!(block.format() == from_)) return std::nullopt;
    const double ratio = to_.sampleRate / from_.sampleRate;
    PcmBuffer output(to_, static_cast<std::uint32_t>(ratio * block.frameLength()) + slackFrames);
    std::array<const std::uint8_t*, maxChannels> inPlanes{};
    for (int i = 0; i < block.planeCount(); ++i)
        inPlanes[static_cast<std::size_t>(i)] = block.plane(i);
    if (run(inPlanes.data(), block.frameLength(), output) < 0) return std::nullopt;
    return output;
}

std::uint32_t PcmConverter::inputFramesFitting(std::uint32_t outputFrames) const {
    // Without this the unsigned subtraction below would wrap. With 3072 output frames and a
    // doubled rate, (3072 - 1024) / 2 = 1024 input frames fit.
    if (outputFrames <= slackFrames) return 0;
    const double ratio = to_.sampleRate / from_.sampleRate;
    return static_cast<std::uint32_t>((outputFrames - slackFrames) / ratio);
}

bool PcmConverter::convertInto(const std::uint8_t* const* planes, std::uint32_t frames,
                               PcmBuffer& output) {
    // A refused block returns before run, so the output and the resampler's state stay as they
    // were.
    if (!(output.format() == to_) || frames > inputFramesFitting(output.frameCapacity()))
        return false;
    return run(planes, frames, output) >= 0;
}

int PcmConverter::run(const std::uint8_t* const* planes, std::uint32_t frames, PcmBuffer& output) {
    std::array<std::uint8_t*, maxChannels> outPlanes{};
    for (int i = 0; i < output.planeCount(); ++i)
        outPlanes[static_cast<std::size_t>(i)] = output.plane(i);
    std::array<const std::uint8_t*, maxChannels> inPlanes{};
    const int inputPlanes = from_.interleaved ? 1 : from_.channelCount;
    // Reads just the pointers the input format has, so the caller's array may be shorter than
    // maxChannels.
    std::copy_n(planes, inputPlanes, inPlanes.begin());
    const int produced =
        swr_convert(context_.get(), outPlanes.data(), static_cast<int>(output.frameCapacity()),
                    inPlanes.data(), static_cast<int>(frames));
    // A failed conversion leaves the output empty, not at the length of an earlier block.
    output.setFrameLength(produced < 0 ? 0 : static_cast<std::uint32_t>(produced));
    return produced;
}

}  // namespace qm
