/*
 * Checks that text is well-formed UTF-8, taking one sequence per step: the lead byte sets the
 * length and the range of the second byte, and later bytes need only be continuation bytes.
 */
#include "sources/rtsp/Utf8.h"

#include <cstdint>

namespace qm {

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto byteAt = [&](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
    while (i < n) {
        const std::uint8_t lead = byteAt(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // The narrowed ranges shut out overlong forms (E0 80 80), surrogates (ED A0 80) and
            // values above U+10FFFF (F4 90 80 80).
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid; this also keeps the reads below in
        // bounds.
        if (n - i < length) return false;
        if (byteAt(i + 1) < low || byteAt(i + 1) > high) return false;
        for (std::size_t k = 2; k < length; ++k) {
            if ((byteAt(i + k) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

}  // namespace qm
