#pragma once

#include <climits>
#include <functional>
#include <initializer_list>
#include <tl/expected.hpp>
#include <vector>

#include "render/tflite/TfliteKernels.h"
#include "render/tflite/TfliteModel.h"

namespace qm::tflite {

// Runs a float TensorFlow Lite graph with one image input and one image output. `create` checks
// every operator's tensor shapes against what the operator computes, folds the dequantised
// constants and fuses a RELU or HARD_SWISH that follows a convolution or an addition into it, so
// `run` only executes the kernels on buffers allocated up front. An elementwise operator or a 1×1
// convolution that reads the rows its predecessor has just written runs in the same bands of
// rows as it.
//
// Threads: one at a time; an interpreter is not shared.
class TfliteInterpreter {
  public:
    static tl::expected<TfliteInterpreter, ModelError> create(const TfliteModel& model);

    TfliteInterpreter(TfliteInterpreter&&) = default;
    TfliteInterpreter& operator=(TfliteInterpreter&&) = default;
    TfliteInterpreter(const TfliteInterpreter&) = delete;
    TfliteInterpreter& operator=(const TfliteInterpreter&) = delete;

    Shape4 inputShape() const { return inputShape_; }
    Shape4 outputShape() const { return outputShape_; }
    float* input() { return tensorData_[inputTensor_]; }
    const float* output() const { return tensorData_[outputTensor_]; }

    void run();

    // Number of kernels that `run` executes (after folding and fusion).
    std::size_t stepCount() const { return steps_.size(); }
    // Multiply-adds of the convolutions of one `run`: the bulk of its arithmetic.
    double multiplyAdds() const { return multiplyAdds_; }

  private:
    // One kernel, or a kernel with the elementwise operators that follow it fused in, computing
    // any band of its `rows` output rows.
    struct Step {
        int rows = 1;
        int output = -1;  // the tensor it writes last
        std::function<void(Rows)> kernel;
        // Rows per call: a band small enough that the operators fused in read it from the cache.
        int band = 1;
    };

    // The steps that use a tensor, first to last.
    struct Lifetime {
        int firstStep = INT_MAX;
        int lastStep = -1;
    };
    // Which of a few shared buffers holds each computed tensor (-1: a buffer of its own), and
    // their sizes: tensors whose steps do not overlap share one, so that a frame's tensors stay
    // few enough to be in the cache.
    struct Placement {
        std::vector<int> bufferOf;
        std::vector<std::size_t> sizes;
    };

    TfliteInterpreter() = default;
    // Checks the model and builds its steps on tensors placed as `placement` says, noting each
    // tensor's steps in `lifetimes` if given.
    static tl::expected<TfliteInterpreter, ModelError> build(const TfliteModel& model,
                                                             const Placement& placement,
                                                             std::vector<Lifetime>* lifetimes);
    static Placement planBuffers(const TfliteModel& model, const std::vector<Lifetime>& lifetimes);
    void addStep(int rows, int output, std::function<void(Rows)> kernel);
    // Runs `rows` of the step band by band.
    static void runBands(const Step& step, Rows rows);
    // Adds an operator that reads the tensors `rowInputs` row for row (an elementwise one or a
    // 1×1 convolution) and writes the tensor `output` (or -1: none): into the band of the previous
    // step when that step writes one of them.
    void addElementwise(int rows, std::initializer_list<int> rowInputs, int output,
                        std::function<void(Rows)> kernel);

    std::vector<std::vector<float>> storage_;  // per tensor; constants hold their values
    std::vector<std::vector<float>> buffers_;  // shared by the tensors placed in them
    std::vector<float*> tensorData_;           // per tensor: where its values are
    std::vector<Step> steps_;
    int inputTensor_ = 0;
    int outputTensor_ = 0;
    Shape4 inputShape_;
    Shape4 outputShape_;
    double multiplyAdds_ = 0;
};

}  // namespace qm::tflite
