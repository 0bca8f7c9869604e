#include "render/tflite/TfliteKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// The hot kernels also get a build for AVX2 and FMA machines, chosen when the program loads.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QM_HOT_KERNEL __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define QM_HOT_KERNEL
#endif

namespace qm::tflite {

namespace {

using Vec4 = float __attribute__((vector_size(16)));
// The same vector at any float alignment, allowed to alias float memory.
using UnalignedVec4 = float __attribute__((vector_size(16), aligned(4), may_alias));
constexpr int kLanes = 4;

inline Vec4 load4(const float* p) { return *reinterpret_cast<const UnalignedVec4*>(p); }
inline void store4(float* p, Vec4 v) { *reinterpret_cast<UnalignedVec4*>(p) = v; }

// acc[0..n) += x * w[0..n)
inline void multiplyAdd(float* acc, float x, const float* w, int n) {
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) store4(acc + i, load4(acc + i) + x * load4(w + i));
    for (; i < n; ++i) acc[i] += x * w[i];
}

inline float dot(const float* a, const float* b, int n) {
    Vec4 sum = {};
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) sum += load4(a + i) * load4(b + i);
    float total = sum[0] + sum[1] + sum[2] + sum[3];
    for (; i < n; ++i) total += a[i] * b[i];
    return total;
}

inline void startWithBias(float* acc, const float* bias, int n) {
    if (bias) {
        std::memcpy(acc, bias, sizeof(float) * n);
    } else {
        std::fill(acc, acc + n, 0.0f);
    }
}

// The part of `rows` that lies within an output of `height` rows.
inline Rows clampRows(Rows rows, int height) {
    return {std::max(rows.begin, 0), std::min(rows.end, height)};
}

inline float hardSwish(float x) { return x * std::clamp(x + 3.0f, 0.0f, 6.0f) * (1.0f / 6.0f); }

// Applies RELU or HARD_SWISH to a vector in place; other activations are left to `activate`.
template <class V>
inline void activateLanes(V& v, Activation activation) {
    const V zero = {};
    if (activation == Activation::relu) {
        v = v < zero ? zero : v;
    } else if (activation == Activation::hardSwish) {
        const V six = zero + 6.0f;
        V shifted = v + 3.0f;
        shifted = shifted < zero ? zero : shifted;
        shifted = shifted > six ? six : shifted;
        v = v * shifted * (1.0f / 6.0f);
    }
}

constexpr int kPixelBlock = 4;

// Eight floats; only ever kept in locals or passed by reference, never by value, so that the
// type does not depend on the target's vector calling convention.
using Vec8 = float __attribute__((vector_size(32)));
using UnalignedVec8 = float __attribute__((vector_size(32), aligned(4), may_alias));
constexpr int kWideLanes = 8;
inline void loadWide(Vec8& v, const float* p) { v = *reinterpret_cast<const UnalignedVec8*>(p); }
inline void storeWide(float* p, const Vec8& v) { *reinterpret_cast<UnalignedVec8*>(p) = v; }

// A 1×1 convolution with stride 1 is a matrix product of the pixels by the weights: blocks of
// four pixels by four output channels stay in registers while the input channels stream past.
QM_HOT_KERNEL void pointwiseConv(const float* input, std::size_t pixels, int ic,
                                 const float* weights, const float* bias, float* output, int oc,
                                 Activation activation) {
    const bool inlineActivation = activation == Activation::none ||
                                  activation == Activation::relu ||
                                  activation == Activation::hardSwish;
    const int vectorChannels = oc - oc % kLanes;
    std::size_t p = 0;
    for (; p + kPixelBlock <= pixels; p += kPixelBlock) {
        const float* in0 = input + p * ic;
        float* out0 = output + p * oc;
        const float* in1 = in0 + ic;
        const float* in2 = in1 + ic;
        const float* in3 = in2 + ic;
        int o = 0;
        // Eight channels at a time: one AVX register where there is AVX, two SSE ones elsewhere.
        for (; o + kWideLanes <= vectorChannels; o += kWideLanes) {
            Vec8 start = {}, wv;
            if (bias) loadWide(start, bias + o);
            Vec8 a0 = start, a1 = start, a2 = start, a3 = start;
            const float* w = weights + o;
            for (int c = 0; c < ic; ++c, w += oc) {
                loadWide(wv, w);
                a0 += in0[c] * wv;
                a1 += in1[c] * wv;
                a2 += in2[c] * wv;
                a3 += in3[c] * wv;
            }
            for (Vec8* a : {&a0, &a1, &a2, &a3}) activateLanes(*a, activation);
            storeWide(out0 + o, a0);
            storeWide(out0 + oc + o, a1);
            storeWide(out0 + 2 * oc + o, a2);
            storeWide(out0 + 3 * oc + o, a3);
        }
        for (; o < vectorChannels; o += kLanes) {
            const Vec4 start = bias ? load4(bias + o) : Vec4{};
            // Four named accumulators, so that they stay in registers.
            Vec4 acc0 = start, acc1 = start, acc2 = start, acc3 = start;
            const float* w = weights + o;
            for (int c = 0; c < ic; ++c, w += oc) {
                const Vec4 wv = load4(w);
                acc0 += in0[c] * wv;
                acc1 += in1[c] * wv;
                acc2 += in2[c] * wv;
                acc3 += in3[c] * wv;
            }
            for (Vec4* a : {&acc0, &acc1, &acc2, &acc3}) activateLanes(*a, activation);
            store4(out0 + o, acc0);
            store4(out0 + oc + o, acc1);
            store4(out0 + 2 * oc + o, acc2);
            store4(out0 + 3 * oc + o, acc3);
        }
        for (int k = 0; k < kPixelBlock; ++k) {
            const float* pixel = in0 + k * ic;
            float* out = out0 + k * oc;
            for (int o = vectorChannels; o < oc; ++o) {
                float sum = bias ? bias[o] : 0.0f;
                for (int c = 0; c < ic; ++c) sum += pixel[c] * weights[c * oc + o];
                out[o] = sum;
            }
            if (!inlineActivation) {
                activate(out, oc, activation);
            } else if (vectorChannels < oc) {
                activate(out + vectorChannels, oc - vectorChannels, activation);
            }
        }
    }
    for (; p < pixels; ++p) {
        float* acc = output + p * oc;
        startWithBias(acc, bias, oc);
        const float* pixel = input + p * ic;
        for (int c = 0; c < ic; ++c) multiplyAdd(acc, pixel[c], weights + c * oc, oc);
        activate(acc, oc, activation);
    }
}

}  // namespace

AxisGeometry windowGeometry(Padding padding, int input, int filter, int stride, int dilation) {
    const int effective = (filter - 1) * dilation + 1;
    if (padding == Padding::valid) {
        return {input >= effective ? (input - effective) / stride + 1 : 0, 0};
    }
    const int output = (input + stride - 1) / stride;
    const int total = std::max((output - 1) * stride + effective - input, 0);
    return {output, total / 2};
}

void activate(float* values, std::size_t count, Activation activation) {
    switch (activation) {
        case Activation::none:
            return;
        case Activation::relu: {
            std::size_t i = 0;
            for (; i + kLanes <= count; i += kLanes) {
                Vec4 v = load4(values + i);
                activateLanes(v, activation);
                store4(values + i, v);
            }
            for (; i < count; ++i) values[i] = std::max(values[i], 0.0f);
            return;
        }
        case Activation::relu6:
            for (std::size_t i = 0; i < count; ++i) values[i] = std::clamp(values[i], 0.0f, 6.0f);
            return;
        case Activation::reluN1To1:
            for (std::size_t i = 0; i < count; ++i) values[i] = std::clamp(values[i], -1.0f, 1.0f);
            return;
        case Activation::hardSwish: {
            std::size_t i = 0;
            for (; i + kLanes <= count; i += kLanes) {
                Vec4 v = load4(values + i);
                activateLanes(v, activation);
                store4(values + i, v);
            }
            for (; i < count; ++i) values[i] = hardSwish(values[i]);
            return;
        }
    }
}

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

void conv2d(const float* input, Shape4 in, const float* weights, const float* bias, const Window& w,
            float* output, Shape4 out, Activation activation, Rows rows) {
    const int oc = out.channels, ic = in.channels;
    rows = clampRows(rows, out.height);
    if (rows.begin >= rows.end) return;
    if (w.filterHeight == 1 && w.filterWidth == 1 && w.strideHeight == 1 && w.strideWidth == 1 &&
        in.height == out.height && in.width == out.width) {
        const std::size_t first = static_cast<std::size_t>(rows.begin) * in.width;
        pointwiseConv(input + first * ic,
                      static_cast<std::size_t>(rows.end - rows.begin) * in.width, ic, weights, bias,
                      output + first * oc, oc, activation);
        return;
    }
    // Otherwise each output row's input patches are gathered (zeros outside the picture) and
    // multiplied by the weights as one pointwise product.
    const int patch = w.filterHeight * w.filterWidth * ic;
    std::vector<float> patches(static_cast<std::size_t>(out.width) * patch);
    for (int oy = rows.begin; oy < rows.end; ++oy) {
        float* into = patches.data();
        for (int ox = 0; ox < out.width; ++ox) {
            for (int ky = 0; ky < w.filterHeight; ++ky) {
                const int iy = oy * w.strideHeight - w.padTop + ky * w.dilationHeight;
                for (int kx = 0; kx < w.filterWidth; ++kx, into += ic) {
                    const int ix = ox * w.strideWidth - w.padLeft + kx * w.dilationWidth;
                    if (iy < 0 || iy >= in.height || ix < 0 || ix >= in.width) {
                        std::fill(into, into + ic, 0.0f);
                    } else {
                        std::memcpy(into,
                                    input + (static_cast<std::size_t>(iy) * in.width + ix) * ic,
                                    sizeof(float) * ic);
                    }
                }
            }
        }
        pointwiseConv(patches.data(), out.width, patch, weights, bias,
                      output + static_cast<std::size_t>(oy) * out.width * oc, oc, activation);
    }
}

QM_HOT_KERNEL void depthwiseConv2d(const float* input, Shape4 in, const float* weights,
                                   const float* bias, const Window& w, float* output, Shape4 out,
                                   Activation activation, Rows rows) {
    const int oc = out.channels, ic = in.channels;
    const int multiplier = oc / ic;
    rows = clampRows(rows, out.height);
    const bool inlineActivation = activation == Activation::none ||
                                  activation == Activation::relu ||
                                  activation == Activation::hardSwish;
    const int vectorChannels = multiplier == 1 ? oc - oc % kWideLanes : 0;
    for (int oy = rows.begin; oy < rows.end; ++oy) {
        const int top = oy * w.strideHeight - w.padTop;
        for (int ox = 0; ox < out.width; ++ox) {
            const int left = ox * w.strideWidth - w.padLeft;
            float* result = output + (static_cast<std::size_t>(oy) * out.width + ox) * oc;
            // Each group of eight channels sums every tap in registers.
            for (int c = 0; c < vectorChannels; c += kWideLanes) {
                Vec8 acc = {}, x, k;
                if (bias) loadWide(acc, bias + c);
                for (int ky = 0; ky < w.filterHeight; ++ky) {
                    const int iy = top + ky * w.dilationHeight;
                    if (iy < 0 || iy >= in.height) continue;
                    const float* row = input + static_cast<std::size_t>(iy) * in.width * ic + c;
                    const float* taps =
                        weights + static_cast<std::size_t>(ky) * w.filterWidth * oc + c;
                    for (int kx = 0; kx < w.filterWidth; ++kx) {
                        const int ix = left + kx * w.dilationWidth;
                        if (ix < 0 || ix >= in.width) continue;
                        loadWide(x, row + static_cast<std::size_t>(ix) * ic);
                        loadWide(k, taps + static_cast<std::size_t>(kx) * oc);
                        acc += x * k;
                    }
                }
                activateLanes(acc, activation);
                storeWide(result + c, acc);
            }
            for (int c = vectorChannels; c < oc; ++c) {
                float sum = bias ? bias[c] : 0.0f;
                for (int ky = 0; ky < w.filterHeight; ++ky) {
                    const int iy = top + ky * w.dilationHeight;
                    if (iy < 0 || iy >= in.height) continue;
                    for (int kx = 0; kx < w.filterWidth; ++kx) {
                        const int ix = left + kx * w.dilationWidth;
                        if (ix < 0 || ix >= in.width) continue;
                        sum +=
                            input[(static_cast<std::size_t>(iy) * in.width + ix) * ic +
                                  c / multiplier] *
                            weights[(static_cast<std::size_t>(ky) * w.filterWidth + kx) * oc + c];
                    }
                }
                result[c] = sum;
            }
            if (!inlineActivation) {
                activate(result, oc, activation);
            } else if (vectorChannels < oc) {
                activate(result + vectorChannels, oc - vectorChannels, activation);
            }
        }
    }
}

// Gathered per output pixel: each output row reads only the input rows whose taps reach it, so
// rows can be computed apart.
QM_HOT_KERNEL void transposeConv2d(const float* input, Shape4 in, const float* weights,
                                   const float* bias, const Window& w, float* output, Shape4 out,
                                   Rows rows) {
    const int oc = out.channels, ic = in.channels;
    rows = clampRows(rows, out.height);
    for (int oy = rows.begin; oy < rows.end; ++oy) {
        for (int ox = 0; ox < out.width; ++ox) {
            float* acc = output + (static_cast<std::size_t>(oy) * out.width + ox) * oc;
            startWithBias(acc, bias, oc);
            for (int ky = 0; ky < w.filterHeight; ++ky) {
                const int sy = oy + w.padTop - ky;
                if (sy < 0 || sy % w.strideHeight != 0 || sy / w.strideHeight >= in.height)
                    continue;
                const int iy = sy / w.strideHeight;
                for (int kx = 0; kx < w.filterWidth; ++kx) {
                    const int sx = ox + w.padLeft - kx;
                    if (sx < 0 || sx % w.strideWidth != 0 || sx / w.strideWidth >= in.width)
                        continue;
                    const int ix = sx / w.strideWidth;
                    const float* pixel =
                        input + (static_cast<std::size_t>(iy) * in.width + ix) * ic;
                    for (int o = 0; o < oc; ++o) {
                        const float* tap =
                            weights +
                            ((static_cast<std::size_t>(o) * w.filterHeight + ky) * w.filterWidth +
                             kx) *
                                ic;
                        acc[o] += dot(pixel, tap, ic);
                    }
                }
            }
        }
    }
}

void averagePool2d(const float* input, Shape4 in, const Window& w, float* output, Shape4 out,
                   Activation activation) {
    const int c = in.channels;
    for (int oy = 0; oy < out.height; ++oy) {
        for (int ox = 0; ox < out.width; ++ox) {
            float* acc = output + (static_cast<std::size_t>(oy) * out.width + ox) * c;
            std::fill(acc, acc + c, 0.0f);
            const int y0 = std::max(oy * w.strideHeight - w.padTop, 0);
            const int y1 = std::min(oy * w.strideHeight - w.padTop + w.filterHeight, in.height);
            const int x0 = std::max(ox * w.strideWidth - w.padLeft, 0);
            const int x1 = std::min(ox * w.strideWidth - w.padLeft + w.filterWidth, in.width);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const float* pixel = input + (static_cast<std::size_t>(y) * in.width + x) * c;
                    for (int k = 0; k < c; ++k) acc[k] += pixel[k];
                }
            const int count = std::max((y1 - y0) * (x1 - x0), 1);
            for (int k = 0; k < c; ++k) acc[k] /= static_cast<float>(count);
            activate(acc, c, activation);
        }
    }
}

void spatialMean(const float* input, Shape4 in, float* output) {
    const int c = in.channels;
    std::fill(output, output + c, 0.0f);
    const std::size_t pixels = static_cast<std::size_t>(in.height) * in.width;
    for (std::size_t p = 0; p < pixels; ++p) {
        const float* pixel = input + p * c;
        for (int k = 0; k < c; ++k) output[k] += pixel[k];
    }
    for (int k = 0; k < c; ++k) output[k] /= static_cast<float>(std::max<std::size_t>(pixels, 1));
}

namespace {

struct Sample {
    int lower, upper;
    float fraction;
};

// As TensorFlow Lite computes it: the scaled position, its floor clamped below by 0 and its
// ceiling clamped above by the last index.
Sample sampleAt(int index, float scale, bool halfPixelCenters, int inputSize) {
    const float position = halfPixelCenters ? (static_cast<float>(index) + 0.5f) * scale - 0.5f
                                            : static_cast<float>(index) * scale;
    const int lower = std::max(static_cast<int>(std::floor(position)), 0);
    const int upper = std::min(static_cast<int>(std::ceil(position)), inputSize - 1);
    return {std::min(lower, inputSize - 1), upper, position - static_cast<float>(lower)};
}

float resizeScale(int in, int out, bool alignCorners) {
    if (alignCorners && out > 1) return static_cast<float>(in - 1) / static_cast<float>(out - 1);
    return static_cast<float>(in) / static_cast<float>(out);
}

}  // namespace

QM_HOT_KERNEL void resizeBilinear(const float* input, Shape4 in, float* output, Shape4 out,
                                  bool alignCorners, bool halfPixelCenters, Rows rows) {
    rows = clampRows(rows, out.height);
    const int c = in.channels;
    const float scaleY = resizeScale(in.height, out.height, alignCorners);
    const float scaleX = resizeScale(in.width, out.width, alignCorners);
    std::vector<Sample> columns(out.width);
    for (int x = 0; x < out.width; ++x)
        columns[x] = sampleAt(x, scaleX, halfPixelCenters, in.width);
    for (int y = rows.begin; y < rows.end; ++y) {
        const Sample sy = sampleAt(y, scaleY, halfPixelCenters, in.height);
        const float* top = input + static_cast<std::size_t>(sy.lower) * in.width * c;
        const float* bottom = input + static_cast<std::size_t>(sy.upper) * in.width * c;
        for (int x = 0; x < out.width; ++x) {
            const Sample& sx = columns[x];
            float* o = output + (static_cast<std::size_t>(y) * out.width + x) * c;
            const float* tl = top + static_cast<std::size_t>(sx.lower) * c;
            const float* tr = top + static_cast<std::size_t>(sx.upper) * c;
            const float* bl = bottom + static_cast<std::size_t>(sx.lower) * c;
            const float* br = bottom + static_cast<std::size_t>(sx.upper) * c;
            const float fy = sy.fraction, fx = sx.fraction;
            for (int k = 0; k < c; ++k) {
                o[k] = tl[k] * (1 - fy) * (1 - fx) + bl[k] * fy * (1 - fx) + tr[k] * (1 - fy) * fx +
                       br[k] * fy * fx;
            }
        }
    }
}

QM_HOT_KERNEL void binary(Binary op, const float* a, Shape4 aShape, const float* b, Shape4 bShape,
                          float* output, Activation activation, Rows rows) {
    rows = clampRows(rows, aShape.height);
    const std::size_t rowSize = static_cast<std::size_t>(aShape.width) * aShape.channels;
    const std::size_t first = rows.begin * rowSize;
    const std::size_t count = rows.end > rows.begin ? (rows.end - rows.begin) * rowSize : 0;
    // b is a whole image like a, or repeats every row's pixels (per channel, or one value).
    const bool whole = bShape.size() == aShape.size();
    const std::size_t period = whole ? count : bShape.size();
    const int c = static_cast<int>(period);
    a += first;
    output += first;
    if (whole) b += first;
    for (std::size_t start = 0; start < count; start += period) {
        const float* x = a + start;
        float* o = output + start;
        const float* y = b;
        int i = 0;
        if (op == Binary::add) {
            for (; i + kLanes <= c; i += kLanes) store4(o + i, load4(x + i) + load4(y + i));
            for (; i < c; ++i) o[i] = x[i] + y[i];
        } else {
            for (; i + kLanes <= c; i += kLanes) store4(o + i, load4(x + i) * load4(y + i));
            for (; i < c; ++i) o[i] = x[i] * y[i];
        }
    }
    activate(output, count, activation);
}

void logistic(const float* input, float* output, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) output[i] = 1.0f / (1.0f + std::exp(-input[i]));
}

}  // namespace qm::tflite
