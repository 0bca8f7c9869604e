/*
 * Builds column-order transforms, starting from the identity and setting only the cells that
 * differ, and composes and applies them.
 */
#include "render/Mat4.h"

#include <cmath>

namespace qm {

Mat4 Mat4::translate(float x, float y) {
    Mat4 result;
    result.at(3, 0) = x;
    result.at(3, 1) = y;
    return result;
}

Mat4 Mat4::scale(float x, float y) {
    Mat4 result;
    result.at(0, 0) = x;
    result.at(1, 1) = y;
    return result;
}

Mat4 Mat4::aspectRotation(float radians, float aspect) {
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    Mat4 result;
    result.at(0, 0) = c;
    // Clip units differ in pixels per axis: with aspect 2, a quarter turn takes (1, 0) to (0, 2),
    // the same pixel length.
    result.at(0, 1) = aspect * s;
    result.at(1, 0) = -s / aspect;
    result.at(1, 1) = c;
    return result;
}

Mat4 Mat4::operator*(const Mat4& other) const {
    Mat4 result;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            // Rows of this matrix meet columns of `other`, so in a * b the point goes through b
            // first.
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += at(k, row) * other.at(column, k);
            result.at(column, row) = sum;
        }
    }
    return result;
}

std::array<float, 2> Mat4::apply(float x, float y) const {
    return {at(0, 0) * x + at(1, 0) * y + at(3, 0), at(0, 1) * x + at(1, 1) * y + at(3, 1)};
}

}  // namespace qm
