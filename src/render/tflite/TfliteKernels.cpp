/*
 * Routes each kernel call to one of two builds of the same kernels, picked by what the processor
 * supports. The forwarders all go through `kernels()`, which settles the choice on its first call
 * and keeps it, so they never mix the two builds' rounding. `windowGeometry` and
 * `transposeConvWeights` need no such choice: they only compute sizes or move values.
 */
#include "render/tflite/TfliteKernels.h"

#include <algorithm>

namespace qm::tflite {

namespace portable {
// Without `extern`, a const object at namespace scope would be local to this source file.
extern const KernelSet kernelSet;
}
#if QM_WIDE_KERNELS
namespace wide {
extern const KernelSet kernelSet;
}
#endif

const KernelSet& portableKernels() { return portable::kernelSet; }

const KernelSet* wideKernels() {
#if QM_WIDE_KERNELS
    // A local static is initialised once, even when threads arrive together, so the processor is
    // queried a single time.
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return supported ? &wide::kernelSet : nullptr;
#else
    return nullptr;
#endif
}

namespace {

const KernelSet& kernels() {
    static const KernelSet& chosen = wideKernels() ? *wideKernels() : portableKernels();
    return chosen;
}

}  // namespace

AxisGeometry windowGeometry(Padding padding, int input, int filter, int stride, int dilation) {
    // The input span from first to last tap: filter 3 with dilation 2 covers 5 positions.
    const int effective = (filter - 1) * dilation + 1;
    if (padding == Padding::valid) {
        // Division truncates towards zero, so without the test an input of 2 under a window of 3
        // at stride 2 would yield -1 / 2 + 1 = 1 output.
        return {input >= effective ? (input - effective) / stride + 1 : 0, 0};
    }
    const int output = (input + stride - 1) / stride;
    // Input 10, filter 3, stride 2: 5 outputs span 4 * 2 + 3 = 11 positions, so one is padded, and
    // since 1 / 2 is 0 it goes after the input. A stride wider than the window can make the
    // difference negative, hence the clamp.
    const int total = std::max((output - 1) * stride + effective - input, 0);
    return {output, total / 2};
}

// Places the weights that join one input channel to all output channels side by side. With a 1×1
// filter, 2 outputs and 3 inputs, the weight of output 1 and input 0 moves from index 3 to index
// 1.
std::vector<float> transposeConvWeights(const float* weights, int outChannels, int height,
                                        int width, int inChannels) {
    std::vector<float> result(static_cast<std::size_t>(outChannels) * height * width * inChannels);
    for (int o = 0; o < outChannels; ++o)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int i = 0; i < inChannels; ++i) {
                    result[((static_cast<std::size_t>(y) * width + x) * inChannels + i) *
                               outChannels +
                           o] = weights[((static_cast<std::size_t>(o) * height + y) * width + x) *
                                            inChannels +
                                        i];
                }
    return result;
}

void activate(float* values, std::size_t count, Activation activation) {
    kernels().activate(values, count, activation);
}

void conv2d(const float* input, Shape4 in, const float* weights, const float* bias,
            const Window& window, float* output, Shape4 out, Activation activation, Rows rows) {
    kernels().conv2d(input, in, weights, bias, window, output, out, activation, rows);
}

void depthwiseConv2d(const float* input, Shape4 in, const float* weights, const float* bias,
                     const Window& window, float* output, Shape4 out, Activation activation,
                     Rows rows) {
    kernels().depthwiseConv2d(input, in, weights, bias, window, output, out, activation, rows);
}

void transposeConv2d(const float* input, Shape4 in, const float* weights, const float* bias,
                     const Window& window, float* output, Shape4 out, Rows rows) {
    kernels().transposeConv2d(input, in, weights, bias, window, output, out, rows);
}

void averagePool2d(const float* input, Shape4 in, const Window& window, float* output, Shape4 out,
                   Activation activation) {
    kernels().averagePool2d(input, in, window, output, out, activation);
}

void rowSums(const float* input, Shape4 in, float* sums, Rows rows) {
    kernels().rowSums(input, in, sums, rows);
}

void meanOfRows(const float* sums, Shape4 in, float* output, Activation activation) {
    kernels().meanOfRows(sums, in, output, activation);
}

void resizeBilinear(const float* input, Shape4 in, float* output, Shape4 out, bool alignCorners,
                    bool halfPixelCenters, Rows rows) {
    kernels().resizeBilinear(input, in, output, out, alignCorners, halfPixelCenters, rows);
}

void binary(Binary op, const float* a, Shape4 aShape, const float* b, Shape4 bShape, float* output,
            Activation activation, Rows rows) {
    kernels().binary(op, a, aShape, b, bShape, output, activation, rows);
}

void logistic(const float* input, float* output, std::size_t count) {
    kernels().logistic(input, output, count);
}

}  // namespace qm::tflite
