#pragma once

#include <climits>
#include <cstddef>

#include "render/tflite/TfliteModel.h"

namespace qm::tflite {

// The float kernels of the interpreter, on NHWC tensors with a batch of one. Inner loops run over
// the channel axis with GCC vector types, which the compiler lowers to whatever the target offers
// (plain scalar code where there is no SIMD).

struct Shape4 {
    int height = 1, width = 1, channels = 1;
    std::size_t size() const { return static_cast<std::size_t>(height) * width * channels; }
};

struct Window {
    int filterHeight = 1, filterWidth = 1;
    int strideHeight = 1, strideWidth = 1;
    int dilationHeight = 1, dilationWidth = 1;
    int padTop = 0, padLeft = 0;
};

// The output rows [begin, end) that one call of a kernel computes (the whole output by default),
// so that several threads can share a kernel.
struct Rows {
    int begin = 0;
    int end = INT_MAX;
};

// Output size and leading padding of a convolution or pooling window along one axis.
struct AxisGeometry {
    int output = 0;
    int padBefore = 0;
};
AxisGeometry windowGeometry(Padding padding, int input, int filter, int stride, int dilation);

void activate(float* values, std::size_t count, Activation activation);

// `weights` in [filterHeight][filterWidth][inChannels][outChannels] order (see
// `transposeConvWeights`), `bias` of outChannels or null.
void conv2d(const float* input, Shape4 in, const float* weights, const float* bias,
            const Window& window, float* output, Shape4 out, Activation activation, Rows rows = {});
// TensorFlow Lite keeps convolution weights as [out][h][w][in]; returns [h][w][in][out].
std::vector<float> transposeConvWeights(const float* weights, int outChannels, int height,
                                        int width, int inChannels);

// `weights` in [filterHeight][filterWidth][outChannels]; out channel c reads input channel
// c / (outChannels / inChannels).
void depthwiseConv2d(const float* input, Shape4 in, const float* weights, const float* bias,
                     const Window& window, float* output, Shape4 out, Activation activation,
                     Rows rows = {});

// Transposed convolution with bias; `weights` in the model's own [out][h][w][in] order.
void transposeConv2d(const float* input, Shape4 in, const float* weights, const float* bias,
                     const Window& window, float* output, Shape4 out, Rows rows = {});

// Average over each window, counting only the input positions that exist.
void averagePool2d(const float* input, Shape4 in, const Window& window, float* output, Shape4 out,
                   Activation activation);

// The mean over height and width for every channel, in two parts so that threads can share the
// first: `rowSums` sums each channel over each of the `rows` (into `sums`, [row][channel]),
// `meanOfRows` adds up all rows' sums in order, divides and activates. The same values as
// `averagePool2d` over the whole picture.
void rowSums(const float* input, Shape4 in, float* sums, Rows rows = {});
void meanOfRows(const float* sums, Shape4 in, float* output, Activation activation);

void resizeBilinear(const float* input, Shape4 in, float* output, Shape4 out, bool alignCorners,
                    bool halfPixelCenters, Rows rows = {});

enum class Binary { add, mul };
// `b` either has a's shape, holds one value per channel, or holds a single value.
void binary(Binary op, const float* a, Shape4 aShape, const float* b, Shape4 bShape, float* output,
            Activation activation, Rows rows = {});

void logistic(const float* input, float* output, std::size_t count);

// Whether this build also has the kernels for x86-64 machines with AVX2.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QM_WIDE_KERNELS 1
#else
#define QM_WIDE_KERNELS 0
#endif

// One build of the kernels above. The functions above run the AVX2 build where the machine has
// it and the portable one elsewhere, chosen once.
struct KernelSet {
    decltype(&tflite::activate) activate;
    decltype(&tflite::conv2d) conv2d;
    decltype(&tflite::depthwiseConv2d) depthwiseConv2d;
    decltype(&tflite::transposeConv2d) transposeConv2d;
    decltype(&tflite::averagePool2d) averagePool2d;
    decltype(&tflite::rowSums) rowSums;
    decltype(&tflite::meanOfRows) meanOfRows;
    decltype(&tflite::resizeBilinear) resizeBilinear;
    decltype(&tflite::binary) binary;
    decltype(&tflite::logistic) logistic;
};
// Runs on any machine of the build's target.
const KernelSet& portableKernels();
// The AVX2 build; null where this build or this machine has none.
const KernelSet* wideKernels();

}  // namespace qm::tflite
