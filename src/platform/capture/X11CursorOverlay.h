#pragma once

#include "platform/capture/BgraImage.h"

namespace qm {

class X11Connection;

// Draws the pointer (XFixes cursor image) over captured pixels.
class X11CursorOverlay {
  public:
    explicit X11CursorOverlay(X11Connection& connection) : x_(connection) {}
    // `originX`/`originY`: where the image's top-left corner is on the desktop.
    void draw(const BgraImageView& image, int originX, int originY);

  private:
    X11Connection& x_;
};

}  // namespace qm
