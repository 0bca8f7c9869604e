#pragma once

#include <optional>
#include <vector>

namespace qm {

// Ink coordinates are normalised to the presented source's frame (0 at the left and top edge,
// 1 at the right and bottom edge); times are host seconds.
struct InkColor {
    double r = 0;
    double g = 0;
    double b = 0;
    bool operator==(const InkColor&) const = default;
};

struct InkPoint {
    double x = 0;
    double y = 0;
    double pressure = 1.0;  // a tablet pen's pressure in 0...1; 1 for a mouse
    double t = 0;
    bool operator==(const InkPoint&) const = default;
};

struct InkStroke {
    enum class Tool { pen, highlighter, laser, arrow, rect };

    Tool tool = Tool::pen;
    InkColor color;
    double baseWidth = 0.006;      // a fraction of the frame height
    std::vector<InkPoint> points;  // arrow and rect use the first and the last only
    double createdAt = 0;
    std::optional<double> endedAt;  // none while it is being drawn
    bool operator==(const InkStroke&) const = default;
};

// The spotlight circle: centre normalised, radius a fraction of the frame height.
struct InkSpotlight {
    double x = 0.5;
    double y = 0.5;
    double radius = 0.14;
    bool operator==(const InkSpotlight&) const = default;
};

}  // namespace qm
