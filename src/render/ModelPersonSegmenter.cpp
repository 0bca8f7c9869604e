#include "render/ModelPersonSegmenter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "base/Log.h"
#include "base/PixelBuffer.h"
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

// Samples the BGRA frame bilinearly into rows [firstRow, endRow) of the model's RGB input,
// values 0..1.
void fillInput(const PixelBuffer& frame, float* input, tflite::Shape4 shape, int firstRow,
               int endRow) {
    const float sx = static_cast<float>(frame.width()) / static_cast<float>(shape.width);
    const float sy = static_cast<float>(frame.height()) / static_cast<float>(shape.height);
    const int maxX = frame.width() - 1, maxY = frame.height() - 1;
    for (int y = firstRow; y < endRow; ++y) {
        const float fy =
            std::clamp((static_cast<float>(y) + 0.5f) * sy - 0.5f, 0.0f, static_cast<float>(maxY));
        const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, maxY);
        const float wy = fy - static_cast<float>(y0);
        const std::uint8_t* top = frame.row(y0);
        const std::uint8_t* bottom = frame.row(y1);
        for (int x = 0; x < shape.width; ++x) {
            const float fx = std::clamp((static_cast<float>(x) + 0.5f) * sx - 0.5f, 0.0f,
                                        static_cast<float>(maxX));
            const int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, maxX);
            const float wx = fx - static_cast<float>(x0);
            float* out = input + (static_cast<std::size_t>(y) * shape.width + x) * 3;
            for (int c = 0; c < 3; ++c) {
                const int byte = 2 - c;  // BGRA to RGB
                const float v =
                    (1 - wy) * ((1 - wx) * top[x0 * 4 + byte] + wx * top[x1 * 4 + byte]) +
                    wy * ((1 - wx) * bottom[x0 * 4 + byte] + wx * bottom[x1 * 4 + byte]);
                out[c] = v * (1.0f / 255.0f);
            }
        }
    }
}

std::uint8_t toByte(float probability) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(probability, 0.0f, 1.0f) * 255.0f));
}

float steepen(float p) {
    const float t = std::clamp((p - kEdgeLow) / (kEdgeHigh - kEdgeLow), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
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
        threads.forRanges(in.height,
                          [&](int begin, int end) { fillInput(frame, input, in, begin, end); });
        interpreter->run();

        const float* probability = interpreter->output();
        const auto count = static_cast<int>(out.size());
        MaskBuffer mask(out.width, out.height);
        std::uint8_t* bytes = mask.data();
        if (quality_ != SegmentationQuality::accurate) {
            threads.forRanges(count, [&](int begin, int end) {
                for (int i = begin; i < end; ++i) bytes[i] = toByte(probability[i]);
            });
            return mask;
        }
        const bool blend = previous_.size() == out.size();
        previous_.resize(out.size());
        float* previous = previous_.data();
        threads.forRanges(count, [&](int begin, int end) {
            for (int i = begin; i < end; ++i) {
                float p = probability[i];
                if (!std::isfinite(p)) p = 0;
                if (blend) p = (1 - kTemporalWeight) * p + kTemporalWeight * previous[i];
                previous[i] = p;
                bytes[i] = toByte(steepen(p));
            }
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
    std::vector<float> previous_;  // accurate quality's last probabilities
};

}  // namespace

std::unique_ptr<PersonSegmenter> makeModelPersonSegmenter(const std::filesystem::path& directory) {
    return std::make_unique<ModelPersonSegmenter>(directory);
}

}  // namespace qm
