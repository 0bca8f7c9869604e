#pragma once

#include <vector>

#include "render/tflite/TfliteModel.h"

namespace qm::test {

// A deliberately plain evaluation of a TensorFlow Lite graph, written straight from the
// operators' definitions: no fusion, no weight reordering, double accumulators, every operator
// on its own. The interpreter's output is checked against it.
std::vector<float> referenceRun(const tflite::TfliteModel& model, const std::vector<float>& input);

}  // namespace qm::test
