/*
 * Turns a TensorFlow Lite flatbuffer into a `TfliteModel` whose indices, sizes and options have
 * been range-checked. `load` reads the file and hands its bytes to `parse`, which reads the
 * operator codes, then the tensors, then the operators, because an operator refers to both of the
 * others by index. The helpers report trouble by throwing `ModelFormatError` or its subclass
 * `Unsupported`, and `parse` turns these into a `ModelError`. Constant values are copied out of
 * the file bytes along the way, half floats being widened to float.
 */
#include "render/tflite/TfliteModel.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

#include "render/tflite/FlatBufferReader.h"

namespace qm::tflite {

namespace {

// Field indices of the TensorFlow Lite schema.
namespace model {
constexpr int operatorCodes = 1, subgraphs = 2, buffers = 4;
}
namespace opcode {
constexpr int deprecatedBuiltinCode = 0, customCode = 1, builtinCode = 3;
}
namespace subgraph {
constexpr int tensors = 0, inputs = 1, outputs = 2, operators = 3;
}
namespace tensor {
constexpr int shape = 0, type = 1, buffer = 2, name = 3;
}
namespace op {
constexpr int opcodeIndex = 0, inputs = 1, outputs = 2, optionsType = 3, options = 4,
              customOptions = 5;
}
namespace buffer {
constexpr int data = 0, offset = 1, size = 2;
}

// Builtin operator codes and their option tables' union tags.
constexpr int kAdd = 0, kAveragePool2d = 1, kConv2d = 3, kDepthwiseConv2d = 4, kDequantize = 6,
              kLogistic = 14, kMul = 18, kRelu = 19, kResizeBilinear = 23, kCustom = 32, kMean = 40,
              kHardSwish = 117;
// `options` compares these with the tag stored in the operator, since a field number means
// something else in each table.
constexpr std::uint8_t kConv2dOptions = 1, kDepthwiseOptions = 2, kPool2dOptions = 5,
                       kAddOptions = 11, kResizeBilinearOptions = 15, kMulOptions = 21,
                       kReducerOptions = 27;

// Per tensor: 67,108,864 elements, which is 256 MiB as floats.
constexpr std::size_t kMaxElements = std::size_t{1} << 26;
// The segmentation models are a quarter of a megabyte; anything this large is not one of ours.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{64} << 20;

// Splits the half into 1 sign, 5 exponent and 10 mantissa bits and rebuilds the value with
// `ldexp`, which is exact because every half fits in a float. For example 0xC100 has sign 1,
// exponent 16 and mantissa 256, giving -(1280 * 2^-9) = -2.5.
float halfToFloat(std::uint16_t h) {
    const int sign = (h >> 15) & 1;
    const int exponent = (h >> 10) & 0x1f;
    const int mantissa = h & 0x3ff;
    float value;
    if (exponent == 0) {
        // Zero and the subnormals have no implicit leading one; the smallest, 0x0001, is 2^-24.
        value = std::ldexp(static_cast<float>(mantissa), -24);
    } else if (exponent == 31) {
        value = mantissa ? NAN : INFINITY;
    } else {
        // 1024 restores the implicit leading one, and 25 is the exponent bias of 15 plus the 10
        // mantissa bits.
        value = std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
    }
    return sign ? -value : value;
}

Activation activationFromCode(std::int8_t code) {
    switch (code) {
        case 0:
            return Activation::none;
        case 1:
            return Activation::relu;
        case 2:
            return Activation::reluN1To1;
        case 3:
            return Activation::relu6;
        default:
            throw ModelFormatError("The model uses an unsupported activation.");
    }
}

Padding paddingFromCode(std::int8_t code) {
    if (code == 0) return Padding::same;
    if (code == 1) return Padding::valid;
    throw ModelFormatError("The model uses an unsupported padding.");
}

// Marks a model that may be well formed but needs something this reader lacks. It derives from
// `ModelFormatError`, so a handler for the base class placed first would swallow it.
struct Unsupported : ModelFormatError {
    using ModelFormatError::ModelFormatError;
};

// Copies a list of tensor indices, checking each against the tensor count. With `allowOmitted`, -1
// marks an optional input that is left out; it stays in the result so that the later inputs keep
// their positions, and users of an operator's inputs must test for it before indexing.
std::vector<int> readIndices(const FlatVector<std::int32_t>& values, std::size_t tensorCount,
                             bool allowOmitted) {
    std::vector<int> result;
    result.reserve(values.size());
    for (std::uint32_t i = 0; i < values.size(); ++i) {
        int index = values[i];
        bool omitted = allowOmitted && index == -1;
        if (!omitted && (index < 0 || static_cast<std::size_t>(index) >= tensorCount)) {
            throw ModelFormatError("A model tensor index is out of range.");
        }
        result.push_back(index);
    }
    return result;
}

// Finds a buffer's bytes either inside its table or, failing that, at an offset counted from the
// start of the file. The span points into the reader's bytes and must not outlive them. An empty
// result means that the buffer holds no constant.
std::span<const std::uint8_t> bufferBytes(const FlatBufferReader& reader, const FlatTable& buf) {
    auto data = buf.vector<std::uint8_t>(buffer::data);
    if (!data.empty()) return data.bytes();
    auto offset = buf.scalar<std::uint64_t>(buffer::offset, 0);
    auto size = buf.scalar<std::uint64_t>(buffer::size, 0);
    // Offsets 0 and 1 are treated as "no external data", as is a zero size.
    if (offset <= 1 || size == 0) return {};
    // `subspan` does no range check of its own, so the range has to be checked before it is taken.
    reader.require(offset, size);
    return reader.bytes().subspan(offset, size);
}

// Reads one tensor's shape, type and name, and its values if its buffer has any. Both constant
// vectors stay empty for a tensor without data, such as one that is computed at run time. Throws
// on a shape, index or data size that does not fit.
Tensor readTensor(const FlatBufferReader& reader, const FlatTable& t,
                  const FlatTableVector& buffers) {
    Tensor result;
    auto shape = t.vector<std::int32_t>(tensor::shape);
    std::size_t count = 1;
    for (std::uint32_t i = 0; i < shape.size(); ++i) {
        int dim = shape[i];
        if (dim < 0 || shape.size() > 6) throw Unsupported("The model has a dynamic tensor shape.");
        result.shape.push_back(dim);
        // A zero dimension counts as 1 here; otherwise it would hold the product at zero and let
        // any later dimension pass. The product cannot wrap in 64 bits: it is at most 2^26 before
        // a factor below 2^31.
        count *= static_cast<std::size_t>(std::max(dim, 1));
        if (count > kMaxElements) throw ModelFormatError("A model tensor is too large.");
    }
    switch (t.scalar<std::int8_t>(tensor::type, 0)) {
        case 0:
            result.type = TensorType::float32;
            break;
        case 1:
            result.type = TensorType::float16;
            break;
        case 2:
            result.type = TensorType::int32;
            break;
        default:
            // Accepted for now: a type this reader cannot convert matters only if the tensor
            // carries data, which the second switch rejects.
            result.type = TensorType::other;
            break;
    }
    result.name = t.string(tensor::name);
    auto bufferIndex = t.scalar<std::uint32_t>(tensor::buffer, 0);
    if (bufferIndex >= buffers.size())
        throw ModelFormatError("A model buffer index is out of range.");
    auto bytes = bufferBytes(reader, buffers[bufferIndex]);
    if (bytes.empty()) return result;

    const std::size_t elements = result.elementCount();
    // The match must be exact, because the copies below take their length either from the bytes or
    // from the element count. A [2, 3] float tensor needs 24 bytes.
    auto expectSize = [&](std::size_t elementSize) {
        if (bytes.size() != elements * elementSize) {
            throw ModelFormatError("A model tensor's data does not match its shape.");
        }
    };
    switch (result.type) {
        case TensorType::float32:
            expectSize(4);
            result.constantFloats.resize(elements);
            std::memcpy(result.constantFloats.data(), bytes.data(), bytes.size());
            break;
        case TensorType::float16:
            expectSize(2);
            // The values are widened into `constantFloats`, while `type` keeps saying float16.
            result.constantFloats.resize(elements);
            for (std::size_t i = 0; i < elements; ++i) {
                std::uint16_t h;
                // Copied bytewise because the data need not be aligned for a 16-bit read.
                std::memcpy(&h, bytes.data() + 2 * i, 2);
                result.constantFloats[i] = halfToFloat(h);
            }
            break;
        case TensorType::int32:
            expectSize(4);
            result.constantInts.resize(elements);
            std::memcpy(result.constantInts.data(), bytes.data(), bytes.size());
            break;
        case TensorType::other:
            throw Unsupported("The model uses an unsupported tensor type.");
    }
    return result;
}

// The options table of an operator, when it is there and of the expected kind.
std::optional<FlatTable> options(const FlatTable& o, std::uint8_t expectedType) {
    // The caller then leaves the defaults of `OpOptions` in place.
    if (!o.has(op::options)) return std::nullopt;
    if (o.scalar<std::uint8_t>(op::optionsType, 0) != expectedType) {
        throw ModelFormatError("A model operator has options of the wrong kind.");
    }
    return o.table(op::options);
}

// Guards strides and dilations; `windowGeometry` divides by the stride, so a zero must not get
// through.
int positive(int value) {
    if (value < 1 || value > 4096) throw ModelFormatError("A model operator has an invalid size.");
    return value;
}

// Translates one operator into its kind, tensor indices and options. `codes` and `customCodes` run
// in parallel, both indexed by the operator's opcode index. A field missing from an options table
// takes the default given in its `scalar` call, which is how flatbuffers store default values.
Operation readOperation(const FlatTable& o, const std::vector<int>& codes,
                        const std::vector<std::string>& customCodes, std::size_t tensorCount) {
    Operation result;
    auto codeIndex = o.scalar<std::uint32_t>(op::opcodeIndex, 0);
    if (codeIndex >= codes.size()) throw ModelFormatError("A model opcode index is out of range.");
    result.inputs = readIndices(o.vector<std::int32_t>(op::inputs), tensorCount, true);
    result.outputs = readIndices(o.vector<std::int32_t>(op::outputs), tensorCount, false);
    OpOptions& opt = result.options;
    switch (codes[codeIndex]) {
        case kAdd:
        // The two share a layout with the activation in field 0 and differ only in the tag of
        // their options.
        case kMul: {
            bool add = codes[codeIndex] == kAdd;
            result.kind = add ? OpKind::add : OpKind::mul;
            if (auto t = options(o, add ? kAddOptions : kMulOptions)) {
                opt.activation = activationFromCode(t->scalar<std::int8_t>(0, 0));
            }
            break;
        }
        case kConv2d:
            result.kind = OpKind::conv2d;
            if (auto t = options(o, kConv2dOptions)) {
                opt.padding = paddingFromCode(t->scalar<std::int8_t>(0, 0));
                // The width comes before the height in these tables, for strides, dilations and
                // filter sizes alike.
                opt.strideWidth = positive(t->scalar<std::int32_t>(1, 1));
                opt.strideHeight = positive(t->scalar<std::int32_t>(2, 1));
                opt.activation = activationFromCode(t->scalar<std::int8_t>(3, 0));
                opt.dilationWidth = positive(t->scalar<std::int32_t>(4, 1));
                opt.dilationHeight = positive(t->scalar<std::int32_t>(5, 1));
            }
            break;
        case kDepthwiseConv2d:
            result.kind = OpKind::depthwiseConv2d;
            if (auto t = options(o, kDepthwiseOptions)) {
                opt.padding = paddingFromCode(t->scalar<std::int8_t>(0, 0));
                opt.strideWidth = positive(t->scalar<std::int32_t>(1, 1));
                opt.strideHeight = positive(t->scalar<std::int32_t>(2, 1));
                // Field 3, the depth multiplier, is not trusted: some converters write the
                // channel count there. The kernel derives it from the tensor shapes.
                opt.activation = activationFromCode(t->scalar<std::int8_t>(4, 0));
                // The depth multiplier in field 3 shifts the activation and the dilations one
                // field further than in `kConv2d`.
                opt.dilationWidth = positive(t->scalar<std::int32_t>(5, 1));
                opt.dilationHeight = positive(t->scalar<std::int32_t>(6, 1));
            }
            break;
        case kAveragePool2d:
            result.kind = OpKind::averagePool2d;
            if (auto t = options(o, kPool2dOptions)) {
                opt.padding = paddingFromCode(t->scalar<std::int8_t>(0, 0));
                opt.strideWidth = positive(t->scalar<std::int32_t>(1, 1));
                opt.strideHeight = positive(t->scalar<std::int32_t>(2, 1));
                opt.filterWidth = t->scalar<std::int32_t>(3, 1);
                opt.filterHeight = t->scalar<std::int32_t>(4, 1);
                opt.activation = activationFromCode(t->scalar<std::int8_t>(5, 0));
            }
            // Tested outside the branch so that it also covers the values that remain when the
            // operator has no options table.
            if (opt.filterWidth < 1 || opt.filterHeight < 1 || opt.filterWidth > 4096 ||
                opt.filterHeight > 4096) {
                throw ModelFormatError("A model pooling window is invalid.");
            }
            break;
        case kResizeBilinear:
            result.kind = OpKind::resizeBilinear;
            if (auto t = options(o, kResizeBilinearOptions)) {
                // The flags start at field 2 because the schema keeps slots 0 and 1 for a
                // deprecated output size.
                opt.alignCorners = t->scalar<std::uint8_t>(2, 0) != 0;
                opt.halfPixelCenters = t->scalar<std::uint8_t>(3, 0) != 0;
            }
            break;
        case kMean:
            result.kind = OpKind::mean;
            if (auto t = options(o, kReducerOptions)) opt.keepDims = t->scalar<std::uint8_t>(0, 0);
            break;
        case kDequantize:
            result.kind = OpKind::dequantize;
            break;
        case kLogistic:
            result.kind = OpKind::logistic;
            break;
        case kRelu:
            result.kind = OpKind::relu;
            break;
        case kHardSwish:
            result.kind = OpKind::hardSwish;
            break;
        case kCustom: {
            // Code 32 only says "custom"; the name stored with the opcode identifies the operator.
            if (customCodes[codeIndex] != "Convolution2DTransposeBias") {
                throw Unsupported("The model uses the unsupported operator " +
                                  customCodes[codeIndex] + ".");
            }
            result.kind = OpKind::transposeConvBias;
            // Options are a plain structure: padding (1 same, 2 valid), stride width, height.
            auto raw = o.vector<std::uint8_t>(op::customOptions);
            // Three 32-bit integers take 12 bytes; anything after them is ignored.
            if (raw.size() < 12) throw ModelFormatError("A model operator lacks its options.");
            std::int32_t values[3];
            std::memcpy(values, raw.bytes().data(), sizeof values);
            if (values[0] != 1 && values[0] != 2) {
                throw ModelFormatError("The model uses an unsupported padding.");
            }
            // The numbering is one higher than in the builtin tables, so `paddingFromCode` would
            // misread it: there 1 means valid.
            opt.padding = values[0] == 1 ? Padding::same : Padding::valid;
            opt.strideWidth = positive(values[1]);
            opt.strideHeight = positive(values[2]);
            break;
        }
        default:
            // One unknown operator rejects the whole model, as the graph could not be run without
            // it.
            throw Unsupported("The model uses an unsupported operator (code " +
                              std::to_string(codes[codeIndex]) + ").");
    }
    return result;
}

}  // namespace

std::string_view modelErrorMessage(ModelError error) {
    switch (error) {
        case ModelError::fileUnreadable:
            return "The model file cannot be read.";
        case ModelError::malformed:
            return "The model file is damaged or not a TensorFlow Lite model.";
        case ModelError::unsupported:
            return "The model uses features this program does not support.";
    }
    // Reached only by a value outside the enumerators. Having no `default` lets the compiler warn
    // when a new enumerator is not handled above.
    return "The model file cannot be read.";
}

// An empty shape is a scalar with one element, and a zero dimension gives none. A shape of [1,
// 256, 256, 4] gives 262,144. For tensors from `readTensor` the product stays within
// `kMaxElements`.
std::size_t Tensor::elementCount() const {
    std::size_t count = 1;
    for (int dim : shape) count *= static_cast<std::size_t>(dim);
    return count;
}

// Builds the model from the first subgraph; others are ignored. Format errors and failed
// allocations come back as a `ModelError`, and a model without inputs or outputs counts as
// malformed.
tl::expected<TfliteModel, ModelError> TfliteModel::parse(std::span<const std::uint8_t> bytes) {
    try {
        FlatBufferReader reader(bytes);
        if (reader.identifier() != "TFL3") return tl::unexpected(ModelError::malformed);
        FlatTable root = reader.root();

        std::vector<int> codes;
        std::vector<std::string> customCodes;
        auto opcodes = root.tables(model::operatorCodes);
        for (std::uint32_t i = 0; i < opcodes.size(); ++i) {
            FlatTable code = opcodes[i];
            int deprecated = code.scalar<std::int8_t>(opcode::deprecatedBuiltinCode, 0);
            int builtin = code.scalar<std::int32_t>(opcode::builtinCode, 0);
            // Older files store the code only in the 8-bit field, and newer ones put 127 there
            // when the code does not fit. The larger value is right in both cases: 117 and 0 give
            // 117, 127 and 150 give 150.
            codes.push_back(std::max(deprecated, builtin));
            customCodes.push_back(code.string(opcode::customCode));
        }

        auto subgraphs = root.tables(model::subgraphs);
        if (subgraphs.size() == 0) return tl::unexpected(ModelError::malformed);
        FlatTable graph = subgraphs[0];
        auto buffers = root.tables(model::buffers);

        TfliteModel result;
        auto tensors = graph.tables(subgraph::tensors);
        for (std::uint32_t i = 0; i < tensors.size(); ++i) {
            result.tensors.push_back(readTensor(reader, tensors[i], buffers));
        }
        // Taken once all tensors are read, since every index list below is checked against it.
        const std::size_t tensorCount = result.tensors.size();
        result.inputs =
            readIndices(graph.vector<std::int32_t>(subgraph::inputs), tensorCount, false);
        result.outputs =
            readIndices(graph.vector<std::int32_t>(subgraph::outputs), tensorCount, false);
        auto operators = graph.tables(subgraph::operators);
        for (std::uint32_t i = 0; i < operators.size(); ++i) {
            result.operations.push_back(
                readOperation(operators[i], codes, customCodes, tensorCount));
        }
        if (result.inputs.empty() || result.outputs.empty()) {
            return tl::unexpected(ModelError::malformed);
        }
        // Has to come before the handler for `ModelFormatError`, its base class, or unsupported
        // models would be reported as damaged.
        return result;
    } catch (const Unsupported&) {
        return tl::unexpected(ModelError::unsupported);
    } catch (const ModelFormatError&) {
        // Sizes claimed by a damaged file can ask for more memory than there is.
        return tl::unexpected(ModelError::malformed);
    } catch (const std::bad_alloc&) {
        return tl::unexpected(ModelError::malformed);
    }
}

tl::expected<TfliteModel, ModelError> TfliteModel::load(const std::filesystem::path& path) {
    std::error_code error;
    // The overload with an error code reports a missing file through `error` instead of throwing.
    const auto size = std::filesystem::file_size(path, error);
    if (error) return tl::unexpected(ModelError::fileUnreadable);
    // Checked before reading, so that an oversized file is not pulled into memory.
    if (size > kMaxFileBytes) return tl::unexpected(ModelError::unsupported);
    std::ifstream file(path, std::ios::binary);
    if (!file) return tl::unexpected(ModelError::fileUnreadable);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    if (file.bad()) return tl::unexpected(ModelError::fileUnreadable);
    // `bytes` is destroyed on return, so the model must not keep views into it.
    return parse(bytes);
}

}  // namespace qm::tflite
