#include "render/ModelPersonSegmenter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "base/Log.h"
#include "base/PixelBuffer.h"
#include "render/tflite/HotKernel.h"
#include "render/tflite/KernelThreads.h"
#include "render/tflite/TfliteInterpreter.h"

namespace qm {

std::filesystem::path segmentationModelDirectory() {
    if (const char* dir = std::getenv("QUILLMARROW_MODEL_DIR"); dir && *dir) return dir;
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "models";
    return program.parent_path() / "models";
}

namespace {

constexpr const char* kGeneralModel = "selfie_segmentation.tflite";
constexpr const char* kLandscapeModel = "selfie_segmentation_landscape.tflite";

// How much of the previous accurate-quality probability carries into the next one.
constexpr float kTemporalWeight = 0.35f;
// Accurate quality steepens the soft edge between these probabilities into a crisp one.
constexpr float kEdgeLow = 0.25f, kEdgeHigh = 0.75f;

using Vec4 = float __attribute__((vector_size(16)));
using Ints4 = std::int32_t __attribute__((vector_size(16)));

// Where output column x samples the frame: the byte offsets of its two pixels in a row and the
// weight of the right one.
struct Column {
    int left, right;
    float weight;
};

// The nearest pixel centre at or before `position` within [0, max], and the weight of the next.
void samplePosition(float position, int max, int& lower, int& upper, float& weight) {
    const float clamped = std::clamp(position, 0.0f, static_cast<float>(max));
    lower = static_cast<int>(clamped);
    upper = std::min(lower + 1, max);
    weight = clamped - static_cast<float>(lower);
}

std::vector<Column> sampleColumns(int frameWidth, int inputWidth) {
    const float sx = static_cast<float>(frameWidth) / static_cast<float>(inputWidth);
    std::vector<Column> columns(inputWidth);
    for (int x = 0; x < inputWidth; ++x) {
        int x0 = 0, x1 = 0;
        samplePosition((static_cast<float>(x) + 0.5f) * sx - 0.5f, frameWidth - 1, x0, x1,
                       columns[x].weight);
        columns[x].left = x0 * 4;
        columns[x].right = x1 * 4;
    }
    return columns;
}

// The four bytes of a BGRA pixel as floats, each shifted out of one word in its own lane.
Vec4 pixelAt(const std::uint8_t* p) {
    std::int32_t word = 0;
    std::memcpy(&word, p, sizeof word);
    const Ints4 bytes = (Ints4{} + word) >> Ints4{0, 8, 16, 24} & 0xFF;
    return __builtin_convertvector(bytes, Vec4);
}

// The frame rows that input row `y` samples, and the weight of the lower one.
struct SampleRows {
    const std::uint8_t* top;
    const std::uint8_t* bottom;
    float weight;
};

SampleRows sampleRows(const PixelBuffer& frame, int y, float scale) {
    int y0 = 0, y1 = 0;
    float weight = 0;
    samplePosition((static_cast<float>(y) + 0.5f) * scale - 0.5f, frame.height() - 1, y0, y1,
                   weight);
    return {frame.row(y0), frame.row(y1), weight};
}

// Samples the BGRA frame bilinearly into rows [firstRow, endRow) of the model's RGB input,
// values 0..1, the four channels of a pixel at once. The frame comes from memory rather than the
// cache, and its rows several pixels apart defeat the processor's own prefetching: each column
// asks for what the next row reads there.
QM_HOT_KERNEL void fillInput(const PixelBuffer& frame, const std::vector<Column>& columns,
                             float* input, tflite::Shape4 shape, int firstRow, int endRow) {
    const float sy = static_cast<float>(frame.height()) / static_cast<float>(shape.height);
    for (int y = firstRow; y < endRow; ++y) {
        const SampleRows rows = sampleRows(frame, y, sy);
        const SampleRows next = sampleRows(frame, std::min(y + 1, endRow - 1), sy);
        const std::uint8_t* top = rows.top;
        const std::uint8_t* bottom = rows.bottom;
        const float wy = rows.weight;
        float* out = input + static_cast<std::size_t>(y) * shape.width * 3;
        for (const Column& column : columns) {
            __builtin_prefetch(next.top + column.left);
            __builtin_prefetch(next.bottom + column.left);
            const float wx = column.weight;
            const Vec4 v = (1 - wy) * ((1 - wx) * pixelAt(top + column.left) +
                                       wx * pixelAt(top + column.right)) +
                           wy * ((1 - wx) * pixelAt(bottom + column.left) +
                                 wx * pixelAt(bottom + column.right));
            const Vec4 scaled = v * (1.0f / 255.0f);
            // BGRA to RGB
            out[0] = scaled[2];
            out[1] = scaled[1];
            out[2] = scaled[0];
            out += 3;
        }
    }
}

// The probability clamped to 0..1 as a byte, rounded half away from zero as std::lround does;
// NaN gives 0.
inline std::uint8_t toByte(float probability) {
    const float scaled = std::clamp(probability, 0.0f, 1.0f) * 255.0f;
    if (!(scaled >= 0.0f)) return 0;
    const int whole = static_cast<int>(scaled);
    return static_cast<std::uint8_t>(whole + (scaled - static_cast<float>(whole) >= 0.5f));
}

// `toByte` of four probabilities, stored at `bytes`.
inline void storeBytes(Vec4 p, std::uint8_t* bytes) {
    const Vec4 zero = {}, one = zero + 1.0f;
    p = p > zero ? p : zero;  // NaN too
    p = p < one ? p : one;
    const Vec4 scaled = p * 255.0f;
    const Ints4 whole = __builtin_convertvector(scaled, Ints4);
    const Ints4 rounded = whole - (scaled - __builtin_convertvector(whole, Vec4) >= 0.5f);
    for (int k = 0; k < 4; ++k) bytes[k] = static_cast<std::uint8_t>(rounded[k]);
}

// `toByte` of [begin, end), four values at a time.
QM_HOT_KERNEL void toBytes(const float* probability, std::uint8_t* bytes, int begin, int end) {
    int i = begin;
    for (; i + 4 <= end; i += 4) {
        Vec4 p;
        std::memcpy(&p, probability + i, sizeof p);
        storeBytes(p, bytes + i);
    }
    for (; i < end; ++i) bytes[i] = toByte(probability[i]);
}

template <class V>
V steepen(V p) {
    V t = (p - kEdgeLow) / (kEdgeHigh - kEdgeLow);
    t = t < 0.0f ? V{} : t;
    t = 1.0f < t ? V{} + 1.0f : t;
    return t * t * (3 - 2 * t);
}

template <>
float steepen(float p) {
    const float t = std::clamp((p - kEdgeLow) / (kEdgeHigh - kEdgeLow), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Accurate quality's bytes of [begin, end): the probability (0 where it is not finite), blended
// with the previous one when `blend`, kept as the next previous, steepened.
QM_HOT_KERNEL void accurateBytes(const float* probability, float* previous, std::uint8_t* bytes,
                                 bool blend, int begin, int end) {
    int i = begin;
    for (; i + 4 <= end; i += 4) {
        Vec4 p, last;
        std::memcpy(&p, probability + i, sizeof p);
        std::memcpy(&last, previous + i, sizeof last);
        p = p - p == 0.0f ? p : Vec4{};  // finite
        if (blend) p = (1 - kTemporalWeight) * p + kTemporalWeight * last;
        std::memcpy(previous + i, &p, sizeof p);
        storeBytes(steepen(p), bytes + i);
    }
    for (; i < end; ++i) {
        float p = probability[i];
        if (!std::isfinite(p)) p = 0;
        if (blend) p = (1 - kTemporalWeight) * p + kTemporalWeight * previous[i];
        previous[i] = p;
        bytes[i] = toByte(steepen(p));
    }
}

class ModelPersonSegmenter final : public PersonSegmenter {
  public:
    explicit ModelPersonSegmenter(std::filesystem::path directory)
        : directory_(std::move(directory)) {}

    void setQuality(SegmentationQuality quality) override {
        quality_ = quality;
        previous_.clear();
    }

    tl::expected<MaskBuffer, SegmentationError> segment(const PixelBuffer& frame) override {
        if (frame.width() <= 0 || frame.height() <= 0) {
            return tl::unexpected(SegmentationError::invalidFrame);
        }
        auto* interpreter = interpreterFor(quality_);
        if (!interpreter) return tl::unexpected(SegmentationError::modelUnavailable);
        const auto in = interpreter->inputShape();
        const auto out = interpreter->outputShape();
        if (in.channels != 3 || out.channels != 1) {
            return tl::unexpected(SegmentationError::modelUnavailable);
        }
        auto& threads = tflite::KernelThreads::shared();
        float* input = interpreter->input();
        if (columnsFor_ != std::pair{frame.width(), in.width}) {
            columns_ = sampleColumns(frame.width(), in.width);
            columnsFor_ = {frame.width(), in.width};
        }
        threads.forRanges(in.height, [&](int begin, int end) {
            fillInput(frame, columns_, input, in, begin, end);
        });
        interpreter->run();

        const float* probability = interpreter->output();
        const auto count = static_cast<int>(out.size());
        MaskBuffer mask(out.width, out.height);
        std::uint8_t* bytes = mask.data();
        if (quality_ != SegmentationQuality::accurate) {
            threads.forRanges(count,
                              [&](int begin, int end) { toBytes(probability, bytes, begin, end); });
            return mask;
        }
        const bool blend = previous_.size() == out.size();
        previous_.resize(out.size());
        float* previous = previous_.data();
        threads.forRanges(count, [&](int begin, int end) {
            accurateBytes(probability, previous, bytes, blend, begin, end);
        });
        return mask;
    }

  private:
    struct LoadedModel {
        bool attempted = false;
        std::optional<tflite::TfliteInterpreter> interpreter;
    };

    tflite::TfliteInterpreter* interpreterFor(SegmentationQuality quality) {
        const bool landscape = quality == SegmentationQuality::fast;
        LoadedModel& model = landscape ? landscape_ : general_;
        if (!model.attempted) {
            model.attempted = true;
            auto path = directory_ / (landscape ? kLandscapeModel : kGeneralModel);
            auto parsed = tflite::TfliteModel::load(path);
            if (!parsed) {
                qCWarning(lcRender).noquote()
                    << QString::fromStdString(path.string()) << ":"
                    << QString::fromUtf8(tflite::modelErrorMessage(parsed.error()).data());
                return nullptr;
            }
            auto interpreter = tflite::TfliteInterpreter::create(*parsed);
            if (!interpreter) {
                qCWarning(lcRender).noquote()
                    << QString::fromStdString(path.string()) << ":"
                    << QString::fromUtf8(tflite::modelErrorMessage(interpreter.error()).data());
                return nullptr;
            }
            model.interpreter.emplace(std::move(*interpreter));
        }
        return model.interpreter ? &*model.interpreter : nullptr;
    }

    std::filesystem::path directory_;
    SegmentationQuality quality_ = SegmentationQuality::balanced;
    LoadedModel general_;
    LoadedModel landscape_;
    std::vector<float> previous_;           // accurate quality's last probabilities
    std::vector<Column> columns_;           // the input's sample columns for frames of one width
    std::pair<int, int> columnsFor_{0, 0};  // (frame width, input width) of `columns_`
};

}  // namespace

std::unique_ptr<PersonSegmenter> makeModelPersonSegmenter(const std::filesystem::path& directory) {
    return std::make_unique<ModelPersonSegmenter>(directory);
}

}  // namespace qm
