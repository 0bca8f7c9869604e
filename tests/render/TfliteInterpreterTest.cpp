#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "TempDir.h"
#include "TfliteReference.h"
#include "render/ModelPersonSegmenter.h"
#include "render/tflite/TfliteInterpreter.h"
#include "render/tflite/TfliteKernels.h"

namespace qm::tflite {
namespace {

std::vector<std::uint8_t> modelBytes(const char* name) {
    std::ifstream file(segmentationModelDirectory() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A fixed, image-like input: smooth gradients with a little texture.
std::vector<float> fixedInput(Shape4 shape) {
    std::vector<float> input(shape.size());
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x)
            for (int c = 0; c < shape.channels; ++c) {
                float v = 0.5f + 0.4f * std::sin(0.05f * x + 0.9f * c) * std::cos(0.07f * y) +
                          0.1f * static_cast<float>((x * 7 + y * 13 + c * 5) % 11) / 11.0f;
                input[(static_cast<std::size_t>(y) * shape.width + x) * shape.channels + c] = v;
            }
    return input;
}

TEST(TfliteInterpreter, MatchesAPlainFloatEvaluationOfBothModels) {
    for (const char* name :
         {"selfie_segmentation_landscape.tflite", "selfie_segmentation.tflite"}) {
        SCOPED_TRACE(name);
        auto bytes = modelBytes(name);
        if (bytes.empty()) GTEST_SKIP() << "segmentation models missing: run tools/fetch-models";
        auto model = TfliteModel::parse(bytes);
        ASSERT_TRUE(model);
        auto interpreter = TfliteInterpreter::create(*model);
        ASSERT_TRUE(interpreter);
        EXPECT_LT(interpreter->stepCount(), model->operations.size());  // folded and fused

        auto input = fixedInput(interpreter->inputShape());
        std::copy(input.begin(), input.end(), interpreter->input());
        interpreter->run();
        auto expected = test::referenceRun(*model, input);
        ASSERT_EQ(expected.size(), interpreter->outputShape().size());
        double worst = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            worst = std::max(worst, std::abs(double(expected[i]) - interpreter->output()[i]));
        }
        EXPECT_LT(worst, 1e-4);
    }
}

TEST(TfliteModel, MalformedOrTruncatedFilesAreErrors) {
    auto real = modelBytes("selfie_segmentation_landscape.tflite");
    std::vector<std::vector<std::uint8_t>> files = {
        {},
        {'T', 'F', 'L', '3'},
        {0, 0, 0, 0, 'T', 'F', 'L', '3'},
        {0xff, 0xff, 0xff, 0x7f, 'T', 'F', 'L', '3', 0, 0, 0, 0}};
    if (!real.empty()) {
        for (std::size_t length : {std::size_t{8}, std::size_t{64}, std::size_t{4096},
                                   real.size() / 2, real.size() - 16}) {
            files.emplace_back(real.begin(), real.begin() + static_cast<long>(length));
        }
        auto wrongId = real;
        wrongId[4] = 'X';
        files.push_back(wrongId);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(TfliteModel::parse(files[i]));
    }
}

TEST(TfliteModel, CorruptedBytesNeverReadOutsideTheFile) {
    auto real = modelBytes("selfie_segmentation_landscape.tflite");
    if (real.empty()) GTEST_SKIP() << "segmentation models missing: run tools/fetch-models";
    // The tables sit near the end of the file, after the weights; corrupt bytes there.
    std::uint32_t seed = 12345;
    int ran = 0;
    for (int trial = 0; trial < 300; ++trial) {
        auto bytes = real;
        for (int k = 0; k < 4; ++k) {
            seed = seed * 1664525u + 1013904223u;
            std::size_t at = bytes.size() - 1 - (seed >> 8) % 24000;
            bytes[at] = static_cast<std::uint8_t>(seed >> 3);
        }
        auto model = TfliteModel::parse(bytes);
        if (!model) continue;
        auto interpreter = TfliteInterpreter::create(*model);
        if (interpreter && ran < 3) {
            interpreter->run();  // whatever it computes stays inside its buffers
            ++ran;
        }
    }
    // Reaching here without a signal is the test; under the sanitizers, without a report.
}

Tensor floatTensor(std::vector<int> shape, std::vector<float> constant = {}) {
    Tensor t;
    t.shape = std::move(shape);
    t.constantFloats = std::move(constant);
    return t;
}

TEST(TfliteInterpreter, AnEmptyDimensionIsRefusedWhenTheInterpreterIsMade) {
    // A depthwise convolution over an input of 0 channels would divide by zero.
    TfliteModel model;
    model.tensors = {floatTensor({1, 4, 4, 0}), floatTensor({1, 3, 3, 4}, std::vector(36, 1.0f)),
                     floatTensor({1, 4, 4, 4})};
    Operation conv;
    conv.kind = OpKind::depthwiseConv2d;
    conv.inputs = {0, 1, -1};
    conv.outputs = {2};
    model.operations = {conv};
    model.inputs = {0};
    model.outputs = {2};
    const auto interpreter = TfliteInterpreter::create(model);
    ASSERT_FALSE(interpreter);
    EXPECT_EQ(interpreter.error(), ModelError::unsupported);
    EXPECT_FALSE(modelErrorMessage(interpreter.error()).empty());
}

TEST(TfliteInterpreter, ARankZeroOperandIsAScalar) {
    for (const auto kind : {OpKind::add, OpKind::mul}) {
        SCOPED_TRACE(static_cast<int>(kind));
        TfliteModel model;
        model.tensors = {floatTensor({1, 2, 2, 1}), floatTensor({}, {3.0f}),
                         floatTensor({1, 2, 2, 1})};
        Operation op;
        op.kind = kind;
        op.inputs = {0, 1};
        op.outputs = {2};
        model.operations = {op};
        model.inputs = {0};
        model.outputs = {2};
        auto interpreter = TfliteInterpreter::create(model);
        ASSERT_TRUE(interpreter);
        const float input[] = {1, 2, 3, 4};
        std::copy(std::begin(input), std::end(input), interpreter->input());
        interpreter->run();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(interpreter->output()[i], kind == OpKind::add ? input[i] + 3 : input[i] * 3);
        }
    }
}

TEST(TfliteKernels, WindowGeometry) {
    struct Case {
        Padding padding;
        int input, filter, stride, output, padBefore;
    };
    const Case cases[] = {
        {Padding::same, 256, 3, 2, 128, 0},  // even input: the extra padding goes after
        {Padding::same, 9, 5, 2, 5, 2},     {Padding::same, 16, 16, 16, 1, 0},
        {Padding::valid, 16, 16, 16, 1, 0}, {Padding::valid, 7, 3, 2, 3, 0},
    };
    for (const Case& c : cases) {
        auto g = windowGeometry(c.padding, c.input, c.filter, c.stride, 1);
        EXPECT_EQ(g.output, c.output) << c.input << " " << c.filter;
        EXPECT_EQ(g.padBefore, c.padBefore) << c.input << " " << c.filter;
    }
}

TEST(TfliteKernels, StridedConvolutionWithPaddingAndFusedActivation) {
    // 3×3 input, one channel, 3×3 kernel of ones, stride 2, SAME: each output sums the window
    // that lies inside the picture; a bias of −20 and a RELU clip the small sums.
    const float input[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<float> weights(9, 1.0f);
    const float bias[1] = {-20};
    auto g = windowGeometry(Padding::same, 3, 3, 2, 1);
    Window w{3, 3, 2, 2, 1, 1, g.padBefore, g.padBefore};
    float out[4];
    conv2d(input, {3, 3, 1}, weights.data(), bias, w, out, {2, 2, 1}, Activation::relu);
    // Windows: (1+2+4+5)=12, (2+3+5+6)=16, (4+5+7+8)=24, (5+6+8+9)=28.
    EXPECT_FLOAT_EQ(out[0], 0);
    EXPECT_FLOAT_EQ(out[1], 0);
    EXPECT_FLOAT_EQ(out[2], 4);
    EXPECT_FLOAT_EQ(out[3], 8);
}

TEST(TfliteKernels, TransposedConvolutionSpreadsEachPixelOverTwoByTwo) {
    const float input[2] = {1, 10};         // 1×2 picture, one channel
    const float weights[4] = {1, 2, 3, 4};  // [out 1][2][2][in 1]
    const float bias[1] = {0.5f};
    float out[8];
    transposeConv2d(input, {1, 2, 1}, weights, bias, Window{2, 2, 2, 2, 1, 1, 0, 0}, out,
                    {2, 4, 1});
    const float expected[8] = {1.5f, 2.5f, 10.5f, 20.5f, 3.5f, 4.5f, 30.5f, 40.5f};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
}

// Taps that overlap (3×3 at stride 2) and padding, computed in two row ranges, against each
// input pixel spread over its window.
TEST(TfliteKernels, OverlappingTransposedConvolutionMatchesTheSpreadOfEachPixel) {
    const Shape4 in{2, 3, 2}, out{4, 5, 1};
    const Window window{3, 3, 2, 2, 1, 1, 1, 1};
    std::vector<float> input(in.size()), weights(9 * 2);
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>(i + 1);
    for (std::size_t i = 0; i < weights.size(); ++i) weights[i] = 0.1f * static_cast<float>(i);
    const float bias[1] = {0.25f};
    std::vector<float> expected(out.size(), bias[0]);
    for (int iy = 0; iy < in.height; ++iy)
        for (int ix = 0; ix < in.width; ++ix)
            for (int ky = 0; ky < 3; ++ky)
                for (int kx = 0; kx < 3; ++kx) {
                    const int oy = iy * 2 - 1 + ky, ox = ix * 2 - 1 + kx;
                    if (oy < 0 || oy >= out.height || ox < 0 || ox >= out.width) continue;
                    for (int c = 0; c < in.channels; ++c) {
                        expected[oy * out.width + ox] +=
                            input[(iy * in.width + ix) * in.channels + c] *
                            weights[(ky * 3 + kx) * in.channels + c];
                    }
                }
    std::vector<float> result(out.size(), -1);
    transposeConv2d(input.data(), in, weights.data(), bias, window, result.data(), out, {0, 1});
    transposeConv2d(input.data(), in, weights.data(), bias, window, result.data(), out, {1, 4});
    for (std::size_t i = 0; i < result.size(); ++i) EXPECT_NEAR(expected[i], result[i], 1e-5) << i;
}

TEST(TfliteKernels, ResizeBilinearWithHalfPixelCentres) {
    const float input[2] = {0, 1};  // 1×2
    float out[4];
    resizeBilinear(input, {1, 2, 1}, out, {1, 4, 1}, false, true);
    const float expected[4] = {0, 0.25f, 0.75f, 1};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
}

TEST(TfliteKernels, AveragePoolCountsOnlyPixelsInsideThePicture) {
    const float input[4] = {1, 2, 3, 4};  // 2×2
    auto g = windowGeometry(Padding::same, 2, 3, 1, 1);
    float out[4];
    averagePool2d(input, {2, 2, 1}, Window{3, 3, 1, 1, 1, 1, g.padBefore, g.padBefore}, out,
                  {2, 2, 1}, Activation::none);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], 2.5f) << i;
}

}  // namespace
}  // namespace qm::tflite
