/*
 * Blends the current X pointer image into an already captured picture. One call asks the server
 * for the cursor's shape and position, shifts it into image coordinates, clips it to the picture
 * and composites the visible pixels in place. Without XFixes or a usable reply the picture stays
 * untouched.
 */
#include "platform/capture/X11CursorOverlay.h"

#include <xcb/xfixes.h>

#include <algorithm>

#include "platform/x11/X11Connection.h"

namespace qm {

void X11CursorOverlay::draw(const BgraImageView& image, int originX, int originY) {
    if (!x_.hasXfixes()) return;
    auto cursor = xcbReply(xcb_xfixes_get_cursor_image_reply(
        x_.get(), xcb_xfixes_get_cursor_image(x_.get()), nullptr));
    if (!cursor) return;
    const std::uint32_t* argb = xcb_xfixes_get_cursor_image_cursor_image(cursor.get());
    const int length = xcb_xfixes_get_cursor_image_cursor_image_length(cursor.get());
    if (length < int(cursor->width) * int(cursor->height)) return;

    const int left = cursor->x - cursor->xhot - originX;
    const int top = cursor->y - cursor->yhot - originY;
    // Clipping keeps both the cursor and the picture in bounds: a 24-row cursor with `top` -5
    // draws rows 5 to 23, and one wholly outside gets an empty range.
    const int firstRow = std::max(0, -top),
              lastRow = std::min<int>(cursor->height, image.height - top);
    const int firstColumn = std::max(0, -left);
    const int lastColumn = std::min<int>(cursor->width, image.width - left);
    for (int row = firstRow; row < lastRow; ++row) {
        std::uint8_t* target = image.row(top + row) + 4 * (left + firstColumn);
        const std::uint32_t* source = argb + row * cursor->width + firstColumn;
        for (int column = firstColumn; column < lastColumn; ++column, ++source, target += 4) {
            // The cursor image is premultiplied ARGB.
            const std::uint32_t pixel = *source;
            const unsigned alpha = pixel >> 24;
            if (alpha == 0) continue;
            // The colours already carry their alpha, so only the background is scaled: alpha 128
            // keeps 127/255 of it.
            const unsigned keep = 255 - alpha;
            target[0] = std::uint8_t((pixel & 0xff) + target[0] * keep / 255);
            target[1] = std::uint8_t(((pixel >> 8) & 0xff) + target[1] * keep / 255);
            target[2] = std::uint8_t(((pixel >> 16) & 0xff) + target[2] * keep / 255);
            target[3] = std::uint8_t(alpha + target[3] * keep / 255);
        }
    }
}

}  // namespace qm
