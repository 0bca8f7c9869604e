#include "render/ModelPersonSegmenter.h"

#include <cstdlib>

#include <QCoreApplication>

namespace qm {

std::filesystem::path segmentationModelDirectory() {
    if (const char* dir = std::getenv("QUILLMARROW_MODEL_DIR"); dir && *dir) return dir;
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "models";
    return program.parent_path() / "models";
}

namespace {

class UnavailableSegmenter final : public PersonSegmenter {
public:
    void setQuality(SegmentationQuality) override {}
    tl::expected<MaskBuffer, SegmentationError> segment(const PixelBuffer&) override {
        return tl::unexpected(SegmentationError::modelUnavailable);
    }
};

}  // namespace

std::unique_ptr<PersonSegmenter> makeModelPersonSegmenter(const std::filesystem::path&) {
    return std::make_unique<UnavailableSegmenter>();
}

}  // namespace qm
