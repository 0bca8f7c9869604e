#pragma once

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
// `run` only executes the kernels on buffers allocated up front. An elementwise operator that
// reads the rows its predecessor has just written runs in the same bands of rows as it.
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
    float* input() { return storage_[inputTensor_].data(); }
    const float* output() const { return storage_[outputTensor_].data(); }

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
        double work = 0;  // multiply-adds or the like: whether sharing it pays
        int output = -1;  // the tensor it writes last
        std::function<void(Rows)> kernel;
        // Rows per call: a band small enough that the operators fused in read it from the cache.
        int band = 1;
    };

    TfliteInterpreter() = default;
    void addStep(int rows, double work, int output, std::function<void(Rows)> kernel);
    // Runs `rows` of the step band by band.
    static void runBands(const Step& step, Rows rows);
    // Adds an elementwise operator that reads the tensors `rowInputs` row for row: into the band
    // of the previous step when that step writes one of them.
    void addElementwise(int rows, double work, std::initializer_list<int> rowInputs, int output,
                        std::function<void(Rows)> kernel);

    std::vector<std::vector<float>> storage_;  // per tensor; constants hold their values
    std::vector<Step> steps_;
    int inputTensor_ = 0;
    int outputTensor_ = 0;
    Shape4 inputShape_;
    Shape4 outputShape_;
    double multiplyAdds_ = 0;
};

}  // namespace qm::tflite
