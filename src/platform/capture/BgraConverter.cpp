/*
 * Scales a picture and converts it to BGRA in one libswscale pass, after rejecting empty sizes.
 */
#include "platform/capture/BgraConverter.h"

namespace qm {

tl::expected<void, std::string> BgraConverter::convert(const Source& source,
                                                       const BgraImageView& target) {
    if (source.width <= 0 || source.height <= 0 || target.width <= 0 || target.height <= 0) {
        return tl::unexpected(std::string("The picture is empty."));
    }
    // libswscale returns the same scaler if the shape is unchanged and otherwise frees it and
    // makes a new one. Ownership is therefore released first, or the old scaler would be freed
    // twice.
    scaler_.reset(sws_getCachedContext(scaler_.release(), source.width, source.height,
                                       source.format, target.width, target.height, AV_PIX_FMT_BGRA,
                                       SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler_) return tl::unexpected(std::string("The picture format cannot be converted."));
    // BGRA is packed, so only the first plane is used.
    std::uint8_t* targetPlanes[4] = {target.data, nullptr, nullptr, nullptr};
    const int targetStrides[4] = {int(target.bytesPerRow), 0, 0, 0};
    const int rows = sws_scale(scaler_.get(), source.planes, source.strides, 0, source.height,
                               targetPlanes, targetStrides);
    // The whole source goes in as one slice, so a full conversion yields every target row.
    if (rows != target.height)
        return tl::unexpected(std::string("The picture could not be converted."));
    return {};
}

}  // namespace qm
