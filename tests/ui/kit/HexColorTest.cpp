/*
 * Fixes which texts colorFromHex accepts as a colour and which channel values come out. A table
 * pairs texts with the expected colour or with none, and a second test checks the channels as
 * fractions.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ui/kit/HexColor.h"

namespace qm {
namespace {

TEST(HexColorTest, ReadsSixHexCharactersAfterOneOptionalHash) {
    struct Case {
        std::string text;
        std::optional<QRgb> rgb;
    };
    // The six characters are read as one number that may carry a sign. "+12345" is 0x012345,
    // giving 01, 23 and 45. "-00000" is zero and passes, but "-00001" is negative and gives no
    // colour. Length is checked after one leading hash is taken off, so "##FF8000" is too long.
    const Case cases[] = {
        {"#FF8000", qRgb(0xFF, 0x80, 0x00)},
        {"ff8000", qRgb(0xFF, 0x80, 0x00)},
        {"#0a0B0c", qRgb(0x0A, 0x0B, 0x0C)},
        {"+12345", qRgb(0x01, 0x23, 0x45)},
        {"#+12345", qRgb(0x01, 0x23, 0x45)},
        {"-00000", qRgb(0, 0, 0)},
        {"-00001", std::nullopt},
        {"FFF", std::nullopt},
        {"#FF8000FF", std::nullopt},
        {"#", std::nullopt},
        {"", std::nullopt},
        {"##FF8000", std::nullopt},
        {"FF80G0", std::nullopt},
        {"+-1234", std::nullopt},
        {"++1234", std::nullopt},
        // What library parsers would accept.
        {"0xFF80", std::nullopt},
        {" FF800", std::nullopt},
        {"FF80 0", std::nullopt},
        {"FF800\n", std::nullopt},
        // Six characters, more bytes; five characters of six bytes.
        {"FF800\xC3\xA9", std::nullopt},
        {"FF8\xC3\xA9", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto color = colorFromHex(c.text);
        ASSERT_EQ(color.has_value(), c.rgb.has_value());
        // Both are empty here, as the line above has checked, so there is no colour to compare.
        if (!color) continue;
        EXPECT_EQ(color->rgba(), *c.rgb);
        EXPECT_EQ(color->alphaF(), 1.0f);
        EXPECT_EQ(color->spec(), QColor::Rgb);
    }
}

// 0x80 is 128, so green is 128/255, about 0.502, and not exactly one half.
TEST(HexColorTest, ChannelsAreTheBytesOverTwoHundredFiftyFive) {
    const auto orange = colorFromHex("#FF8000");
    ASSERT_TRUE(orange);
    EXPECT_FLOAT_EQ(orange->redF(), 1.0f);
    EXPECT_FLOAT_EQ(orange->greenF(), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(orange->blueF(), 0.0f);
}

}  // namespace
}  // namespace qm
