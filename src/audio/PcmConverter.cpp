#include "audio/PcmConverter.h"

#include <cmath>
#include <limits>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
}

namespace qm {

namespace {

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

bool usable(const AudioFormat& format) {
    return format.channelCount > 0 && format.channelCount <= 64 && format.sampleRate >= 1000 &&
           format.sampleRate <= 768000;
}

// Mono spreads to every output channel at full level; otherwise each output channel takes the
// input channel of the same index (extra outputs silent, extra inputs dropped).
std::vector<double> mixMatrix(int inputs, int outputs) {
    std::vector<double> matrix(static_cast<std::size_t>(inputs * outputs), 0.0);
    for (int out = 0; out < outputs; ++out) {
        const int in = inputs == 1 ? 0 : out;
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
    ffmpeg::SwrPtr context(raw);
    if (status < 0 || !context) return nullptr;
    const std::vector<double> matrix = mixMatrix(from.channelCount, to.channelCount);
    if (swr_set_matrix(context.get(), matrix.data(), from.channelCount) < 0) return nullptr;
    if (swr_init(context.get()) < 0) return nullptr;
    return std::unique_ptr<PcmConverter>(new PcmConverter(from, to, std::move(context)));
}

std::optional<PcmBuffer> PcmConverter::convertWhole(const PcmBuffer& sound, const AudioFormat& to) {
    auto converter = make(sound.format(), to);
    if (!converter) return std::nullopt;
    const double frames =
        std::ceil(to.sampleRate / sound.format().sampleRate * sound.frameLength()) + 1024;
    // libswresample counts frames in ints.
    constexpr double limit = std::numeric_limits<int>::max();
    if (frames > limit || sound.frameLength() > limit) return std::nullopt;
    const auto capacity = static_cast<std::uint32_t>(frames);
    PcmBuffer output(to, capacity);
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
    const int flushed = convertInto(static_cast<std::uint32_t>(produced), nullptr);
    if (flushed < 0) return std::nullopt;
    output.setFrameLength(static_cast<std::uint32_t>(produced + flushed));
    return output;
}

std::optional<PcmBuffer> PcmConverter::convert(const PcmBuffer& block) {
    if (!(block.format() == from_)) return std::nullopt;
    const double ratio = to_.sampleRate / from_.sampleRate;
    const auto capacity = static_cast<std::uint32_t>(ratio * block.frameLength()) + 1024;
    PcmBuffer output(to_, capacity);
    std::vector<std::uint8_t*> outPlanes;
    for (int i = 0; i < output.planeCount(); ++i) outPlanes.push_back(output.plane(i));
    std::vector<const std::uint8_t*> inPlanes;
    for (int i = 0; i < block.planeCount(); ++i) inPlanes.push_back(block.plane(i));
    const int produced = swr_convert(context_.get(), outPlanes.data(), static_cast<int>(capacity),
                                     inPlanes.data(), static_cast<int>(block.frameLength()));
    if (produced < 0) return std::nullopt;
    output.setFrameLength(static_cast<std::uint32_t>(produced));
    return output;
}

}  // namespace qm
