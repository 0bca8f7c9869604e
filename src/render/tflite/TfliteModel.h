#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

namespace qm::tflite {

enum class ModelError { fileUnreadable, malformed, unsupported };

std::string_view modelErrorMessage(ModelError error);

enum class TensorType { float32, float16, int32, other };

struct Tensor {
    std::vector<int> shape;
    TensorType type = TensorType::float32;
    std::string name;
    // Constant contents converted to float (float32 and float16 tensors) or int (int32 tensors);
    // both empty for tensors computed while running.
    std::vector<float> constantFloats;
    std::vector<std::int32_t> constantInts;

    bool isConstant() const { return !constantFloats.empty() || !constantInts.empty(); }
    std::size_t elementCount() const;
};

enum class OpKind {
    add,
    averagePool2d,
    conv2d,
    depthwiseConv2d,
    dequantize,
    hardSwish,
    logistic,
    mean,
    mul,
    relu,
    resizeBilinear,
    transposeConvBias,  // the custom "Convolution2DTransposeBias"
};

// Applied to an operator's output as it is written.
enum class Activation { none, relu, relu6, reluN1To1, hardSwish };

enum class Padding { same, valid };

struct OpOptions {
    Padding padding = Padding::same;
    int strideWidth = 1;
    int strideHeight = 1;
    int filterWidth = 1;
    int filterHeight = 1;
    int dilationWidth = 1;
    int dilationHeight = 1;
    Activation activation = Activation::none;
    bool alignCorners = false;
    bool halfPixelCenters = false;
    bool keepDims = false;
};

struct Operation {
    OpKind kind = OpKind::add;
    std::vector<int> inputs;  // tensor indices; -1 for an optional input left out
    std::vector<int> outputs;
    OpOptions options;
};

// The first subgraph of a TensorFlow Lite model file, read into plain records. Only the operators
// that the segmentation models use are known; any other makes the model unsupported.
struct TfliteModel {
    std::vector<Tensor> tensors;
    std::vector<Operation> operations;
    std::vector<int> inputs;
    std::vector<int> outputs;

    static tl::expected<TfliteModel, ModelError> parse(std::span<const std::uint8_t> bytes);
    static tl::expected<TfliteModel, ModelError> load(const std::filesystem::path& path);
};

}  // namespace qm::tflite
