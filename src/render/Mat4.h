#pragma once

#include <array>

namespace qm {

// A 4×4 float matrix in column order, as GLSL's mat4 reads it from a uniform block.
struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 identity() { return {}; }
    static Mat4 translate(float x, float y);
    static Mat4 scale(float x, float y);
    // The rotation by `radians` (counter-clockwise on the canvas) in clip space of a canvas whose
    // width / height is `aspect`, so that the turned picture keeps its shape in pixels.
    static Mat4 aspectRotation(float radians, float aspect);

    float at(int column, int row) const { return m[static_cast<std::size_t>(column * 4 + row)]; }
    float& at(int column, int row) { return m[static_cast<std::size_t>(column * 4 + row)]; }
    Mat4 operator*(const Mat4& other) const;
    // The point (x, y, 0, 1) transformed; returns x and y.
    std::array<float, 2> apply(float x, float y) const;
};

}  // namespace qm
