/*
 * Text is laid out and drawn into a buffer whose size follows from the text itself, and the tests
 * check that size, the place of the ink and the choice of font face. Margins are a fraction of the
 * font size, so expected pixel values are derived from the config. Comparing whole frames byte by
 * byte shows when a setting must have no effect, while scanning for inked columns shows where a
 * line ended up. The last tests cover publishing from a live source, including writes that cannot
 * be drawn, and the strictness of the JSON.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <cmath>
#include <cstring>
#include <limits>

#include "PixelProbe.h"
#include "sources/PaintCanvas.h"
#include "sources/TextFont.h"
#include "sources/TextSource.h"

namespace qm {
namespace {

using test::Bgra;
using test::pixelAt;

// Fixture for tests that need fonts, which require a GUI application. Its configs name a fixed
// family so that the system's default font does not affect the layout.
class TextSourceTest : public ::testing::Test {
  protected:
    void SetUp() override { test::ensureGuiApplication(); }

    static TextConfig config(std::string text) {
        TextConfig c;
        c.text = std::move(text);
        c.fontName = "Noto Sans";
        return c;
    }
    // A missing buffer is recorded as a failure and still returned; tests that expect no buffer
    // call makeTextPixelBuffer directly.
    static PixelBufferRef draw(const TextConfig& c) {
        auto buffer = TextSource::makeTextPixelBuffer(c);
        EXPECT_TRUE(buffer);
        return buffer;
    }
};

// Sizes are compared first, and the short circuit keeps memcmp from running on buffers of
// different length.
bool sameFrame(const PixelBuffer& a, const PixelBuffer& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::memcmp(a.data(), b.data(), a.byteCount()) == 0;
}

// The first and last columns with ink in rows [top, bottom).
std::pair<int, int> inkColumns(const PixelBuffer& buffer, int top, int bottom) {
    // These start values are also the answer for rows without ink: first equals the width and last
    // is −1, so callers can test last for −1.
    int first = buffer.width();
    int last = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < buffer.width(); ++x) {
            if (pixelAt(buffer, x, y).a == 0) continue;
            first = std::min(first, x);
            last = std::max(last, x);
        }
    }
    return {first, last};
}

TEST_F(TextSourceTest, EmptyTextIsTheMarginsAroundOneSpace) {
    TextConfig c = config("");
    auto frame = draw(c);
    // The metrics are taken against a canvas image and not the screen, so that they use the same
    // resolution as the drawing.
    auto device = makePaintCanvas(1, 1);
    const QFontMetricsF metrics(resolveTextFont(c.fontName, c.fontSize, false, false),
                                &device->image);
    // The 96 is the margin on both sides, 2 × 160 × 0.3 at the default font size and padding. The
    // empty text still takes the width of one space and a full line of height.
    EXPECT_EQ(frame->width(), 96 + static_cast<int>(std::ceil(metrics.horizontalAdvance(' '))));
    EXPECT_EQ(frame->height(), 96 + static_cast<int>(std::ceil(metrics.height())));
    EXPECT_EQ(inkColumns(*frame, 0, frame->height()).second, -1) << "a space has no ink";
}

TEST_F(TextSourceTest, MarginIsNeverBelowTwoPixels) {
    TextConfig c = config("Hi");
    // Padding is a fraction of the font size, so this asks for exactly 10 px.
    c.padding = 10.0 / c.fontSize;
    const int widthAtTen = draw(c)->width();
    for (double padding : {0.0, -1.0, 2.0 / c.fontSize}) {
        SCOPED_TRACE(padding);
        c.padding = padding;
        // Zero, a negative value and exactly 2 px all end at the 2 px minimum, so both sides
        // together lose 2 × (10 − 2) = 16 px.
        EXPECT_EQ(draw(c)->width(), widthAtTen - 16);
    }
}

TEST_F(TextSourceTest, CanvasWrapsAtThe3200LimitAndStopsAt4096) {
    struct Case {
        const char* name;
        std::string text;
        double fontSize;
        int minLines;  // of the font's line height
    };
    std::string words;
    for (int i = 0; i < 60; ++i) words += "word ";
    // The first text can break at its spaces. The second has none and must be broken inside the
    // word, or it would run past the limit.
    const Case cases[] = {
        {"words wrap", words, 160, 2},
        {"a long word is broken", std::string(120, 'W'), 160, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextConfig t = config(c.text);
        t.fontSize = c.fontSize;
        auto frame = draw(t);
        const double pad = t.fontSize * t.padding;
        // The 3200 limit applies to the text alone. With a margin of 48 px on each side the canvas
        // may reach 3296, plus 1 for rounding up.
        EXPECT_LE(frame->width(), 3200 + 2 * pad + 1);
        // A wrapped line must use much of the room available, so breaking far too early fails as
        // well.
        EXPECT_GT(frame->width(), 2500);
        EXPECT_GE(frame->height(), c.minLines * t.fontSize);
    }
    TextConfig huge = config("Huge text");
    // The margins alone take 2 × 900 px and the line at least about 3000 more, so the height
    // passes 4096 and must be cut to exactly that.
    huge.fontSize = 3000;
    auto frame = draw(huge);
    EXPECT_EQ(frame->height(), TextSource::kMaxSide);
    EXPECT_LE(frame->width(), TextSource::kMaxSide);
}

TEST_F(TextSourceTest, PanelCornerRadiusIsClampedToItsRange) {
    TextConfig c = config("Panel");
    c.backgroundEnabled = true;
    // Changes the shared config and redraws it, so two calls differ in nothing but the radius.
    const auto withRadius = [&](double r) {
        c.cornerRadius = r;
        return draw(c);
    };
    // The radius is a fraction from 0 to 1; values outside are drawn like the nearest end of that
    // range.
    EXPECT_TRUE(sameFrame(*withRadius(-1), *withRadius(0)));
    EXPECT_TRUE(sameFrame(*withRadius(2), *withRadius(1)));
    // Square corners fill the panel's corner; round ones leave it empty.
    EXPECT_EQ(pixelAt(*withRadius(0), 2, 2).a, 255);
    EXPECT_EQ(pixelAt(*withRadius(1), 2, 2).a, 0);
    // The panel is inset by one pixel.
    EXPECT_EQ(pixelAt(*withRadius(0), 0, 10).a, 0);
}

TEST_F(TextSourceTest, WithoutThePanelOnlyGlyphsHaveAlpha) {
    TextConfig c = config("Glyphs");
    auto frame = draw(c);
    const int pad = static_cast<int>(c.fontSize * c.padding);
    int inked = 0;
    for (int y = 0; y < frame->height(); ++y) {
        for (int x = 0; x < frame->width(); ++x) {
            if (pixelAt(*frame, x, y).a == 0) continue;
            ++inked;
            // The check stops at the first stray pixel, since one misplaced glyph would otherwise
            // report thousands.
            ASSERT_TRUE(x >= pad && x < frame->width() - pad && y >= pad &&
                        y < frame->height() - pad)
                << "ink in the margin at " << x << "," << y;
        }
    }
    EXPECT_GT(inked, 1000);
    // Glyphs cover less than half of the area within the margins. A panel drawn by mistake would
    // fill it and exceed the limit.
    EXPECT_LT(inked, (frame->width() - 2 * pad) * (frame->height() - 2 * pad) / 2);
}

TEST_F(TextSourceTest, FacesAreRealOnesOfTheFamilyOrThePlainFont) {
    struct Case {
        const char* family;
        bool bold, italic;
        const char* style;
    };
    // Noto Mono is expected to resolve to Regular whatever is asked of it, while Noto Sans has a
    // real face for each combination.
    const Case cases[] = {
        {"Noto Sans", true, true, "Bold Italic"}, {"Noto Sans", true, false, "Bold"},
        {"Noto Sans", false, true, "Italic"},     {"Noto Sans", false, false, "Regular"},
        {"Noto Mono", true, true, "Regular"},     {"Noto Mono", true, false, "Regular"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + c.style);
        ASSERT_TRUE(QFontDatabase::families().contains(c.family)) << "fonts-noto is not installed";
        const QFont font = resolveTextFont(c.family, 40, c.bold, c.italic);
        // QFontInfo reports the face that was actually matched, not the one requested.
        EXPECT_EQ(QFontInfo(font).styleName(), c.style);
        EXPECT_EQ(QFontInfo(font).family(), c.family);
    }
    // Drawn: no synthesised slant or emboldening on a family without those faces.
    TextConfig mono = config("Mono");
    mono.fontName = "Noto Mono";
    auto plain = draw(mono);
    mono.bold = mono.italic = true;
    EXPECT_TRUE(sameFrame(*plain, *draw(mono)));
    TextConfig sans = config("Sans");
    auto sansPlain = draw(sans);
    sans.bold = sans.italic = true;
    // The counterpart to the check above: where real faces exist, the same flags must change the
    // picture.
    EXPECT_FALSE(sameFrame(*sansPlain, *draw(sans)));
}

TEST_F(TextSourceTest, UnknownFamilyGivesTheSystemFont) {
    const QString system = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    EXPECT_EQ(resolveTextFont("No Such Family Anywhere", 40, false, false).family(), system);
    TextConfig unknown = config("Fallback");
    unknown.fontName = "No Such Family Anywhere";
    // Naming the system family explicitly must give the same picture as falling back to it.
    TextConfig named = unknown;
    named.fontName = system.toStdString();
    EXPECT_TRUE(sameFrame(*draw(unknown), *draw(named)));
}

TEST_F(TextSourceTest, AlignmentPlacesTheShorterLine) {
    TextConfig c = config("WWWWWW\nI");
    c.padding = 0.25;
    // The margin in pixels, 160 × 0.25.
    const int pad = 40;
    const auto secondLineInk = [&](TextConfig::Align align) {
        c.alignment = align;
        auto frame = draw(c);
        const int middle = frame->height() / 2;
        // Two lines share the height, so the rows from just below the middle to the bottom margin
        // hold ink of the short second line alone.
        return std::pair{inkColumns(*frame, middle + 10, frame->height() - pad), frame->width()};
    };
    const auto [left, width] = secondLineInk(TextConfig::Align::left);
    const auto [right, sameWidth] = secondLineInk(TextConfig::Align::right);
    const auto [centre, alsoWidth] = secondLineInk(TextConfig::Align::center);
    // The allowance of 30 px covers the blank space that a glyph carries at its sides.
    EXPECT_LT(left.first, pad + 30);
    EXPECT_GT(right.second, width - pad - 30);
    EXPECT_NEAR((centre.first + centre.second) / 2.0, width / 2.0, 8);
    // The canvas is as wide as the longest line, so alignment may move the short line but not
    // resize the frame.
    EXPECT_EQ(width, sameWidth);
    EXPECT_EQ(width, alsoWidth);

    // A single line fills the text width by itself, so there is no room for alignment to shift it.
    TextConfig single = config("One line");
    single.alignment = TextConfig::Align::left;
    auto reference = draw(single);
    for (auto align : {TextConfig::Align::center, TextConfig::Align::right}) {
        single.alignment = align;
        EXPECT_TRUE(sameFrame(*reference, *draw(single)));
    }
}

TEST_F(TextSourceTest, WrappedLinesAlignWithoutTheirBreakingSpaces) {
    std::string words;
    // Thirteen words with spaces between them and none at the end, so the wrapped lines end in a
    // space and the last line does not.
    for (int i = 0; i < 12; ++i) words += "WWWW ";
    words += "WWWW";
    TextConfig c = config(words);
    c.alignment = TextConfig::Align::right;
    auto frame = draw(c);
    const int pad = static_cast<int>(c.fontSize * c.padding);
    const int lineHeight = (frame->height() - 2 * pad) / 3;
    // If the text took fewer lines, a third of the height would be a smaller share of each line,
    // and the bands below would not match real lines.
    ASSERT_GE(lineHeight, c.fontSize) << "three wrapped lines";
    // Every line's last glyph ends at the right margin.
    std::vector<int> rightEdges;
    for (int line = 0; line < 3; ++line) {
        // Only the middle half of each line's band is scanned, which keeps ink from neighbouring
        // lines out.
        const int top = pad + line * lineHeight;
        rightEdges.push_back(
            inkColumns(*frame, top + lineHeight / 4, top + lineHeight * 3 / 4).second);
    }
    // If a breaking space counted towards the width, the wrapped lines would end a space's width
    // left of the last line.
    for (int edge : rightEdges) EXPECT_NEAR(edge, rightEdges.front(), 2);
    EXPECT_GT(rightEdges.front(), frame->width() - pad - 20);
}

TEST_F(TextSourceTest, LinearPanelAtNinetyRunsBottomToTop) {
    // Empty text leaves the panel uncovered, and square corners keep it plain along the whole
    // column.
    TextConfig c = config("");
    c.backgroundEnabled = true;
    c.cornerRadius = 0;
    c.background = ShapeFill{ShapeFill::Style::linear, {1, 0, 0, 1}, {0, 0, 1, 1}, 90, 1};
    auto frame = draw(c);
    const int x = frame->width() / 2;
    // The two probes are the third row from the bottom and the third from the top, inside the
    // panel's one-pixel inset. The first colour belongs at the bottom, as the angle is measured
    // with y up.
    const Bgra bottom = pixelAt(*frame, x, frame->height() - 3);
    const Bgra top = pixelAt(*frame, x, 2);
    EXPECT_GT(bottom.r, 200) << bottom;
    EXPECT_LT(bottom.b, 60) << bottom;
    EXPECT_GT(top.b, 200) << top;
    EXPECT_LT(top.r, 60) << top;
}

TEST_F(TextSourceTest, EveryWritePublishesANewFrameAndNotifies) {
    TextSource source("text:1", "Text", config("Twice"));
    int changes = 0;
    source.setOnConfigChange([&] { ++changes; });
    source.setConfig(source.config());
    // Held so that the next buffer cannot reuse its address and look unchanged.
    auto first = source.latestPixelBuffer();
    ASSERT_TRUE(first);
    source.setConfig(source.config());
    EXPECT_EQ(changes, 2);
    EXPECT_NE(source.latestPixelBuffer(), first);

    // A size that is not finite draws nothing: the last good frame stays.
    const auto kept = source.latestPixelBuffer();
    for (auto [size, padding] : {std::pair{std::numeric_limits<double>::infinity(), 0.3},
                                 {std::nan(""), 0.3},
                                 {160.0, std::numeric_limits<double>::infinity()}}) {
        // The source takes over each bad config, so this copy already carries the previous bad
        // values. Both fields are therefore set anew every time.
        TextConfig bad = source.config();
        bad.fontSize = size;
        bad.padding = padding;
        // Drawing such a config returns no buffer, and the source then keeps the one it has
        // instead of publishing an empty frame.
        EXPECT_FALSE(TextSource::makeTextPixelBuffer(bad));
        source.setConfig(bad);
        EXPECT_EQ(source.latestPixelBuffer(), kept);
    }
}

TEST(TextConfigJson, EveryKeyIsRequired) {
    TextConfig config;
    // Values set here differ from a default left-aligned, solid setup, so a round trip that
    // dropped them would be noticed.
    config.alignment = TextConfig::Align::right;
    config.background.style = ShapeFill::Style::radial;
    const Json encoded = config;
    EXPECT_EQ(encoded.size(), 11u);
    EXPECT_EQ(encoded.get<TextConfig>(), config);
    // Keys are erased from a copy, one per round, so each key is shown to be required on its own.
    for (const auto& [key, value] : encoded.items()) {
        SCOPED_TRACE(key);
        Json missing = encoded;
        missing.erase(key);
        EXPECT_ANY_THROW(missing.get<TextConfig>());
    }
    Json upper = encoded;
    upper["alignment"] = "Right";
    EXPECT_ANY_THROW(upper.get<TextConfig>());
    // Unknown keys are ignored, so a document with additional settings still loads, in contrast to
    // a missing key or a wrongly cased value.
    Json extra = encoded;
    extra["future"] = 1;
    EXPECT_EQ(extra.get<TextConfig>(), config);
}

}  // namespace
}  // namespace qm
