#pragma once

#include <filesystem>
#include <memory>

#include "render/PersonSegmenter.h"

namespace qm {

// The folder that holds the segmentation models: QUILLMARROW_MODEL_DIR when set, else "models"
// beside the running program.
std::filesystem::path segmentationModelDirectory();

// The segmenter that runs the selfie-segmentation models from `modelDirectory`. A missing or
// malformed model is not fatal: `segment` then fails with `modelUnavailable`, and the layer stays
// unkeyed.
std::unique_ptr<PersonSegmenter> makeModelPersonSegmenter(
    const std::filesystem::path& modelDirectory = segmentationModelDirectory());

}  // namespace qm
