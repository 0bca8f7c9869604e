#include "render/tflite/TfliteKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "render/tflite/HotKernel.h"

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

inline void startWithBias(float* acc, const float* bias, int n) {
    if (bias) {
        std::memcpy(acc, bias, sizeof(float) * n);
    } else {
        std::fill(acc, acc + n, 0.0f);
    }
}

// The part of `rows` that lies within an output of `height` rows.
// Calls `tap(ky, kx, iy, ix)` for each tap of the window at (`top`, `left`) that falls inside
// the picture, row by row: the order in which the kernels add them up.
template <class Tap>
inline void forEachTapInside(const Window& w, const Shape4& in, int top, int left, Tap&& tap) {
    for (int ky = 0; ky < w.filterHeight; ++ky) {
        const int iy = top + ky * w.dilationHeight;
        if (iy < 0 || iy >= in.height) continue;
        for (int kx = 0; kx < w.filterWidth; ++kx) {
            const int ix = left + kx * w.dilationWidth;
            if (ix < 0 || ix >= in.width) continue;
            tap(ky, kx, iy, ix);
        }
    }
}

// Whether the windows of `count` output pixels from column `ox` lie wholly inside the input's
// columns, so that none of their taps needs a bounds check.
inline bool windowsInsideRow(const Window& w, int inWidth, int outWidth, int ox, int count) {
    const int left = ox * w.strideWidth - w.padLeft;
    const int lastLeft = (ox + count - 1) * w.strideWidth - w.padLeft;
    return left >= 0 && ox + count <= outWidth &&
           lastLeft + (w.filterWidth - 1) * w.dilationWidth < inWidth;
}

inline Rows clampRows(Rows rows, int height) {
    return {std::max(rows.begin, 0), std::min(rows.end, height)};
}

inline float hardSwish(float x) { return x * std::clamp(x + 3.0f, 0.0f, 6.0f) * (1.0f / 6.0f); }

// Whether `activateLanes` applies `activation` (none counts); the others are left to `activate`.
inline bool isLaneActivation(Activation activation) {
    return activation == Activation::none || activation == Activation::relu ||
           activation == Activation::hardSwish;
}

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
// Depthwise sums keep this many pixels in flight where their windows allow.
constexpr int kWidePixelBlock = 8;
// Up to this many input channels a convolution reads its taps straight from the picture.
constexpr int kFewChannels = 4;

// Eight floats; only ever kept in locals or passed by reference, never by value, so that the
// type does not depend on the target's vector calling convention.
using Vec8 = float __attribute__((vector_size(32)));
using UnalignedVec8 = float __attribute__((vector_size(32), aligned(4), may_alias));
constexpr int kWideLanes = 8;
inline void loadWide(Vec8& v, const float* p) { v = *reinterpret_cast<const UnalignedVec8*>(p); }
inline void storeWide(float* p, const Vec8& v) { *reinterpret_cast<UnalignedVec8*>(p) = v; }

inline void storeActivated(float* out, Vec8& v, Activation activation) {
    activateLanes(v, activation);
    storeWide(out, v);
}

// Activates the accumulators of four neighbouring pixels and stores them, `oc` floats apart.
// Each is named apart, so that they stay in registers.
inline void storeFourPixels(float* out, int oc, Vec8& a0, Vec8& a1, Vec8& a2, Vec8& a3,
                            Activation activation) {
    storeActivated(out, a0, activation);
    storeActivated(out + oc, a1, activation);
    storeActivated(out + 2 * oc, a2, activation);
    storeActivated(out + 3 * oc, a3, activation);
}

// Sums the taps of four pixels into sixteen output channels from `o` (bias first), activates
// and stores them. `tap(t)` gives tap t's input offset from each pixel's start and its weight
// row; the taps are added in order. Sixteen accumulators stay in registers and each input value
// is read once for two registers of weights. Always inlined, so that each build of a hot kernel
// sums with its own vector width.
template <class Tap>
[[gnu::always_inline]] inline void sumSixteenChannels(const float* const (&in)[kPixelBlock],
                                                      int taps, Tap&& tap, const float* bias, int o,
                                                      float* out0, int oc, Activation activation) {
    Vec8 lowStart = {}, highStart = {}, low, high;
    if (bias) {
        loadWide(lowStart, bias + o);
        loadWide(highStart, bias + o + kWideLanes);
    }
    Vec8 a0 = lowStart, a1 = lowStart, a2 = lowStart, a3 = lowStart;
    Vec8 b0 = highStart, b1 = highStart, b2 = highStart, b3 = highStart;
    for (int t = 0; t < taps; ++t) {
        const auto [at, row] = tap(t);
        loadWide(low, row + o);
        loadWide(high, row + o + kWideLanes);
        a0 += in[0][at] * low;
        b0 += in[0][at] * high;
        a1 += in[1][at] * low;
        b1 += in[1][at] * high;
        a2 += in[2][at] * low;
        b2 += in[2][at] * high;
        a3 += in[3][at] * low;
        b3 += in[3][at] * high;
    }
    storeFourPixels(out0 + o, oc, a0, a1, a2, a3, activation);
    storeFourPixels(out0 + o + kWideLanes, oc, b0, b1, b2, b3, activation);
}

// The same for eight output channels.
template <class Tap>
[[gnu::always_inline]] inline void sumEightChannels(const float* const (&in)[kPixelBlock], int taps,
                                                    Tap&& tap, const float* bias, int o,
                                                    float* out0, int oc, Activation activation) {
    Vec8 start = {}, wv;
    if (bias) loadWide(start, bias + o);
    Vec8 a0 = start, a1 = start, a2 = start, a3 = start;
    for (int t = 0; t < taps; ++t) {
        const auto [at, row] = tap(t);
        loadWide(wv, row + o);
        a0 += in[0][at] * wv;
        a1 += in[1][at] * wv;
        a2 += in[2][at] * wv;
        a3 += in[3][at] * wv;
    }
    storeFourPixels(out0 + o, oc, a0, a1, a2, a3, activation);
}

// A 1×1 convolution with stride 1 is a matrix product of the pixels by the weights: blocks of
// four pixels by four output channels stay in registers while the input channels stream past.
QM_HOT_KERNEL void pointwiseConv(const float* input, std::size_t pixels, int ic,
                                 const float* weights, const float* bias, float* output, int oc,
                                 Activation activation) {
    const bool inlineActivation = isLaneActivation(activation);
    const int vectorChannels = oc - oc % kLanes;
    std::size_t p = 0;
    for (; p + kPixelBlock <= pixels; p += kPixelBlock) {
        const float* in0 = input + p * ic;
        float* out0 = output + p * oc;
        const float* in1 = in0 + ic;
        const float* in2 = in1 + ic;
        const float* in3 = in2 + ic;
        const float* const in[kPixelBlock] = {in0, in1, in2, in3};
        // Input channel c is tap c, its weights a row of the matrix.
        auto tap = [&](int c) { return std::pair{c, weights + c * oc}; };
        int o = 0;
        for (; o + 2 * kWideLanes <= vectorChannels; o += 2 * kWideLanes)
            sumSixteenChannels(in, ic, tap, bias, o, out0, oc, activation);
        // One AVX register where there is AVX, two SSE ones elsewhere.
        for (; o + kWideLanes <= vectorChannels; o += kWideLanes)
            sumEightChannels(in, ic, tap, bias, o, out0, oc, activation);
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
            activateLanes(acc0, activation);
            activateLanes(acc1, activation);
            activateLanes(acc2, activation);
            activateLanes(acc3, activation);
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

// A convolution over few input channels (a model's first layer on RGB) computed straight from
// the picture: gathering patches would copy a handful of floats per tap. The taps are summed in
// the same order as the gathered product, and taps outside the picture are skipped rather than
// multiplied by zero, which gives the same sums.
QM_HOT_KERNEL void fewChannelConv(const float* input, Shape4 in, const float* weights,
                                  const float* bias, const Window& w, float* output, Shape4 out,
                                  Activation activation, Rows rows) {
    const int oc = out.channels, ic = in.channels;
    std::vector<int> offsets, weightRows;  // per tap inside the picture's rows
    for (int oy = rows.begin; oy < rows.end; ++oy) {
        const int top = oy * w.strideHeight - w.padTop;
        offsets.clear();
        weightRows.clear();
        for (int ky = 0; ky < w.filterHeight; ++ky) {
            const int iy = top + ky * w.dilationHeight;
            if (iy < 0 || iy >= in.height) continue;
            for (int kx = 0; kx < w.filterWidth; ++kx)
                for (int c = 0; c < ic; ++c) {
                    offsets.push_back((iy * in.width + kx * w.dilationWidth) * ic + c);
                    weightRows.push_back(((ky * w.filterWidth + kx) * ic + c) * oc);
                }
        }
        const int taps = static_cast<int>(offsets.size());
        float* outRow = output + static_cast<std::size_t>(oy) * out.width * oc;
        int ox = 0;
        while (ox < out.width) {
            const int left = ox * w.strideWidth - w.padLeft;
            if (!windowsInsideRow(w, in.width, out.width, ox, kPixelBlock)) {
                // Near the picture's sides: one pixel, each tap checked.
                float* acc = outRow + static_cast<std::size_t>(ox) * oc;
                startWithBias(acc, bias, oc);
                forEachTapInside(w, in, top, left, [&](int ky, int kx, int iy, int ix) {
                    const float* pixel =
                        input + (static_cast<std::size_t>(iy) * in.width + ix) * ic;
                    const float* tap = weights + ((ky * w.filterWidth + kx) * ic) * oc;
                    for (int c = 0; c < ic; ++c) multiplyAdd(acc, pixel[c], tap + c * oc, oc);
                });
                activate(acc, oc, activation);
                ++ox;
                continue;
            }
            // Four pixels whose windows lie inside the picture share every tap's weights.
            const float* in0 = input + static_cast<std::size_t>(left) * ic;
            const std::size_t step = static_cast<std::size_t>(w.strideWidth) * ic;
            const float* in1 = in0 + step;
            const float* in2 = in1 + step;
            const float* in3 = in2 + step;
            float* out0 = outRow + static_cast<std::size_t>(ox) * oc;
            const float* const in[kPixelBlock] = {in0, in1, in2, in3};
            auto tap = [&](int t) { return std::pair{offsets[t], weights + weightRows[t]}; };
            int o = 0;
            for (; o + 2 * kWideLanes <= oc; o += 2 * kWideLanes)
                sumSixteenChannels(in, taps, tap, bias, o, out0, oc, activation);
            for (; o < oc; o += kWideLanes)
                sumEightChannels(in, taps, tap, bias, o, out0, oc, activation);
            if (!isLaneActivation(activation)) {
                activate(out0, static_cast<std::size_t>(kPixelBlock) * oc, activation);
            }
            ox += kPixelBlock;
        }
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
    if (ic <= kFewChannels && oc % kWideLanes == 0) {
        fewChannelConv(input, in, weights, bias, w, output, out, activation, rows);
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

namespace {

// `count` neighbouring pixels whose windows lie inside the rows, from the input column at `row`
// (in input row 0), eight channels at a time: each tap's weights are loaded once for all of them,
// and their sums run side by side.
template <int count>
inline void depthwiseBlock(const float* row, Shape4 in, const float* weights, const float* bias,
                           const Window& w, int top, int vectorChannels, int oc,
                           std::size_t pixelStep, float* result, Activation activation) {
    const int ic = in.channels;
    for (int c = 0; c < vectorChannels; c += kWideLanes) {
        Vec8 start = {}, x, k;
        if (bias) loadWide(start, bias + c);
        Vec8 sums[count];
#pragma GCC unroll 8
        for (int j = 0; j < count; ++j) sums[j] = start;
        for (int ky = 0; ky < w.filterHeight; ++ky) {
            const int iy = top + ky * w.dilationHeight;
            if (iy < 0 || iy >= in.height) continue;
            const float* pixels = row + static_cast<std::size_t>(iy) * in.width * ic + c;
            const float* taps = weights + static_cast<std::size_t>(ky) * w.filterWidth * oc + c;
            for (int kx = 0; kx < w.filterWidth; ++kx) {
                const float* at = pixels + static_cast<std::size_t>(kx) * w.dilationWidth * ic;
                loadWide(k, taps + static_cast<std::size_t>(kx) * oc);
#pragma GCC unroll 8
                for (int j = 0; j < count; ++j) {
                    loadWide(x, at + j * pixelStep);
                    sums[j] += x * k;
                }
            }
        }
#pragma GCC unroll 8
        for (int j = 0; j < count; ++j) storeActivated(result + c + j * oc, sums[j], activation);
    }
}

}  // namespace

QM_HOT_KERNEL void depthwiseConv2d(const float* input, Shape4 in, const float* weights,
                                   const float* bias, const Window& w, float* output, Shape4 out,
                                   Activation activation, Rows rows) {
    const int oc = out.channels, ic = in.channels;
    const int multiplier = oc / ic;
    rows = clampRows(rows, out.height);
    const bool inlineActivation = isLaneActivation(activation);
    const int vectorChannels = multiplier == 1 ? oc - oc % kWideLanes : 0;
    const std::size_t pixelStep = static_cast<std::size_t>(w.strideWidth) * ic;
    for (int oy = rows.begin; oy < rows.end; ++oy) {
        const int top = oy * w.strideHeight - w.padTop;
        // The channels that are not summed in groups of eight, and activations applied apart.
        auto finishPixel = [&](int ox) {
            const int left = ox * w.strideWidth - w.padLeft;
            float* result = output + (static_cast<std::size_t>(oy) * out.width + ox) * oc;
            for (int c = vectorChannels; c < oc; ++c) {
                float sum = bias ? bias[c] : 0.0f;
                forEachTapInside(w, in, top, left, [&](int ky, int kx, int iy, int ix) {
                    sum += input[(static_cast<std::size_t>(iy) * in.width + ix) * ic +
                                 c / multiplier] *
                           weights[(static_cast<std::size_t>(ky) * w.filterWidth + kx) * oc + c];
                });
                result[c] = sum;
            }
            if (!inlineActivation) {
                activate(result, oc, activation);
            } else if (vectorChannels < oc) {
                activate(result + vectorChannels, oc - vectorChannels, activation);
            }
        };
        int ox = 0;
        while (ox < out.width) {
            const int left = ox * w.strideWidth - w.padLeft;
            float* result = output + (static_cast<std::size_t>(oy) * out.width + ox) * oc;
            const int block =
                windowsInsideRow(w, in.width, out.width, ox, kWidePixelBlock) ? kWidePixelBlock
                : windowsInsideRow(w, in.width, out.width, ox, kPixelBlock)   ? kPixelBlock
                                                                              : 1;
            if (block > 1) {
                const float* row = input + static_cast<std::size_t>(left) * ic;
                if (block == kWidePixelBlock) {
                    depthwiseBlock<kWidePixelBlock>(row, in, weights, bias, w, top, vectorChannels,
                                                    oc, pixelStep, result, activation);
                } else {
                    depthwiseBlock<kPixelBlock>(row, in, weights, bias, w, top, vectorChannels, oc,
                                                pixelStep, result, activation);
                }
                for (int k = 0; k < block; ++k) finishPixel(ox + k);
                ox += block;
                continue;
            }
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
            finishPixel(ox);
            ++ox;
        }
    }
}

namespace {

// A tap of a transposed convolution along one axis: filter index and the input index it reads.
struct Tap {
    int filter, input;
};

// The taps that reach output index `o`, in filter order.
void tapsReaching(int o, int pad, int filter, int stride, int inputSize, std::vector<Tap>& taps) {
    for (int k = 0; k < filter; ++k) {
        const int s = o + pad - k;
        if (s >= 0 && s % stride == 0 && s / stride < inputSize) taps.push_back({k, s / stride});
    }
}

// products[f] = the dot product of `pixel` with filter f's `ic` weights, for the `lanes` columns
// of `packed` ([ic][lanes], `lanes` a multiple of eight). Lane j of four running sums
// takes channels j, j + 4, ... and the sums are then added up from the first: the order of a
// four-lane dot product, for eight filters at once.
inline void filterDots(const float* pixel, int ic, const float* packed, int lanes,
                       float* products) {
    const int grouped = ic - ic % kLanes;
    for (int f = 0; f < lanes; f += kWideLanes) {
        Vec8 s0 = {}, s1 = {}, s2 = {}, s3 = {}, wv;
        const float* w = packed + f;
        for (int c = 0; c < grouped; c += kLanes, w += kLanes * lanes) {
            loadWide(wv, w);
            s0 += pixel[c] * wv;
            loadWide(wv, w + lanes);
            s1 += pixel[c + 1] * wv;
            loadWide(wv, w + 2 * lanes);
            s2 += pixel[c + 2] * wv;
            loadWide(wv, w + 3 * lanes);
            s3 += pixel[c + 3] * wv;
        }
        Vec8 total = s0 + s1 + s2 + s3;
        for (int c = grouped; c < ic; ++c, w += lanes) {
            loadWide(wv, w);
            total += pixel[c] * wv;
        }
        storeWide(products + f, total);
    }
}

}  // namespace

// Each input row the band reads first takes its dot product with every filter tap once; each
// output pixel then adds up the products of the taps that reach it, so rows can be computed apart
// and no product is worked out twice within a band.
QM_HOT_KERNEL void transposeConv2d(const float* input, Shape4 in, const float* weights,
                                   const float* bias, const Window& w, float* output, Shape4 out,
                                   Rows rows) {
    const int oc = out.channels, ic = in.channels;
    rows = clampRows(rows, out.height);
    if (rows.begin >= rows.end) return;
    // The input rows whose taps reach the band.
    const int firstRow =
        std::max((rows.begin + w.padTop - w.filterHeight + w.strideHeight) / w.strideHeight, 0);
    const int lastRow = std::min((rows.end - 1 + w.padTop) / w.strideHeight, in.height - 1);
    // Filter f = (o * filterHeight + ky) * filterWidth + kx, in lanes padded to groups of eight.
    const int perChannel = w.filterHeight * w.filterWidth;
    const int filters = oc * perChannel;
    const int lanes = (filters + kWideLanes - 1) / kWideLanes * kWideLanes;
    std::vector<float> packed(static_cast<std::size_t>(ic) * lanes, 0.0f);
    for (int f = 0; f < filters; ++f)
        for (int c = 0; c < ic; ++c)
            packed[static_cast<std::size_t>(c) * lanes + f] =
                weights[static_cast<std::size_t>(f) * ic + c];
    std::vector<float> products(static_cast<std::size_t>(std::max(lastRow - firstRow + 1, 0)) *
                                in.width * lanes);
    for (int iy = firstRow; iy <= lastRow; ++iy)
        for (int ix = 0; ix < in.width; ++ix) {
            filterDots(input + (static_cast<std::size_t>(iy) * in.width + ix) * ic, ic,
                       packed.data(), lanes,
                       products.data() +
                           (static_cast<std::size_t>(iy - firstRow) * in.width + ix) * lanes);
        }
    // The column taps of output column x are columnTaps[columnStart[x] .. columnStart[x + 1]).
    std::vector<Tap> columnTaps, rowTaps;
    std::vector<int> columnStart(out.width + 1, 0);
    for (int ox = 0; ox < out.width; ++ox) {
        tapsReaching(ox, w.padLeft, w.filterWidth, w.strideWidth, in.width, columnTaps);
        columnStart[ox + 1] = static_cast<int>(columnTaps.size());
    }
    for (int oy = rows.begin; oy < rows.end; ++oy) {
        rowTaps.clear();
        tapsReaching(oy, w.padTop, w.filterHeight, w.strideHeight, in.height, rowTaps);
        for (int ox = 0; ox < out.width; ++ox) {
            float* acc = output + (static_cast<std::size_t>(oy) * out.width + ox) * oc;
            for (int o = 0; o < oc; ++o) acc[o] = bias ? bias[o] : 0.0f;
            for (const Tap& ty : rowTaps) {
                const float* row = products.data() +
                                   static_cast<std::size_t>(ty.input - firstRow) * in.width * lanes;
                for (int t = columnStart[ox]; t < columnStart[ox + 1]; ++t) {
                    const Tap& tx = columnTaps[t];
                    const float* product = row + static_cast<std::size_t>(tx.input) * lanes +
                                           ty.filter * w.filterWidth + tx.filter;
                    for (int o = 0; o < oc; ++o) acc[o] += product[o * perChannel];
                }
            }
        }
    }
}

namespace {

// out[k] = the mean of channel k over the input pixels [y0, y1) × [x0, x1), each channel summed
// in window order.
void windowMean(const float* input, Shape4 in, int y0, int y1, int x0, int x1, float* out) {
    const int c = in.channels;
    const float count = static_cast<float>(std::max((y1 - y0) * (x1 - x0), 1));
    auto pixel = [&](int y, int x) {
        return input + (static_cast<std::size_t>(y) * in.width + x) * c;
    };
    int k = 0;
    for (; k + 2 * kWideLanes <= c; k += 2 * kWideLanes) {
        Vec8 a = {}, b = {}, v;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const float* p = pixel(y, x) + k;
                loadWide(v, p);
                a += v;
                loadWide(v, p + kWideLanes);
                b += v;
            }
        storeWide(out + k, a);
        storeWide(out + k + kWideLanes, b);
    }
    for (; k + kLanes <= c; k += kLanes) {
        Vec4 a = {};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) a += load4(pixel(y, x) + k);
        store4(out + k, a);
    }
    for (; k < c; ++k) {
        float a = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) a += pixel(y, x)[k];
        out[k] = a;
    }
    for (k = 0; k < c; ++k) out[k] /= count;
}

}  // namespace

QM_HOT_KERNEL void averagePool2d(const float* input, Shape4 in, const Window& w, float* output,
                                 Shape4 out, Activation activation) {
    const int c = in.channels;
    for (int oy = 0; oy < out.height; ++oy) {
        for (int ox = 0; ox < out.width; ++ox) {
            float* mean = output + (static_cast<std::size_t>(oy) * out.width + ox) * c;
            const int y0 = std::max(oy * w.strideHeight - w.padTop, 0);
            const int y1 = std::min(oy * w.strideHeight - w.padTop + w.filterHeight, in.height);
            const int x0 = std::max(ox * w.strideWidth - w.padLeft, 0);
            const int x1 = std::min(ox * w.strideWidth - w.padLeft + w.filterWidth, in.width);
            windowMean(input, in, y0, y1, x0, x1, mean);
            activate(mean, c, activation);
        }
    }
}

QM_HOT_KERNEL void spatialMean(const float* input, Shape4 in, float* output) {
    windowMean(input, in, 0, in.height, 0, in.width, output);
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
            int k = 0;
            for (; k + kWideLanes <= c; k += kWideLanes) {
                Vec8 a, b, d, e;
                loadWide(a, tl + k);
                loadWide(b, bl + k);
                loadWide(d, tr + k);
                loadWide(e, br + k);
                const Vec8 v =
                    a * (1 - fy) * (1 - fx) + b * fy * (1 - fx) + d * (1 - fy) * fx + e * fy * fx;
                storeWide(o + k, v);
            }
            for (; k < c; ++k) {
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

namespace {

using Double4 = double __attribute__((vector_size(32)));
using Int64x4 = std::int64_t __attribute__((vector_size(32)));

// e^x on four lanes, worked in double precision and rounded once to float, as the scalar float
// exponential does: the same value up to a rare last bit. x = n · ln 2 + r with |r| ≤ ln 2 / 2;
// e^r is its Taylor series to r^10 (relative error below 3e-13). Below −200 the result is 0, and
// above 88.7 it stays just under the largest float, where the logistic is 0 to within 1e-38.
inline void exponentLanes(Vec4& v) {
    const Double4 zero = {};
    Double4 x = __builtin_convertvector(v, Double4);
    x = x < zero - 200.0 ? zero - 200.0 : x;
    x = x > zero + 88.7 ? zero + 88.7 : x;
    // Adding 1.5 · 2^52 rounds x · log2 e to an integer held in the low bits of the sum.
    constexpr double kShift = 0x1.8p52;
    const Double4 shifted = x * 1.44269504088896340736 + kShift;
    const Double4 n = shifted - kShift;
    const Double4 r = x - n * 6.93147180369123816490e-01 - n * 1.90821492927058770002e-10;
    Double4 p = zero + 1.0 / 3628800;
    for (const double c : {1.0 / 362880, 1.0 / 40320, 1.0 / 5040, 1.0 / 720, 1.0 / 120, 1.0 / 24,
                           1.0 / 6, 1.0 / 2, 1.0, 1.0}) {
        p = p * r + c;
    }
    Int64x4 bits, shiftBits;
    std::memcpy(&bits, &shifted, sizeof bits);
    const Double4 shiftValue = zero + kShift;
    std::memcpy(&shiftBits, &shiftValue, sizeof shiftBits);
    const Int64x4 scaleBits = (bits - shiftBits + 1023) << 52;
    Double4 scale;
    std::memcpy(&scale, &scaleBits, sizeof scale);
    v = __builtin_convertvector(p * scale, Vec4);
}

// 1 / (1 + e^-x) on four lanes, with the exponential above. NaN stays NaN.
inline void logisticLanes(Vec4& v) {
    const Vec4 zero = {};
    const auto isNumber = v == v;
    Vec4 e = isNumber ? zero - v : zero;
    exponentLanes(e);
    const Vec4 result = 1.0f / (1.0f + e);
    v = isNumber ? result : v;
}

}  // namespace

QM_HOT_KERNEL void logistic(const float* input, float* output, std::size_t count) {
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        Vec4 v = load4(input + i);
        logisticLanes(v);
        store4(output + i, v);
    }
    if (i == count) return;
    // The last few values go through the same lanes, so that every value is rounded alike.
    float tail[kLanes] = {};
    std::copy(input + i, input + count, tail);
    Vec4 v = load4(tail);
    logisticLanes(v);
    store4(tail, v);
    std::copy(tail, tail + (count - i), output + i);
}

}  // namespace qm::tflite
