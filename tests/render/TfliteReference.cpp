/*
 * Evaluates a graph one operator at a time, in the order of model.operations, so an operator must
 * come after those that produce its inputs. A table of float buffers, indexed by tensor number,
 * carries all data: constants are put in first, then the graph input, then each operator's result.
 * Activations are shared through one helper and window offsets through another. Buffers are
 * indexed as height, width, channel with the channel running fastest, and the offsets leave no
 * room for a batch larger than one.
 */
#include "TfliteReference.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qm::test {

using tflite::Activation;
using tflite::OpKind;
using tflite::Padding;

namespace {

// Size of one image without its batch dimension, which the index arithmetic takes to be 1.
struct Dims {
    int h, w, c;
};

// A shape that isn't rank 4 becomes a single pixel with all elements as channels: {1, 128} gives 1
// x 1 x 128. That lets a flattened result go through the same height, width and channel loops as
// an image.
Dims dims(const tflite::Tensor& t) {
    if (t.shape.size() == 4) return {t.shape[1], t.shape[2], t.shape[3]};
    return {1, 1, static_cast<int>(t.elementCount())};
}

// Works in double so that rounding to float happens once, when the caller stores the result.
// hardSwish is zero up to -3 and x itself from 3 on; in between, x = 1 gives 1 * 4 / 6, about
// 0.667.
double act(double x, Activation a) {
    switch (a) {
        case Activation::none:
            return x;
        case Activation::relu:
            return std::max(x, 0.0);
        case Activation::relu6:
            return std::clamp(x, 0.0, 6.0);
        case Activation::reluN1To1:
            return std::clamp(x, -1.0, 1.0);
        case Activation::hardSwish:
            return x * std::clamp(x + 3, 0.0, 6.0) / 6;
    }
    return x;
}

// Padding before the first element for SAME windows.
int padBefore(Padding p, int in, int out, int k, int s, int d) {
    if (p == Padding::valid) return 0;
    // The last window starts at (out - 1) * s and spans (k - 1) * d + 1 elements; what sticks out
    // past the input is the total padding. Halving rounds down, so an odd element goes after the
    // image: in 256, out 128, k 3, s 2, d 1 gives a total of 1 and 0 before. The max covers
    // windows that end inside the input.
    return std::max((out - 1) * s + (k - 1) * d + 1 - in, 0) / 2;
}

}  // namespace

std::vector<float> referenceRun(const tflite::TfliteModel& model, const std::vector<float>& input) {
    std::vector<std::vector<float>> v(model.tensors.size());
    for (std::size_t i = 0; i < model.tensors.size(); ++i) v[i] = model.tensors[i].constantFloats;
    // Set after the constants, since the loop above assigns every slot and would wipe it. Only the
    // first graph input is fed.
    v[model.inputs[0]] = input;
    for (const auto& op : model.operations) {
        const auto& outT = model.tensors[op.outputs[0]];
        // Results go to a separate buffer, so the references into v taken below stay readable for
        // the whole operator.
        std::vector<float> out(outT.elementCount());
        const auto& o = op.options;
        const auto& x = v[op.inputs[0]];
        const Dims in = dims(model.tensors[op.inputs[0]]);
        const Dims od = dims(outT);
        // Does no bounds check, so callers skip or clamp coordinates first. With w = 4 and c = 3,
        // the element at y 1, x 2, channel 1 is (1 * 4 + 2) * 3 + 1 = 19.
        auto at = [&](const std::vector<float>& t, Dims d, int y, int xx, int c) {
            return t[(static_cast<std::size_t>(y) * d.w + xx) * d.c + c];
        };
        switch (op.kind) {
            case OpKind::dequantize:
                // All buffers here already hold floats, so there is nothing to scale.
                out = x;
                break;
            case OpKind::conv2d:
            case OpKind::depthwiseConv2d: {
                const auto& w = v[op.inputs[1]];
                // Filters are laid out output channel, height, width, input channel for conv2d,
                // and 1, height, width, output channel for depthwise. Height and width sit at 1
                // and 2 in both, which lets the two share this code.
                const auto& ws = model.tensors[op.inputs[1]].shape;
                const bool dw = op.kind == OpKind::depthwiseConv2d;
                const int kh = ws[1], kw = ws[2];
                const int pt =
                    padBefore(o.padding, in.h, od.h, kh, o.strideHeight, o.dilationHeight);
                const int pl = padBefore(o.padding, in.w, od.w, kw, o.strideWidth, o.dilationWidth);
                // The bias is optional: it can be left off the list or marked absent by a negative
                // index, which must not be used to index v.
                const bool hasBias = op.inputs.size() > 2 && op.inputs[2] >= 0;
                for (int y = 0; y < od.h; ++y)
                    for (int xx = 0; xx < od.w; ++xx)
                        for (int oc = 0; oc < od.c; ++oc) {
                            double sum = hasBias ? v[op.inputs[2]][oc] : 0.0;
                            for (int ky = 0; ky < kh; ++ky)
                                for (int kx = 0; kx < kw; ++kx) {
                                    int iy = y * o.strideHeight - pt + ky * o.dilationHeight;
                                    int ix = xx * o.strideWidth - pl + kx * o.dilationWidth;
                                    // Skipping a tap outside the image equals padding with zeros,
                                    // as it adds nothing to the sum.
                                    if (iy < 0 || ix < 0 || iy >= in.h || ix >= in.w) continue;
                                    if (dw) {
                                        // Each input channel feeds od.c / in.c consecutive
                                        // outputs. With 8 in and 16 out, output channel 5 reads
                                        // input channel 5 / 2 = 2. Needs od.c to be a multiple of
                                        // in.c.
                                        int ic = oc / (od.c / in.c);
                                        sum += double(at(x, in, iy, ix, ic)) *
                                               w[(ky * kw + kx) * od.c + oc];
                                    } else {
                                        for (int ic = 0; ic < in.c; ++ic)
                                            sum += double(at(x, in, iy, ix, ic)) *
                                                   w[((oc * kh + ky) * kw + kx) * in.c + ic];
                                    }
                                }
                            out[(static_cast<std::size_t>(y) * od.w + xx) * od.c + oc] =
                                static_cast<float>(act(sum, o.activation));
                        }
                break;
            }
            // Gathers per output pixel instead of spreading each input over the output: an input
            // pixel counts if its kernel, placed at (iy, ix) times the stride, covers (y, xx).
            // With stride 2 and a kernel of 2, output row 5 takes only input row 2, at ky = 1. The
            // bias is a required third input here.
            case OpKind::transposeConvBias: {
                const auto& w = v[op.inputs[1]];
                const auto& ws = model.tensors[op.inputs[1]].shape;
                const int kh = ws[1], kw = ws[2];
                for (int y = 0; y < od.h; ++y)
                    for (int xx = 0; xx < od.w; ++xx)
                        for (int oc = 0; oc < od.c; ++oc) {
                            double sum = v[op.inputs[2]][oc];
                            for (int iy = 0; iy < in.h; ++iy)
                                for (int ix = 0; ix < in.w; ++ix) {
                                    int ky = y - iy * o.strideHeight, kx = xx - ix * o.strideWidth;
                                    if (ky < 0 || kx < 0 || ky >= kh || kx >= kw) continue;
                                    for (int ic = 0; ic < in.c; ++ic)
                                        sum += double(at(x, in, iy, ix, ic)) *
                                               w[((oc * kh + ky) * kw + kx) * in.c + ic];
                                }
                            out[(static_cast<std::size_t>(y) * od.w + xx) * od.c + oc] =
                                static_cast<float>(sum);
                        }
                break;
            }
            case OpKind::averagePool2d:
            case OpKind::mean: {
                // A mean is treated as an average pool whose single window is the whole image,
                // with no padding.
                const bool mean = op.kind == OpKind::mean;
                const int kh = mean ? in.h : o.filterHeight, kw = mean ? in.w : o.filterWidth;
                const int sh = mean ? 1 : o.strideHeight, sw = mean ? 1 : o.strideWidth;
                const int pt = mean ? 0 : padBefore(o.padding, in.h, od.h, kh, sh, 1);
                const int pl = mean ? 0 : padBefore(o.padding, in.w, od.w, kw, sw, 1);
                for (int y = 0; y < od.h; ++y)
                    for (int xx = 0; xx < od.w; ++xx)
                        for (int c = 0; c < od.c; ++c) {
                            double sum = 0;
                            // Counts only the taps inside the image, so padding doesn't pull edge
                            // averages down: a 3 x 3 window centred on a corner divides by 4, not
                            // 9.
                            int n = 0;
                            for (int ky = 0; ky < kh; ++ky)
                                for (int kx = 0; kx < kw; ++kx) {
                                    int iy = y * sh - pt + ky, ix = xx * sw - pl + kx;
                                    if (iy < 0 || ix < 0 || iy >= in.h || ix >= in.w) continue;
                                    sum += at(x, in, iy, ix, c);
                                    ++n;
                                }
                            out[(static_cast<std::size_t>(y) * od.w + xx) * od.c + c] =
                                static_cast<float>(act(sum / n, o.activation));
                        }
                break;
            }
            case OpKind::resizeBilinear: {
                // Maps an output index to a fractional input position. Going from 2 to 4 elements,
                // index 3 lands on 1.25 with half pixel centres and on 1.5 without.
                auto coordinate = [&](int i, int inSize, int outSize) {
                    double scale = double(inSize) / outSize;
                    return o.halfPixelCenters ? (i + 0.5) * scale - 0.5 : i * scale;
                };
                for (int y = 0; y < od.h; ++y)
                    for (int xx = 0; xx < od.w; ++xx) {
                        double fy = coordinate(y, in.h, od.h), fx = coordinate(xx, in.w, od.w);
                        int y0 = std::max(int(std::floor(fy)), 0),
                            x0 = std::max(int(std::floor(fx)), 0);
                        // At the borders both rows clamp to the same one, and since the weights dy
                        // and 1 - dy still add up to 1, the result is that row's value. At fy =
                        // -0.25, y0 and y1 are both 0 and the weights are 1.25 and -0.25.
                        int y1 = std::min(int(std::ceil(fy)), in.h - 1);
                        int x1 = std::min(int(std::ceil(fx)), in.w - 1);
                        double dy = fy - y0, dx = fx - x0;
                        for (int c = 0; c < od.c; ++c) {
                            double r = at(x, in, y0, x0, c) * (1 - dy) * (1 - dx) +
                                       at(x, in, y1, x0, c) * dy * (1 - dx) +
                                       at(x, in, y0, x1, c) * (1 - dy) * dx +
                                       at(x, in, y1, x1, c) * dy * dx;
                            out[(static_cast<std::size_t>(y) * od.w + xx) * od.c + c] = float(r);
                        }
                    }
                break;
            }
            case OpKind::add:
            case OpKind::mul: {
                const auto& a = v[op.inputs[0]];
                const auto& b = v[op.inputs[1]];
                for (std::size_t i = 0; i < out.size(); ++i) {
                    // A shorter operand repeats from its start. As channels run fastest, one value
                    // per channel lines up with every pixel: with 16 channels, element 35 uses
                    // entry 3. A single element applies to all.
                    double p = a[a.size() == out.size() ? i : i % a.size()];
                    double q = b[b.size() == out.size() ? i : i % b.size()];
                    out[i] = float(act(op.kind == OpKind::add ? p + q : p * q, o.activation));
                }
                break;
            }
            case OpKind::logistic:
                for (std::size_t i = 0; i < out.size(); ++i)
                    out[i] = float(1 / (1 + std::exp(-double(x[i]))));
                break;
            case OpKind::relu:
                for (std::size_t i = 0; i < out.size(); ++i)
                    out[i] = float(act(x[i], Activation::relu));
                break;
            case OpKind::hardSwish:
                for (std::size_t i = 0; i < out.size(); ++i)
                    out[i] = float(act(x[i], Activation::hardSwish));
                break;
        }
        // Stored only once the operator has finished, because x and the weights refer to buffers
        // inside v.
        v[op.outputs[0]] = std::move(out);
    }
    return v[model.outputs[0]];
}

}  // namespace qm::test
