/*
 * Turns a parsed model into a list of steps, each a kernel over a range of rows, and runs them in
 * order. `create` calls `build` twice: the first pass gives the tensors storage of their own and
 * records which steps use each, `planBuffers` lets tensors whose uses do not overlap share memory,
 * and the second pass builds the same steps on those buffers. `build` checks shapes before a
 * kernel is made, since the kernels capture raw pointers and sizes. Operators that work row by row
 * are chained onto the step before them where possible. `run` hands the rows to `KernelThreads`
 * step by step, and a step starts only when the one before is finished.
 */
#include "render/tflite/TfliteInterpreter.h"

#include <algorithm>

#include "render/tflite/FlatBufferReader.h"
#include "render/tflite/KernelThreads.h"

namespace qm::tflite {

namespace {

// Activations of both segmentation models together need about 4 million floats.
constexpr std::size_t kMaxWorkingElements = std::size_t{1} << 26;

// A step runs its rows in bands of about this many floats of what it writes last.
constexpr std::size_t kBandFloats = 65536;

// The rows of an image tensor; any other tensor is one row.
int rowsOf(const Tensor& t) {
    // The height is used as a divisor for the row size, so a height of zero falls back to one row
    // as well.
    return t.shape.size() == 4 && t.shape[0] == 1 && t.shape[1] > 0 ? t.shape[1] : 1;
}

// A failed check while building. It derives from `ModelFormatError`, so the one handler in `build`
// catches it together with errors thrown by the reader's types.
struct Invalid : ModelFormatError {
    using ModelFormatError::ModelFormatError;
};

// Throwing lets the nested lambdas and shape helpers in `build` give up from any depth without
// passing an error value back.
void check(bool condition, const char* what) {
    if (!condition) throw Invalid(what);
}

// An empty shape passes too, so both callers test the rank first.
bool allPositive(const std::vector<int>& shape) {
    return std::all_of(shape.begin(), shape.end(), [](int dim) { return dim > 0; });
}

// A rank-4 tensor with a batch of one and no empty dimension: every kernel divides or loops by
// its height, width and channels.
Shape4 image(const Tensor& t) {
    // The rank is tested first because the later terms index into the shape.
    check(t.shape.size() == 4 && t.shape[0] == 1 && allPositive(t.shape),
          "An operator needs a single image tensor.");
    // The batch is dropped: [1, 64, 48, 16] becomes height 64, width 48, 16 channels.
    return {t.shape[1], t.shape[2], t.shape[3]};
}

// Filter weights: rank 4, no empty dimension.
const std::vector<int>& weightShape(const Tensor& t) {
    // The result refers into the model's tensor, so it holds only as long as the model does.
    check(t.shape.size() == 4 && allPositive(t.shape), "Weights must have rank 4.");
    return t.shape;
}

// These are the kinds whose step in `build` applies `options.activation` to what it writes and
// which may therefore take over a following activation.
bool isFusable(OpKind kind) {
    return kind == OpKind::conv2d || kind == OpKind::depthwiseConv2d || kind == OpKind::add ||
           kind == OpKind::transposeConvBias;
}

// Folds an activation operator into the operator that feeds it, when nothing else reads the
// intermediate tensor.
std::vector<Operation> fuseActivations(std::vector<Operation> ops, const std::vector<int>& outputs,
                                       std::size_t tensorCount) {
    // Counts uses, not distinct operators: one that reads the same tensor twice counts as two
    // readers and so prevents fusing.
    std::vector<int> readers(tensorCount, 0);
    for (const auto& op : ops)
        for (int t : op.inputs)
            if (t >= 0) ++readers[t];
    // Being a model output counts as a reader. A tensor that is both an output and the input of an
    // activation has two, so its values before the activation are kept.
    for (int t : outputs) ++readers[t];
    std::vector<bool> dropped(ops.size(), false);
    for (std::size_t i = 0; i + 1 < ops.size(); ++i) {
        Operation& producer = ops[i];
        // An operator holds a single activation, so one that already has one is left alone. This
        // also stops a second fusion: in conv, relu, hardSwish only the relu is folded in.
        if (!isFusable(producer.kind) || producer.options.activation != Activation::none ||
            producer.outputs.size() != 1) {
            continue;
        }
        const int tensor = producer.outputs[0];
        if (readers[tensor] != 1) continue;
        // Looks for the tensor's one reader, which need not be the very next operator. The search
        // stops there whether or not it is an activation.
        for (std::size_t j = i + 1; j < ops.size(); ++j) {
            const Operation& next = ops[j];
            if (std::find(next.inputs.begin(), next.inputs.end(), tensor) == next.inputs.end()) {
                continue;
            }
            if ((next.kind == OpKind::relu || next.kind == OpKind::hardSwish) &&
                next.outputs.size() == 1) {
                producer.options.activation =
                    next.kind == OpKind::relu ? Activation::relu : Activation::hardSwish;
                // The producer now writes the activation's result directly. The tensor in between
                // is no longer used by any step.
                producer.outputs[0] = next.outputs[0];
                dropped[j] = true;
            }
            break;
        }
    }
    // Dropped operators are only marked until here, so that the indices `i` and `j` stay valid
    // during the search.
    std::vector<Operation> result;
    for (std::size_t i = 0; i < ops.size(); ++i)
        if (!dropped[i]) result.push_back(std::move(ops[i]));
    return result;
}

}  // namespace

// The first interpreter cannot simply be given new buffers, because its kernels already hold
// pointers into its own storage; it serves for the lifetimes and is then discarded. The step
// numbers in those lifetimes hold for the second build only because the placement has no influence
// on which steps are made or merged. Keep it so when changing `build`.
tl::expected<TfliteInterpreter, ModelError> TfliteInterpreter::create(const TfliteModel& model) {
    std::vector<Lifetime> lifetimes;
    auto first = build(model, {}, &lifetimes);
    if (!first) return first;
    return build(model, planBuffers(model, lifetimes), nullptr);
}

// Assigns tensors to shared buffers greedily, in the order in which they come into use. A tensor
// that no step uses keeps -1 and gets no shared buffer.
TfliteInterpreter::Placement TfliteInterpreter::planBuffers(
    const TfliteModel& model, const std::vector<Lifetime>& lifetimes) {
    Placement placement;
    placement.bufferOf.assign(lifetimes.size(), -1);
    std::vector<int> order;
    for (std::size_t t = 0; t < lifetimes.size(); ++t)
        if (lifetimes[t].firstStep <= lifetimes[t].lastStep) order.push_back(static_cast<int>(t));
    // Going by first step means that a buffer whose last use lies before the current tensor is
    // free for good. Ties keep the order of the tensor indices, so a model gets the same plan each
    // time.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return lifetimes[a].firstStep < lifetimes[b].firstStep; });
    std::vector<int> busyUntil;  // per buffer: the last step that uses what it holds
    for (int t : order) {
        const std::size_t size = model.tensors[t].elementCount();
        // The smallest free buffer that holds the tensor, else the largest free one, grown.
        int best = -1;
        for (int b = 0; b < static_cast<int>(busyUntil.size()); ++b) {
            // A buffer last used in the very step where this tensor starts still counts as busy:
            // that step may read the old tensor while it writes the new one, in several bands at
            // once.
            if (busyUntil[b] >= lifetimes[t].firstStep) continue;
            const std::size_t have = placement.sizes[b],
                              bestHave = best < 0 ? 0 : placement.sizes[best];
            // With free buffers of 100 and 300 floats, a tensor of 80 takes the first, one of 200
            // the second, and one of 400 also the second, which then grows to 400. Growing the
            // largest adds the least memory.
            const bool fits = have >= size, bestFits = best >= 0 && bestHave >= size;
            if (best < 0 || (fits && (!bestFits || have < bestHave)) ||
                (!fits && !bestFits && have > bestHave)) {
                best = b;
            }
        }
        // No buffer is free, so a new one is opened; its size and end are filled in just below.
        if (best < 0) {
            best = static_cast<int>(busyUntil.size());
            busyUntil.push_back(0);
            placement.sizes.push_back(0);
        }
        // Sizes may still grow here because nothing is allocated until the second build.
        placement.sizes[best] = std::max(placement.sizes[best], size);
        busyUntil[best] = lifetimes[t].lastStep;
        placement.bufferOf[t] = best;
    }
    return placement;
}

// Builds the interpreter for one placement. An empty placement gives each tensor without constant
// floats storage of its own. `lifetimes`, when not null, is filled with the first and last step
// that use each tensor.
tl::expected<TfliteInterpreter, ModelError> TfliteInterpreter::build(
    const TfliteModel& model, const Placement& placement, std::vector<Lifetime>* lifetimes) {
    try {
        TfliteInterpreter result;
        const auto& tensors = model.tensors;
        const std::size_t count = tensors.size();
        check(model.inputs.size() == 1 && model.outputs.size() == 1,
              "The model needs one input and one output.");
        result.storage_.resize(count);
        result.tensorData_.assign(count, nullptr);
        // `constant` marks tensors whose float values are known now, `ready` those that hold a
        // value by the operator being looked at. Integer constants, such as axes or a size, get
        // neither mark, so the operators that need them read `constantInts` from the model
        // instead.
        std::vector<bool> constant(count, false), ready(count, false);
        std::size_t working = 0;
        // Counts the tensors as if none shared memory, which is what the first pass allocates, and
        // does so before allocating any of it.
        for (const auto& t : tensors) working += t.isConstant() ? 0 : t.elementCount();
        check(working <= kMaxWorkingElements, "The model needs too much memory.");
        // The buffers are all made before any pointer into them is taken. From then on a float
        // array must not be resized, since the kernels keep its address.
        for (std::size_t size : placement.sizes) result.buffers_.emplace_back(size, 0.0f);
        for (std::size_t i = 0; i < count; ++i) {
            if (!tensors[i].constantFloats.empty()) {
                result.storage_[i] = tensors[i].constantFloats;
                constant[i] = ready[i] = true;
            } else if (i < placement.bufferOf.size() && placement.bufferOf[i] >= 0) {
                result.tensorData_[i] = result.buffers_[placement.bufferOf[i]].data();
                // Skips the assignment below, which would replace the buffer's address with that
                // of the tensor's empty storage.
                continue;
            } else if (tensors[i].constantInts.empty()) {
                // Reached by tensors without a place in the plan: all the non-constant ones in the
                // first pass, and in the second the model's input and output and those no step
                // uses.
                result.storage_[i].assign(tensors[i].elementCount(), 0.0f);
            }
            result.tensorData_[i] = result.storage_[i].data();
        }
        result.inputTensor_ = model.inputs[0];
        result.outputTensor_ = model.outputs[0];
        check(tensors[result.inputTensor_].type == TensorType::float32 &&
                  !constant[result.inputTensor_],
              "The model input must be a float image.");
        result.inputShape_ = image(tensors[result.inputTensor_]);
        result.outputShape_ = image(tensors[result.outputTensor_]);
        // The input is the only tensor without constant values that is ready before the first
        // operator; the others become ready as their operators are visited.
        ready[result.inputTensor_] = true;
        if (lifetimes) lifetimes->assign(count, Lifetime{});
        // A tensor that a step reads or writes is in use for the whole step, whichever of its
        // operators touches it: the step's bands and threads run its operators interleaved.
        auto use = [&](int t) {
            // The model's input and output are kept out of the plan, so they have memory of their
            // own and no step overwrites them on behalf of another tensor.
            if (!lifetimes || t < 0 || constant[t] || t == result.inputTensor_ ||
                t == result.outputTensor_) {
                return;
            }
            // `use` is called after an operator has added its steps, so this is its last step, or
            // the earlier step it was merged into. If the operator added two, the input's range
            // still covers the first, as it reaches from the step that wrote the input to this
            // one.
            const int step = static_cast<int>(result.steps_.size()) - 1;
            Lifetime& life = (*lifetimes)[t];
            life.firstStep = std::min(life.firstStep, step);
            life.lastStep = std::max(life.lastStep, step);
        };

        auto data = [&](int t) { return result.tensorData_[t]; };
        // A spatial mean: the rows' sums in the bands of the step that writes them, then their
        // total on one thread.
        auto addMean = [&](int in, Shape4 inShape, int out, Activation act) {
            const float* src = data(in);
            float* dst = data(out);
            // Holds one sum per row and channel, so each thread writes only the places of its own
            // rows. It belongs to `storage_` because the steps use it on every run.
            result.storage_.emplace_back(
                static_cast<std::size_t>(inShape.height) * inShape.channels, 0.0f);
            float* sums = result.storage_.back().data();
            // The output is -1 because the sums are no tensor of the model. If this joins the step
            // that writes `in`, that step keeps `in` as its output.
            result.addElementwise(inShape.height, {in}, -1,
                                  [=](Rows band) { rowSums(src, inShape, sums, band); });
            // A step of its own, since the total needs the sums of all rows and a step starts only
            // when the one before is complete.
            result.addStep(1, out, [=](Rows) { meanOfRows(sums, inShape, dst, act); });
        };
        // Returns the index of input `i`, and insists that an earlier operator, a constant or the
        // model's input has filled it. Operators must therefore be listed in the order they run.
        auto input = [&](const Operation& op, std::size_t i) -> int {
            check(i < op.inputs.size() && op.inputs[i] >= 0, "An operator lacks an input.");
            check(ready[op.inputs[i]], "An operator reads a tensor before it is computed.");
            return op.inputs[i];
        };
        // Weights are captured or rearranged while building, so their values have to be known by
        // now.
        auto constantInput = [&](const Operation& op, std::size_t i) -> int {
            int t = input(op, i);
            check(constant[t], "An operator needs constant weights.");
            return t;
        };
        // Marks the tensor as computed, so call it after `input`: in the other order an operator
        // could pass as reading its own result.
        auto output = [&](const Operation& op) -> int {
            // `isConstant` is asked as well because `constant` does not mark integer constants.
            check(op.outputs.size() == 1 && !constant[op.outputs[0]] &&
                      !tensors[op.outputs[0]].isConstant(),
                  "An operator has an invalid output.");
            ready[op.outputs[0]] = true;
            return op.outputs[0];
        };
        // A bias may be left out, by a shorter input list or an index of -1; the kernel then gets
        // a null pointer.
        auto optionalBias = [&](const Operation& op, std::size_t i, int channels) -> const float* {
            if (i >= op.inputs.size() || op.inputs[i] < 0) return nullptr;
            int t = constantInput(op, i);
            check(tensors[t].elementCount() == static_cast<std::size_t>(channels),
                  "A bias does not match its output channels.");
            return data(t);
        };

        // Dequantised constants are folded first: the kernels only ever see float weights.
        std::vector<Operation> ops;
        // Dequantising gets a pass of its own, so that weights are ready wherever the operator
        // stands in the list, and fusing sees only operators that will run.
        for (const auto& op : model.operations) {
            if (op.kind != OpKind::dequantize) {
                ops.push_back(op);
                continue;
            }
            int from = input(op, 0);
            check(constant[from], "Only constant weights can be dequantised.");
            int to = op.outputs.size() == 1 ? op.outputs[0] : -1;
            check(to >= 0 && tensors[to].elementCount() == tensors[from].elementCount(),
                  "A dequantised tensor does not match its source.");
            // The copy may move the target's storage, so its data pointer is taken again
            // afterwards.
            result.storage_[to] = result.storage_[from];
            result.tensorData_[to] = result.storage_[to].data();
            constant[to] = ready[to] = true;
        }
        ops = fuseActivations(std::move(ops), model.outputs, count);

        for (const auto& op : ops) {
            const OpOptions& o = op.options;
            switch (op.kind) {
                case OpKind::conv2d:
                case OpKind::depthwiseConv2d: {
                    const bool depthwise = op.kind == OpKind::depthwiseConv2d;
                    int in = input(op, 0), w = constantInput(op, 1);
                    Shape4 inShape = image(tensors[in]);
                    const auto& ws = weightShape(tensors[w]);
                    int out = output(op);
                    Shape4 outShape = image(tensors[out]);
                    // Ordinary weights are laid out as output channels, height, width, input
                    // channels. Depthwise ones have a first dimension of 1 and the output channels
                    // last.
                    const int oc = depthwise ? ws[3] : ws[0];
                    check(outShape.channels == oc, "Convolution output channels do not match.");
                    if (depthwise) {
                        // The output channels must be a whole multiple of the input's: 8 input
                        // channels allow 16 outputs, two for each, but not 12.
                        check(ws[0] == 1 && oc % inShape.channels == 0,
                              "Depthwise weights do not match the input.");
                    } else {
                        check(ws[3] == inShape.channels,
                              "Convolution weights do not match the input.");
                    }
                    auto gy = windowGeometry(o.padding, inShape.height, ws[1], o.strideHeight,
                                             o.dilationHeight);
                    auto gx = windowGeometry(o.padding, inShape.width, ws[2], o.strideWidth,
                                             o.dilationWidth);
                    // The kernel's memory was sized from the shape the model declares, so that
                    // shape has to agree with the one the window, stride and padding produce.
                    check(gy.output == outShape.height && gx.output == outShape.width,
                          "Convolution output size does not match.");
                    Window window{ws[1],
                                  ws[2],
                                  o.strideHeight,
                                  o.strideWidth,
                                  o.dilationHeight,
                                  o.dilationWidth,
                                  gy.padBefore,
                                  gx.padBefore};
                    const float* bias = optionalBias(op, 2, oc);
                    float* src = data(in);
                    float* dst = data(out);
                    Activation act = o.activation;
                    // An output of 128×128×16 with a 3×3 filter over 8 channels adds 262,144 × 9 ×
                    // 8 = 18,874,368. A depthwise filter reads one input channel per output, hence
                    // the factor 1.
                    result.multiplyAdds_ += static_cast<double>(outShape.size()) * ws[1] * ws[2] *
                                            (depthwise ? 1 : inShape.channels);
                    if (depthwise) {
                        const float* weights = data(w);
                        result.addStep(outShape.height, out, [=](Rows rows) {
                            depthwiseConv2d(src, inShape, weights, bias, window, dst, outShape, act,
                                            rows);
                        });
                    } else {
                        // Shared ownership keeps the rearranged weights alive as long as the
                        // kernel, and copying the kernel, as `std::function` may, does not copy
                        // the weights.
                        auto weights = std::make_shared<std::vector<float>>(
                            transposeConvWeights(data(w), ws[0], ws[1], ws[2], ws[3]));
                        auto kernel = [=](Rows rows) {
                            conv2d(src, inShape, weights->data(), bias, window, dst, outShape, act,
                                   rows);
                        };
                        // A 1×1 convolution reads only the rows it writes, so it can go on in
                        // the bands of the step that wrote them, with no wait for the other
                        // threads in between.
                        const bool pointwise =
                            ws[1] == 1 && ws[2] == 1 && o.strideHeight == 1 && o.strideWidth == 1 &&
                            inShape.height == outShape.height && inShape.width == outShape.width;
                        if (pointwise) {
                            result.addElementwise(outShape.height, {in}, out, kernel);
                        } else {
                            // A larger window, or a stride, reads rows other than those it writes,
                            // perhaps ones another thread is still computing, so it has to wait
                            // for the step before to end.
                            result.addStep(outShape.height, out, kernel);
                        }
                    }
                    break;
                }
                case OpKind::transposeConvBias: {
                    int in = input(op, 0), w = constantInput(op, 1);
                    Shape4 inShape = image(tensors[in]);
                    const auto& ws = weightShape(tensors[w]);
                    check(ws[3] == inShape.channels,
                          "Transposed convolution weights do not match the input.");
                    int out = output(op);
                    Shape4 outShape = image(tensors[out]);
                    check(outShape.channels == ws[0],
                          "Transposed convolution channels do not match.");
                    // For 16 rows, stride 2 and filter 3, `same` padding expects 32 rows and the
                    // other kind (16 - 1) × 2 + 3 = 33.
                    auto expected = [&](int size, int filter, int stride) {
                        return o.padding == Padding::same ? size * stride
                                                          : (size - 1) * stride + filter;
                    };
                    check(outShape.height == expected(inShape.height, ws[1], o.strideHeight) &&
                              outShape.width == expected(inShape.width, ws[2], o.strideWidth),
                          "Transposed convolution output size does not match.");
                    // Half of what the full result has beyond the declared output is cut off in
                    // front: 16 rows, stride 2 and filter 4 give 34 for an output of 32, so the
                    // padding is 1. With filter 3 the excess is 1 and rounds down to 0.
                    auto pad = [](int in, int out, int filter, int stride) {
                        return std::max((in - 1) * stride + filter - out, 0) / 2;
                    };
                    Window window{ws[1],
                                  ws[2],
                                  o.strideHeight,
                                  o.strideWidth,
                                  1,
                                  1,
                                  pad(inShape.height, outShape.height, ws[1], o.strideHeight),
                                  pad(inShape.width, outShape.width, ws[2], o.strideWidth)};
                    const float* bias = optionalBias(op, 2, ws[0]);
                    const float* weights = data(w);
                    float* src = data(in);
                    float* dst = data(out);
                    Activation act = o.activation;
                    // Here each input pixel is spread over a filter's area, and there are fewer of
                    // them than output pixels by the product of the strides, hence the division.
                    result.multiplyAdds_ += static_cast<double>(outShape.size()) * ws[1] * ws[2] *
                                            inShape.channels /
                                            (static_cast<double>(o.strideHeight) * o.strideWidth);
                    result.addStep(outShape.height, out, [=](Rows rows) {
                        transposeConv2d(src, inShape, weights, bias, window, dst, outShape, rows);
                        const std::size_t rowSize =
                            static_cast<std::size_t>(outShape.width) * outShape.channels;
                        // Only the rows just written are activated; the others may belong to
                        // threads that are still adding to them.
                        activate(dst + rows.begin * rowSize, (rows.end - rows.begin) * rowSize,
                                 act);
                    });
                    break;
                }
                case OpKind::averagePool2d: {
                    int in = input(op, 0), out = output(op);
                    Shape4 inShape = image(tensors[in]), outShape = image(tensors[out]);
                    auto gy = windowGeometry(o.padding, inShape.height, o.filterHeight,
                                             o.strideHeight, 1);
                    auto gx =
                        windowGeometry(o.padding, inShape.width, o.filterWidth, o.strideWidth, 1);
                    check(gy.output == outShape.height && gx.output == outShape.width &&
                              outShape.channels == inShape.channels,
                          "Pooling output size does not match.");
                    Window window{
                        o.filterHeight, o.filterWidth, o.strideHeight, o.strideWidth, 1, 1,
                        gy.padBefore,   gx.padBefore};
                    // One window over the whole picture is a mean that threads can share.
                    if (outShape.height == 1 && outShape.width == 1 &&
                        o.filterHeight - gy.padBefore >= inShape.height &&
                        o.filterWidth - gx.padBefore >= inShape.width) {
                        // The window begins `padBefore` rows above the picture, so it reaches down
                        // to `filterHeight - padBefore`. A filter of 9 rows with a padding of 1
                        // reaches row 8 and covers a picture of 7.
                        addMean(in, inShape, out, o.activation);
                        break;
                    }
                    float* src = data(in);
                    float* dst = data(out);
                    Activation act = o.activation;
                    // Other pooling is a single step of one row, so it runs whole on the calling
                    // thread and the kernel ignores its range.
                    result.addStep(1, out, [=](Rows) {
                        averagePool2d(src, inShape, window, dst, outShape, act);
                    });
                    break;
                }
                case OpKind::mean: {
                    int in = input(op, 0);
                    int axes = op.inputs.size() > 1 ? op.inputs[1] : -1;
                    check(axes >= 0, "A mean lacks its axes.");
                    // Copied because it is sorted, so that the axes may be given in either order.
                    // A tensor without constant integers yields an empty list and is refused by
                    // the next check.
                    auto a = tensors[axes].constantInts;
                    std::sort(a.begin(), a.end());
                    check(a == std::vector<std::int32_t>{1, 2},
                          "Only a spatial mean is supported.");
                    int out = output(op);
                    Shape4 inShape = image(tensors[in]);
                    // Only the number of elements is compared, so the output may have kept the two
                    // averaged dimensions as ones or lost them.
                    check(tensors[out].elementCount() == static_cast<std::size_t>(inShape.channels),
                          "Mean output size does not match.");
                    addMean(in, inShape, out, Activation::none);
                    break;
                }
                case OpKind::resizeBilinear: {
                    int in = input(op, 0);
                    int size = op.inputs.size() > 1 ? op.inputs[1] : -1;
                    check(size >= 0 && tensors[size].constantInts.size() == 2,
                          "A resize lacks its size.");
                    int out = output(op);
                    Shape4 inShape = image(tensors[in]), outShape = image(tensors[out]);
                    // The size is given as height, then width, and has to repeat what the output
                    // tensor declares.
                    check(tensors[size].constantInts[0] == outShape.height &&
                              tensors[size].constantInts[1] == outShape.width &&
                              outShape.channels == inShape.channels && inShape.height > 0 &&
                              inShape.width > 0,
                          "Resize output size does not match.");
                    float* src = data(in);
                    float* dst = data(out);
                    bool align = o.alignCorners, half = o.halfPixelCenters;
                    result.addStep(outShape.height, out, [=](Rows rows) {
                        resizeBilinear(src, inShape, dst, outShape, align, half, rows);
                    });
                    break;
                }
                case OpKind::add:
                case OpKind::mul: {
                    int a = input(op, 0), b = input(op, 1);
                    // Puts the larger operand first, so that only `b` can need broadcasting. Both
                    // operations give the same result with their operands swapped.
                    if (tensors[a].elementCount() < tensors[b].elementCount()) std::swap(a, b);
                    int out = output(op);
                    Shape4 aShape = image(tensors[a]);
                    check(tensors[out].shape == tensors[a].shape, "Output shape does not match.");
                    // A rank-0 operand (shape []) is a scalar, with one element.
                    const auto& bDims = tensors[b].shape;
                    const std::size_t bCount = tensors[b].elementCount();
                    const int channels = aShape.channels;
                    // `b` may match `a` in full, hold one value per channel, or hold a single
                    // value. For the second case the last dimension must be the channels: with 16
                    // channels, [1, 16] is accepted and [16, 1] is not.
                    check(bCount == aShape.size() ||
                              (bCount == static_cast<std::size_t>(channels) && !bDims.empty() &&
                               bDims.back() == channels) ||
                              bCount == 1,
                          "The operands cannot be broadcast.");
                    Shape4 bShape{1, 1, static_cast<int>(bCount)};
                    // With one channel a single value already is a row of channels and needs no
                    // spreading.
                    if (bCount == 1 && channels > 1) {
                        // A scalar is spread over a row of channels once, up front.
                        result.storage_.emplace_back(channels, 0.0f);
                        bShape.channels = channels;
                    }
                    float* x = data(a);
                    const float* y = data(b);
                    float* spread =
                        bCount == 1 && channels > 1 ? result.storage_.back().data() : nullptr;
                    float* dst = data(out);
                    Binary kind = op.kind == OpKind::add ? Binary::add : Binary::mul;
                    Activation act = o.activation;
                    if (spread) {
                        // The fill is a step and not done while building, because an earlier step
                        // may compute the scalar anew in each run. With -1 as its output, the
                        // operator below cannot merge into it, so the row is complete before any
                        // band reads it.
                        result.addStep(
                            1, -1, [=](Rows) { std::fill(spread, spread + bShape.channels, *y); });
                    }
                    const float* operand = spread ? spread : y;
                    // `b` counts as a row input only when it has as many elements as `a`. A
                    // broadcast operand is needed whole by each band, so a step that writes it
                    // must not be merged with this one; `a` is named twice instead.
                    result.addElementwise(
                        aShape.height, {a, bCount == aShape.size() ? b : a}, out, [=](Rows rows) {
                            binary(kind, x, aShape, operand, bShape, dst, act, rows);
                        });
                    break;
                }
                case OpKind::logistic:
                case OpKind::relu:
                case OpKind::hardSwish: {
                    int in = input(op, 0), out = output(op);
                    const std::size_t n = tensors[in].elementCount();
                    check(tensors[out].elementCount() == n, "Output size does not match.");
                    float* src = data(in);
                    float* dst = data(out);
                    OpKind kind = op.kind;
                    const int rows = rowsOf(tensors[in]);
                    // Divides evenly: the row count is either 1 or one of the dimensions
                    // multiplied into `n`.
                    const std::size_t rowSize = n / static_cast<std::size_t>(rows);
                    result.addElementwise(rows, {in}, out, [=](Rows band) {
                        const std::size_t first = band.begin * rowSize;
                        const std::size_t count = (band.end - band.begin) * rowSize;
                        if (kind == OpKind::logistic) {
                            logistic(src + first, dst + first, count);
                            return;
                        }
                        // Activations work in place, so the input is copied first and stays intact
                        // for its other readers. The two ranges do not overlap, since tensors used
                        // in the same step never share a buffer.
                        std::copy(src + first, src + first + count, dst + first);
                        activate(dst + first, count,
                                 kind == OpKind::relu ? Activation::relu : Activation::hardSwish);
                    });
                    break;
                }
                case OpKind::dequantize:
                    break;  // folded above
            }
            // Comes after the switch, when the operator's steps exist and the last one in the list
            // is the one it belongs to.
            for (int t : op.inputs) use(t);
            for (int t : op.outputs) use(t);
        }
        check(ready[result.outputTensor_], "The model output is never computed.");
        // Bands are set only now, because merging can change a step's output until the last
        // operator is added. A step without an output tensor keeps its default band.
        for (Step& step : result.steps_) {
            if (step.output < 0) continue;
            const std::size_t rowFloats =
                tensors[step.output].elementCount() / static_cast<std::size_t>(step.rows);
            // Rows of 256 × 16 = 4096 floats give bands of 65536 / 4096 = 16 rows. The lower bound
            // of 1 matters for rows longer than a band, as `runBands` would never advance with 0.
            step.band = static_cast<int>(std::clamp<std::size_t>(
                kBandFloats / std::max<std::size_t>(rowFloats, 1), 1, step.rows));
        }
        return result;
    } catch (const ModelFormatError&) {
        // A failed check ends here as `unsupported`; the partly built interpreter has been
        // destroyed on the way.
        return tl::unexpected(ModelError::unsupported);
    } catch (const std::bad_alloc&) {
        return tl::unexpected(ModelError::malformed);
    }
}

void TfliteInterpreter::addStep(int rows, int output, std::function<void(Rows)> kernel) {
    steps_.push_back({rows, output, std::move(kernel)});
}

// Adds a kernel that, for each row it writes, reads only the same row of the tensors in
// `rowInputs`. If the last step writes one of them over the same number of rows, the kernel joins
// that step instead of starting a new one.
void TfliteInterpreter::addElementwise(int rows, std::initializer_list<int> rowInputs, int output,
                                       std::function<void(Rows)> kernel) {
    if (!steps_.empty()) {
        Step& previous = steps_.back();
        // Only the last step is considered, because anything older is separated from this kernel
        // by a step that must finish first. The row counts must agree, as both kernels are given
        // the same band.
        if (previous.rows == rows &&
            std::find(rowInputs.begin(), rowInputs.end(), previous.output) != rowInputs.end()) {
            // Each band goes on with the rows it has just written, while they are in its cache.
            previous.kernel = [first = std::move(previous.kernel),
                               then = std::move(kernel)](Rows band) {
                // Other bands of `first` may not have run yet when `then` starts, which is why
                // `then` may read only rows of its own band.
                first(band);
                then(band);
            };
            // The step now counts as the writer of the new tensor, so a following operator that
            // reads it can join too, and the band is sized by it.
            if (output >= 0) previous.output = output;
            return;
        }
    }
    addStep(rows, output, std::move(kernel));
}

// Cuts a thread's range into bands, the last one shorter if need be: rows 10 to 37 with a band of
// 16 run as 10 to 26 and 26 to 37.
void TfliteInterpreter::runBands(const Step& step, Rows rows) {
    for (int begin = rows.begin; begin < rows.end; begin += step.band)
        step.kernel(Rows{begin, std::min(begin + step.band, rows.end)});
}

// Every step over more than one row runs on the threads, however little it does: each thread
// takes the same share of the rows in every step, so what it reads is what it has just written,
// in its own cache; a small step on one thread would instead fetch every row from the others'.
void TfliteInterpreter::run() {
    for (const Step& step : steps_) {
        // With a single row there is nothing to share out, so the pool is not involved.
        if (step.rows < 2) {
            runBands(step, Rows{0, step.rows});
            continue;
        }
        // Returns only when all rows are done, so the next step may read any row of this one's
        // result, and the lambda's references to `step` stay valid while threads use them.
        KernelThreads::shared().forRanges(step.rows, [&](int begin, int end) {
            runBands(step, Rows{begin, end});
        });
    }
}

}  // namespace qm::tflite
