#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <tuple>
#include <utility>

#include "TempDir.h"
#include "TfliteReference.h"
#include "render/ModelPersonSegmenter.h"
#include "render/tflite/KernelThreads.h"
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
    int refused = 0;
    int outsideTheMask = 0;
    for (int trial = 0; trial < 300; ++trial) {
        auto bytes = real;
        for (int k = 0; k < 4; ++k) {
            seed = seed * 1664525u + 1013904223u;
            std::size_t at = bytes.size() - 1 - (seed >> 8) % 24000;
            bytes[at] = static_cast<std::uint8_t>(seed >> 3);
        }
        auto model = TfliteModel::parse(bytes);
        auto interpreter =
            model ? TfliteInterpreter::create(*model) : tl::unexpected(model.error());
        if (!interpreter) {
            ++refused;
            continue;
        }
        if (ran < 3) {
            // Whatever it computes stays inside its buffers (the sanitizers watch the reads),
            // and the mask it ends in is still a mask.
            interpreter->run();
            ++ran;
            const float* out = interpreter->output();
            for (std::size_t i = 0; i < interpreter->outputShape().size(); ++i)
                if (!(out[i] >= 0.0f && out[i] <= 1.0f)) ++outsideTheMask;
        }
    }
    EXPECT_GT(ran, 0);
    EXPECT_GT(refused, 0);
    EXPECT_EQ(outsideTheMask, 0);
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

// Small weights that differ from tap to tap.
std::vector<float> patternedWeights(std::size_t count) {
    std::vector<float> weights(count);
    for (std::size_t k = 0; k < weights.size(); ++k) {
        weights[k] = 0.05f * static_cast<float>(static_cast<int>(k * 37 % 23) - 11);
    }
    return weights;
}

Operation operation(OpKind kind, std::vector<int> inputs, int output, OpOptions options = {}) {
    Operation op;
    op.kind = kind;
    op.inputs = std::move(inputs);
    op.outputs = {output};
    op.options = options;
    return op;
}

// Steps whose rows read their neighbours' rows of earlier steps: windows of 3 and 5 rows, strided,
// dilated and transposed convolutions, an upscale, a residual addition and a mean over the whole
// picture, on tensors that share buffers.
TfliteModel neighbourRowsModel() {
    TfliteModel model;
    auto& t = model.tensors;
    auto tensor = [&](std::vector<int> shape, std::vector<float> constant = {}) {
        t.push_back(floatTensor(std::move(shape), std::move(constant)));
        return static_cast<int>(t.size()) - 1;
    };
    auto ints = [&](std::vector<std::int32_t> values) {
        Tensor c;
        c.shape = {static_cast<int>(values.size())};
        c.type = TensorType::int32;
        c.constantInts = std::move(values);
        t.push_back(std::move(c));
        return static_cast<int>(t.size()) - 1;
    };
    auto window = [](int size, int stride, int dilation = 1) {
        OpOptions o;
        o.filterHeight = o.filterWidth = size;
        o.strideHeight = o.strideWidth = stride;
        o.dilationHeight = o.dilationWidth = dilation;
        return o;
    };
    const int input = tensor({1, 64, 8, 4});
    const int a = tensor({1, 64, 8, 4}), b = tensor({1, 32, 4, 4}), c = tensor({1, 32, 4, 4}),
              d = tensor({1, 64, 8, 4}), e = tensor({1, 64, 8, 4}), f = tensor({1, 64, 8, 4}),
              g = tensor({1, 128, 16, 4}), h = tensor({1, 64, 8, 4}), m = tensor({1, 1, 1, 4}),
              out = tensor({1, 64, 8, 4});
    auto& ops = model.operations;
    ops.push_back(operation(OpKind::depthwiseConv2d,
                            {input, tensor({1, 3, 3, 4}, patternedWeights(36)), -1}, a,
                            window(3, 1)));
    ops.push_back(operation(OpKind::depthwiseConv2d,
                            {a, tensor({1, 5, 5, 4}, patternedWeights(100)), -1}, b, window(5, 2)));
    ops.push_back(operation(OpKind::conv2d, {b, tensor({4, 3, 3, 4}, patternedWeights(144)), -1}, c,
                            window(3, 1)));
    ops.push_back(operation(OpKind::resizeBilinear, {c, ints({64, 8})}, d));
    ops.push_back(operation(OpKind::add, {d, a}, e));
    ops.push_back(operation(OpKind::depthwiseConv2d,
                            {e, tensor({1, 3, 3, 4}, patternedWeights(36)), -1}, f,
                            window(3, 1, 2)));
    OpOptions up = window(3, 2);
    ops.push_back(operation(OpKind::transposeConvBias,
                            {f, tensor({4, 3, 3, 4}, patternedWeights(144)), -1}, g, up));
    ops.push_back(operation(OpKind::depthwiseConv2d,
                            {g, tensor({1, 3, 3, 4}, patternedWeights(36)), -1}, h, window(3, 2)));
    ops.push_back(operation(OpKind::mean, {h, ints({1, 2})}, m));
    ops.push_back(operation(OpKind::mul, {h, m}, out));
    model.inputs = {input};
    model.outputs = {out};
    return model;
}

// On the kernel threads a step's rows start as soon as the rows they read are written: a wait
// too short reads rows of the frame before (the inputs alternate) or a buffer already reused.
// Every frame must come out exactly as on one thread.
TEST(TfliteInterpreter, TheKernelThreadsGiveExactlyTheOneThreadOutput) {
    std::vector<std::pair<std::string, TfliteModel>> models;
    models.emplace_back("neighbour rows", neighbourRowsModel());
    for (const char* name :
         {"selfie_segmentation_landscape.tflite", "selfie_segmentation.tflite"}) {
        auto bytes = modelBytes(name);
        if (bytes.empty()) continue;  // the fixture alone still runs
        auto model = TfliteModel::parse(bytes);
        ASSERT_TRUE(model);
        models.emplace_back(name, std::move(*model));
    }
    for (const auto& [name, model] : models) {
        SCOPED_TRACE(name);
        auto interpreter = TfliteInterpreter::create(model);
        ASSERT_TRUE(interpreter);
        const Shape4 in = interpreter->inputShape();
        const std::size_t outSize = interpreter->outputShape().size();
        std::vector<float> inputs[2] = {fixedInput(in), fixedInput(in)};
        std::reverse(inputs[1].begin(), inputs[1].end());
        std::vector<float> expected[2];
        {
            KernelThreads::CallerOnly alone;
            for (int i = 0; i < 2; ++i) {
                std::copy(inputs[i].begin(), inputs[i].end(), interpreter->input());
                interpreter->run();
                expected[i].assign(interpreter->output(), interpreter->output() + outSize);
            }
        }
        EXPECT_NE(expected[0], expected[1]);
        const int frames = name == "neighbour rows" ? 400 : 20;
        int wrong = 0;
        for (int frame = 0; frame < frames; ++frame) {
            const auto& input = inputs[frame % 2];
            std::copy(input.begin(), input.end(), interpreter->input());
            interpreter->run();
            if (!std::equal(expected[frame % 2].begin(), expected[frame % 2].end(),
                            interpreter->output())) {
                ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "of " << frames << " frames";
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

// Each output value of a convolution as its bias plus every tap inside the picture, summed in
// filter order; depthwise when `depthwise`, with out channel c reading input channel
// c / (out channels / in channels). Also the sum of the terms' magnitudes of each value and the
// most terms any value adds up, for `withinRounding`.
struct PlainSums {
    std::vector<float> values;
    std::vector<double> magnitudes;
    int terms = 0;
};
PlainSums plainConvolution(bool depthwise, const std::vector<float>& input, Shape4 in,
                           const std::vector<float>& weights, const std::vector<float>& bias,
                           const Window& w, Shape4 out) {
    PlainSums result{std::vector<float>(out.size()), std::vector<double>(out.size()), 0};
    const int multiplier = out.channels / in.channels;
    for (int oy = 0; oy < out.height; ++oy)
        for (int ox = 0; ox < out.width; ++ox)
            for (int o = 0; o < out.channels; ++o) {
                float sum = bias[o];
                double magnitude = std::abs(bias[o]);
                int terms = 1;
                auto add = [&](float x, float weight) {
                    sum += x * weight;
                    magnitude += std::abs(double(x) * weight);
                    ++terms;
                };
                for (int ky = 0; ky < w.filterHeight; ++ky)
                    for (int kx = 0; kx < w.filterWidth; ++kx) {
                        const int iy = oy * w.strideHeight - w.padTop + ky * w.dilationHeight;
                        const int ix = ox * w.strideWidth - w.padLeft + kx * w.dilationWidth;
                        if (iy < 0 || iy >= in.height || ix < 0 || ix >= in.width) continue;
                        const float* pixel = &input[(iy * in.width + ix) * in.channels];
                        const int tap = ky * w.filterWidth + kx;
                        if (depthwise) {
                            add(pixel[o / multiplier], weights[tap * out.channels + o]);
                            continue;
                        }
                        for (int c = 0; c < in.channels; ++c) {
                            add(pixel[c], weights[(tap * in.channels + c) * out.channels + o]);
                        }
                    }
                const std::size_t at = (oy * out.width + ox) * out.channels + o;
                result.values[at] = sum;
                result.magnitudes[at] = magnitude;
                result.terms = std::max(result.terms, terms);
            }
    return result;
}

// Whether a kernel's output value `k` matches the plain sum's, as float rounding allows. A sum of
// n terms rounded in any order, with products rounded apart or fused into the adds, lies within
// γn · Σ|terms| of the exact sum (γn = n·u / (1 − n·u), u = 2^-24), so the kernel and the plain
// sum differ by at most twice that; an activation stretches that by at most 1.5 (HARD_SWISH) and
// rounds each side a few times more. For the sums here that bound stays under 0.0004, while a
// term left out or read from a wrong index moves a value by 0.005 or more.
::testing::AssertionResult withinRounding(const std::vector<float>& result,
                                          const PlainSums& expected, std::size_t k) {
    constexpr double u = 0x1p-24;
    const double gamma = expected.terms * u / (1 - expected.terms * u);
    const double bound =
        1.5 * 2 * gamma * expected.magnitudes[k] + 8 * u * std::abs(expected.values[k]);
    const double difference = std::abs(double(result[k]) - expected.values[k]);
    if (difference <= bound) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "output " << k << ": " << result[k] << " against " << expected.values[k]
           << ", beyond the rounding bound " << bound;
}

struct ConvolutionCase {
    bool depthwise;
    Shape4 in;
    int outChannels;
    Window window;
    Activation activation;
};

// Pictures wide enough for the four-pixel blocks, with sides where windows leave the picture
// (some by a single pixel at the end of a block), channel counts with and without a remainder past
// the groups of eight, strides, dilation, and an activation that is applied apart from the vector
// lanes.
TEST(TfliteKernels, ConvolutionsMatchAPlainSumOfTheirTaps) {
    const ConvolutionCase cases[] = {
        {false, {9, 13, 3}, 16, {3, 3, 2, 2, 1, 1, 0, 0}, Activation::hardSwish},
        {false, {6, 13, 3}, 24, {3, 3, 1, 1, 1, 1, 1, 1}, Activation::none},
        {false, {5, 12, 1}, 8, {5, 5, 1, 1, 1, 1, 2, 2}, Activation::relu6},
        {false, {7, 10, 4}, 16, {3, 3, 1, 1, 2, 2, 2, 2}, Activation::relu},
        {false, {5, 7, 6}, 8, {3, 3, 1, 1, 1, 1, 1, 1}, Activation::none},
        {true, {9, 17, 19}, 19, {3, 3, 1, 1, 1, 1, 1, 1}, Activation::relu},
        {true, {8, 15, 16}, 16, {5, 5, 2, 2, 1, 1, 2, 2}, Activation::hardSwish},
        {true, {6, 12, 8}, 8, {3, 3, 1, 1, 2, 2, 2, 2}, Activation::relu6},
        {true, {5, 9, 4}, 8, {3, 3, 1, 1, 1, 1, 1, 1}, Activation::none},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const ConvolutionCase& c = cases[i];
        const Window& w = c.window;
        const auto geometry = [&](int size, int filter, int stride, int dilation, int pad) {
            return (size + 2 * pad - (filter - 1) * dilation - 1) / stride + 1;
        };
        const Shape4 out{
            geometry(c.in.height, w.filterHeight, w.strideHeight, w.dilationHeight, w.padTop),
            geometry(c.in.width, w.filterWidth, w.strideWidth, w.dilationWidth, w.padLeft),
            c.outChannels};
        const auto input = fixedInput(c.in);
        const int taps = w.filterHeight * w.filterWidth;
        std::vector<float> weights(static_cast<std::size_t>(taps) *
                                   (c.depthwise ? 1 : c.in.channels) * c.outChannels);
        for (std::size_t k = 0; k < weights.size(); ++k) {
            weights[k] = 0.05f * static_cast<float>(static_cast<int>(k * 37 % 23) - 11);
        }
        std::vector<float> bias(c.outChannels);
        for (int o = 0; o < c.outChannels; ++o) bias[o] = 0.1f * static_cast<float>(o % 5 - 2);

        std::vector<float> result(out.size(), -99);
        if (c.depthwise) {
            depthwiseConv2d(input.data(), c.in, weights.data(), bias.data(), w, result.data(), out,
                            c.activation);
        } else {
            conv2d(input.data(), c.in, weights.data(), bias.data(), w, result.data(), out,
                   c.activation);
        }
        auto expected = plainConvolution(c.depthwise, input, c.in, weights, bias, w, out);
        activate(expected.values.data(), expected.values.size(), c.activation);
        for (std::size_t k = 0; k < result.size(); ++k)
            ASSERT_TRUE(withinRounding(result, expected, k));
    }
}

// Every build of the kernels (the portable one, and the AVX2 one where the machine has it).
std::vector<std::pair<const char*, const KernelSet*>> kernelSets() {
    std::vector<std::pair<const char*, const KernelSet*>> sets{{"portable", &portableKernels()}};
    if (wideKernels()) sets.emplace_back("wide", wideKernels());
    return sets;
}

// Each build against the plain sums, over the shapes its blocked paths take apart: pictures
// narrower than a block of pixels, windows leaving the picture on either side, strides of one and
// two, channel counts that fill the vector lanes and ones that leave a remainder, filters the
// depthwise kernel knows and one it does not, and a depthwise channel multiplier.
TEST(TfliteKernels, EveryKernelBuildMatchesAPlainSumOfTheTaps) {
    const ConvolutionCase cases[] = {
        {false, {7, 9, 16}, 16, {1, 1, 1, 1, 1, 1, 0, 0}, Activation::relu},
        {false, {3, 5, 24}, 40, {1, 1, 1, 1, 1, 1, 0, 0}, Activation::hardSwish},
        {false, {4, 6, 9}, 12, {1, 1, 1, 1, 1, 1, 0, 0}, Activation::none},
        {false, {10, 14, 3}, 16, {3, 3, 2, 2, 1, 1, 0, 0}, Activation::hardSwish},
        {false, {9, 11, 3}, 24, {3, 3, 2, 2, 1, 1, 1, 1}, Activation::relu},
        {false, {5, 15, 3}, 16, {3, 3, 2, 2, 1, 1, 1, 1}, Activation::hardSwish},
        {false, {6, 3, 2}, 8, {3, 3, 1, 1, 1, 1, 1, 1}, Activation::none},
        {false, {6, 8, 12}, 20, {3, 3, 2, 2, 1, 1, 1, 1}, Activation::relu6},
        {true, {9, 13, 16}, 16, {3, 3, 1, 1, 1, 1, 1, 1}, Activation::relu},
        {true, {10, 12, 24}, 24, {3, 3, 2, 2, 1, 1, 0, 0}, Activation::relu},
        {true, {5, 21, 16}, 16, {3, 3, 2, 2, 1, 1, 1, 1}, Activation::hardSwish},
        {true, {11, 17, 8}, 8, {5, 5, 1, 1, 1, 1, 2, 2}, Activation::hardSwish},
        {true, {12, 15, 32}, 32, {5, 5, 2, 2, 1, 1, 1, 1}, Activation::none},
        {true, {4, 3, 16}, 16, {5, 5, 1, 1, 1, 1, 2, 2}, Activation::relu},
        {true, {2, 2, 8}, 8, {3, 3, 1, 1, 1, 1, 1, 1}, Activation::hardSwish},
        {true, {7, 9, 12}, 12, {3, 3, 1, 1, 1, 1, 1, 1}, Activation::relu},
        {true, {7, 10, 8}, 8, {7, 7, 1, 1, 1, 1, 3, 3}, Activation::relu},
        {true, {6, 9, 4}, 8, {3, 3, 2, 2, 1, 1, 1, 1}, Activation::relu6},
    };
    for (const auto& [name, kernels] : kernelSets()) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::string(name) + " case " + std::to_string(i));
            const ConvolutionCase& c = cases[i];
            const Window& w = c.window;
            const auto size = [](int input, int filter, int stride, int pad) {
                return (input + 2 * pad - filter) / stride + 1;
            };
            const Shape4 out{size(c.in.height, w.filterHeight, w.strideHeight, w.padTop),
                             size(c.in.width, w.filterWidth, w.strideWidth, w.padLeft),
                             c.outChannels};
            const auto input = fixedInput(c.in);
            const auto weights =
                patternedWeights(static_cast<std::size_t>(w.filterHeight) * w.filterWidth *
                                 (c.depthwise ? 1 : c.in.channels) * c.outChannels);
            std::vector<float> bias(c.outChannels);
            for (int o = 0; o < c.outChannels; ++o) bias[o] = 0.1f * static_cast<float>(o % 5 - 2);

            std::vector<float> result(out.size(), -99);
            (c.depthwise ? kernels->depthwiseConv2d : kernels->conv2d)(
                input.data(), c.in, weights.data(), bias.data(), w, result.data(), out,
                c.activation, Rows{});
            auto expected = plainConvolution(c.depthwise, input, c.in, weights, bias, w, out);
            activate(expected.values.data(), expected.values.size(), c.activation);
            for (std::size_t k = 0; k < result.size(); ++k) {
                ASSERT_TRUE(withinRounding(result, expected, k));
            }
        }
    }
}

// Transposed convolutions whose taps tile the output, with one, two and four values per input
// pixel in a row, input channels that fill the lanes and ones that do not, and row bands, in
// every build, against each input pixel spread over its window.
TEST(TfliteKernels, EveryKernelBuildTilesATransposedConvolution) {
    struct Case {
        Shape4 in;
        int outChannels, filter;
    };
    const Case cases[] = {{{5, 7, 16}, 1, 2}, {{3, 9, 19}, 1, 2}, {{4, 5, 3}, 2, 2},
                          {{2, 6, 8}, 1, 4},  {{3, 4, 24}, 4, 1}, {{2, 3, 5}, 3, 2}};
    for (const auto& [name, kernels] : kernelSets()) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::string(name) + " case " + std::to_string(i));
            const Case& c = cases[i];
            const int f = c.filter;
            const Shape4 in = c.in, out{in.height * f, in.width * f, c.outChannels};
            const auto input = fixedInput(in);
            const auto weights =
                patternedWeights(static_cast<std::size_t>(out.channels) * f * f * in.channels);
            std::vector<float> bias(out.channels);
            for (int o = 0; o < out.channels; ++o) bias[o] = 0.25f - 0.5f * static_cast<float>(o);
            std::vector<float> expected(out.size());
            for (int oy = 0; oy < out.height; ++oy)
                for (int ox = 0; ox < out.width; ++ox)
                    for (int o = 0; o < out.channels; ++o) {
                        float sum = bias[o];
                        const float* pixel = &input[((oy / f) * in.width + ox / f) * in.channels];
                        const float* row = &weights[((o * f + oy % f) * f + ox % f) * in.channels];
                        for (int k = 0; k < in.channels; ++k) sum += pixel[k] * row[k];
                        expected[(oy * out.width + ox) * out.channels + o] = sum;
                    }
            std::vector<float> result(out.size(), -99);
            const Window window{f, f, f, f, 1, 1, 0, 0};
            for (int band = 0; band < out.height; band += 3) {
                kernels->transposeConv2d(input.data(), in, weights.data(), bias.data(), window,
                                         result.data(), out, {band, band + 3});
            }
            for (std::size_t k = 0; k < result.size(); ++k) {
                ASSERT_NEAR(result[k], expected[k], 1e-5) << "output " << k;
            }
        }
    }
}

// The exponential's lanes give every build the same logistic, bit for bit.
TEST(TfliteKernels, EveryKernelBuildGivesTheSameLogistic) {
    std::vector<float> x;
    for (float v = -30; v <= 30; v += 0.0137f) x.push_back(v);
    std::vector<float> first(x.size()), other(x.size());
    portableKernels().logistic(x.data(), first.data(), x.size());
    for (const auto& [name, kernels] : kernelSets()) {
        SCOPED_TRACE(name);
        kernels->logistic(x.data(), other.data(), x.size());
        EXPECT_EQ(other, first);
    }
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

// Taps that overlap (3×3 and 4×4 at stride 2) with padding, taps that leave gaps (2×2 at stride
// 3, so that some output rows have no tap at all), several input and output channels with and
// without a remainder past groups of four, computed one output row at a time, against each input
// pixel spread over its window.
TEST(TfliteKernels, TransposedConvolutionMatchesTheSpreadOfEachPixel) {
    struct Case {
        Shape4 in, out;
        Window window;
    };
    const Case cases[] = {
        {{2, 3, 2}, {4, 5, 1}, {3, 3, 2, 2, 1, 1, 1, 1}},
        {{3, 6, 6}, {6, 12, 2}, {4, 4, 2, 2, 1, 1, 1, 1}},
        {{2, 3, 3}, {5, 8, 2}, {2, 2, 3, 3, 1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.filterHeight);
        const Shape4 in = c.in, out = c.out;
        const int fh = c.window.filterHeight, fw = c.window.filterWidth;
        std::vector<float> input(in.size()), weights(out.channels * fh * fw * in.channels);
        for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>(i % 7 + 1);
        for (std::size_t i = 0; i < weights.size(); ++i) {
            weights[i] = 0.1f * static_cast<float>(i % 11);
        }
        const std::vector<float> bias{0.25f, -0.5f};
        std::vector<float> expected(out.size());
        for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = bias[i % out.channels];
        for (int iy = 0; iy < in.height; ++iy)
            for (int ix = 0; ix < in.width; ++ix)
                for (int ky = 0; ky < fh; ++ky)
                    for (int kx = 0; kx < fw; ++kx) {
                        const int oy = iy * c.window.strideHeight - c.window.padTop + ky;
                        const int ox = ix * c.window.strideWidth - c.window.padLeft + kx;
                        if (oy < 0 || oy >= out.height || ox < 0 || ox >= out.width) continue;
                        for (int o = 0; o < out.channels; ++o)
                            for (int i = 0; i < in.channels; ++i) {
                                expected[(oy * out.width + ox) * out.channels + o] +=
                                    input[(iy * in.width + ix) * in.channels + i] *
                                    weights[((o * fh + ky) * fw + kx) * in.channels + i];
                            }
                    }
        std::vector<float> result(out.size(), -1);
        for (int oy = 0; oy < out.height; ++oy) {
            transposeConv2d(input.data(), in, weights.data(), bias.data(), c.window, result.data(),
                            out, {oy, oy + 1});
        }
        for (std::size_t i = 0; i < result.size(); ++i) {
            EXPECT_NEAR(expected[i], result[i], 1e-4) << i;
        }
    }
}

TEST(TfliteKernels, ResizeBilinearWithHalfPixelCentres) {
    const float input[2] = {0, 1};  // 1×2
    float out[4];
    resizeBilinear(input, {1, 2, 1}, out, {1, 4, 1}, false, true);
    const float expected[4] = {0, 0.25f, 0.75f, 1};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
}

// Every build samples as TensorFlow Lite does, whether the output is narrow or wider than the
// columns it works out up front, for channels in the vector lanes and past them, with and without
// half-pixel centres and aligned corners.
TEST(TfliteKernels, EveryKernelBuildResizesBilinearly) {
    struct Case {
        Shape4 in, out;
        bool alignCorners, halfPixelCenters;
    };
    const Case cases[] = {{{4, 5, 19}, {8, 10, 19}, false, true},
                          {{3, 7, 3}, {5, 600, 3}, false, true},
                          {{5, 6, 8}, {9, 11, 8}, true, false},
                          {{2, 300, 16}, {3, 700, 16}, false, false}};
    for (const auto& [name, kernels] : kernelSets()) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::string(name) + " case " + std::to_string(i));
            const Case& c = cases[i];
            const auto input = fixedInput(c.in);
            std::vector<float> result(c.out.size(), -99);
            for (int band = 0; band < c.out.height; band += 2) {
                kernels->resizeBilinear(input.data(), c.in, result.data(), c.out, c.alignCorners,
                                        c.halfPixelCenters, {band, band + 2});
            }
            auto axis = [&](int o, int inSize, int outSize) {
                const double scale = c.alignCorners && outSize > 1
                                         ? double(inSize - 1) / (outSize - 1)
                                         : double(inSize) / outSize;
                const double at = c.halfPixelCenters ? (o + 0.5) * scale - 0.5 : o * scale;
                const int lower = std::min(std::max(int(std::floor(at)), 0), inSize - 1);
                const int upper = std::min(int(std::ceil(at)), inSize - 1);
                return std::tuple{lower, upper, at - lower};
            };
            for (int y = 0; y < c.out.height; ++y)
                for (int x = 0; x < c.out.width; ++x) {
                    const auto [y0, y1, fy] = axis(y, c.in.height, c.out.height);
                    const auto [x0, x1, fx] = axis(x, c.in.width, c.out.width);
                    for (int k = 0; k < c.in.channels; ++k) {
                        auto at = [&](int yy, int xx) {
                            return double(input[(yy * c.in.width + xx) * c.in.channels + k]);
                        };
                        const double expected = at(y0, x0) * (1 - fy) * (1 - fx) +
                                                at(y1, x0) * fy * (1 - fx) +
                                                at(y0, x1) * (1 - fy) * fx + at(y1, x1) * fy * fx;
                        ASSERT_NEAR(result[(y * c.out.width + x) * c.in.channels + k], expected,
                                    1e-5)
                            << y << " " << x << " " << k;
                    }
                }
        }
    }
}

TEST(TfliteKernels, AveragePoolCountsOnlyPixelsInsideThePicture) {
    const float input[4] = {1, 2, 3, 4};  // 2×2
    auto g = windowGeometry(Padding::same, 2, 3, 1, 1);
    float out[4];
    averagePool2d(input, {2, 2, 1}, Window{3, 3, 1, 1, 1, 1, g.padBefore, g.padBefore}, out,
                  {2, 2, 1}, Activation::none);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], 2.5f) << i;
}

// A mean shared out as row sums in bands gives exactly the average over one window covering the
// picture, in every build, for channel counts that fill the wide lanes, the narrow ones and
// neither.
TEST(TfliteKernels, AMeanFromRowSumsIsTheAverageOverTheWholePicture) {
    for (const auto& [name, kernels] : kernelSets()) {
        for (const Shape4 in : {Shape4{7, 9, 16}, Shape4{5, 6, 12}, Shape4{4, 11, 3}}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(in.channels));
            const auto input = fixedInput(in);
            std::vector<float> sums(static_cast<std::size_t>(in.height) * in.channels, -99);
            for (int band = 0; band < in.height; band += 2)
                kernels->rowSums(input.data(), in, sums.data(), {band, band + 2});
            std::vector<float> mean(in.channels), pooled(in.channels);
            kernels->meanOfRows(sums.data(), in, mean.data(), Activation::relu);
            kernels->averagePool2d(input.data(), in, Window{in.height, in.width, 1, 1, 1, 1, 0, 0},
                                   pooled.data(), {1, 1, in.channels}, Activation::relu);
            EXPECT_EQ(mean, pooled);
            double plain = 0;
            for (int i = 0; i < in.height * in.width; ++i) plain += input[i * in.channels];
            EXPECT_NEAR(mean[0], plain / (in.height * in.width), 1e-6);
        }
    }
}

// The vectorised exponential rounds once from double precision: the kernel gives exactly the
// correctly rounded logistic of float arithmetic, in the lanes and in the last few values alike,
// and saturates cleanly beyond the float range.
TEST(TfliteKernels, LogisticIsTheCorrectlyRoundedCurveOverTheWholeRange) {
    std::vector<float> x;
    for (float v = -88; v <= 88; v += 0.00731f) x.push_back(v);
    x.push_back(0.5f);  // leaves a tail that does not fill the lanes
    std::vector<float> y(x.size());
    logistic(x.data(), y.data(), x.size());
    int mismatches = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const float e = static_cast<float>(std::exp(-static_cast<double>(x[i])));
        if (y[i] != 1.0f / (1.0f + e) && ++mismatches <= 5) ADD_FAILURE() << "at " << x[i];
        EXPECT_NEAR(y[i], 1 / (1 + std::exp(-static_cast<double>(x[i]))), 1e-7) << x[i];
    }
    EXPECT_EQ(mismatches, 0);

    const float inf = std::numeric_limits<float>::infinity();
    const float edges[] = {-inf, -1e30f, -150, -89, 89, 150, 1e30f, inf, std::nanf("")};
    float out[std::size(edges)];
    logistic(edges, out, std::size(edges));
    for (std::size_t i = 0; i + 1 < std::size(edges); ++i) {
        EXPECT_NEAR(out[i], edges[i] < 0 ? 0.0f : 1.0f, 1e-37) << edges[i];
    }
    EXPECT_TRUE(std::isnan(out[std::size(edges) - 1]));
}

}  // namespace
}  // namespace qm::tflite
