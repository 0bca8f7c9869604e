/*
 * Fits a box given in canvas fractions to a source's aspect ratio by reducing one side; without a
 * positive source size the box is returned unchanged.
 */
#include "switcher/LayerFitting.h"

namespace qm {

Size fitBoxToSourceAspect(Size box, double w, double h, float canvasAspect) {
    if (!(w > 0) || !(h > 0)) return box;
    const float a = canvasAspect > 0.0001f ? canvasAspect : 0.0001f;
    // A 4:3 source on a 16:9 canvas gives k = 0.75, turning a 0.5 × 0.5 box into 0.375 × 0.5.
    const float k = static_cast<float>(w / h) / a;
    float lw = static_cast<float>(box.width);
    float lh = static_cast<float>(box.height);
    const float r = lw / (lh > 0.0001f ? lh : 0.0001f);
    if (r < k) {
        lh = lw / k;
    } else {
        lw = k * lh;
    }
    return {lw, lh};
}

}  // namespace qm
