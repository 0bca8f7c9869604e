/*
 * Grabs the inspector's sections, the filter popover and the looks sheet and compares each with a
 * stored picture. Both tests start from the same fully configured layer and wait for whatever
 * changes over time, such as opening groups or tiles being rendered, before they grab. The looks
 * sheet gets a fixed frame and a simple painter through the fixture's rendering callbacks, so its
 * picture does not depend on the real renderer.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "GoldenImage.h"
#include "InspectorFixture.h"
#include "QtEvents.h"
#include "ui/inspector/EffectsSection.h"
#include "ui/inspector/LookTile.h"
#include "ui/inspector/VideoEffectBrowser.h"
#include "ui/kit/SegmentedPicker.h"

namespace qm {
namespace {

class InspectorGoldenTest : public ::testing::Test, public test::InspectorFixture {};

// One layer with something set in every section.
LayerState everythingSet() {
    LayerState layer("cam");
    layer.size = {0.5, 0.3};
    layer.cropRect = {{0.1, 0.2}, {0.6, 0.5}};
    // Four different radii, so two corners swapped by mistake would show in the picture.
    layer.corners = {0.05f, 0.1f, 0.2f, 0.3f};
    layer.borderColor = {1, 0.5f, 0, 0.5f};
    layer.borderWidth = 0.04f;
    layer.keyMode = KeyMode::chroma;
    // Each pinned point lies at most 0.1 from a corner of the unit square, a mild skew.
    layer.cornerPin = CornerPin{{0.1, 0}, {0.9, 0.1}, {0, 1}, {1, 0.9}};
    VideoFilterConfig bypassed = VideoFilterConfig::make(VideoFilterKind::sepia);
    // A disabled filter between two enabled ones puts both row states into the effects list.
    bypassed.enabled = false;
    layer.videoFilters = {VideoFilterConfig::make(VideoFilterKind::temperature), bypassed,
                          VideoFilterConfig::make(VideoFilterKind::bw)};
    layer.animation.kind = LayerAnimation::Kind::jitter;
    layer.maskMode = MaskMode::exclude;
    layer.maskPolygons = {{{0.1, 0.1}, {0.3, 0.1}, {0.2, 0.3}},
                          {{0.6, 0.6}, {0.9, 0.6}, {0.8, 0.9}}};
    return layer;
}

// A fixed frame: a horizontal ramp from red to blue over a dark green.
PixelBufferRef rampFrame() {
    PixelBufferRef frame = PixelBuffer::create(160, 90);
    for (int y = 0; y < frame->height(); ++y) {
        for (int x = 0; x < frame->width(); ++x) {
            // Four bytes a pixel in the order blue, green, red, alpha, which QImage::Format_ARGB32
            // also has in memory on a little-endian machine.
            std::uint8_t* p = frame->row(y) + 4 * x;
            // Integer ramp over 160 columns: x = 0 gives 0, x = 80 gives 128 and x = 159 gives
            // 255, so blue rises as red falls.
            const int t = 255 * x / (frame->width() - 1);
            p[0] = static_cast<std::uint8_t>(t);
            // Runs from 60 in the top row to 149 in the bottom one, so it fits a byte and also
            // tells rows apart.
            p[1] = static_cast<std::uint8_t>(60 + y);
            p[2] = static_cast<std::uint8_t>(255 - t);
            p[3] = 255;
        }
    }
    return frame;
}

TEST_F(InspectorGoldenTest, EverySectionLooksAsItDid) {
    select(everythingSet());
    for (auto* group : inspector().findChildren<Collapsible*>()) group->setExpanded(true);
    // Groups open over time, and a grab taken halfway would differ from run to run. Waits up to
    // three seconds until each one is fully open.
    ASSERT_TRUE(test::processEventsUntil(
        [&] {
            for (auto* group : inspector().findChildren<Collapsible*>())
                if (group->openness() < 1) return false;
            return true;
        },
        3));
    settle();
    const std::pair<const char*, const char*> sections[] = {
        {"Selected layer", "inspector-selected-layer"},
        {"Animation", "inspector-animation"},
        {"Effects", "inspector-effects"},
        {"Masking (cut regions)", "inspector-masking"}};
    for (const auto& [title, golden] : sections) {
        // Sections are found by object name, which has to equal the title listed above.
        auto* section = inspector().findChild<QWidget*>(title);
        ASSERT_TRUE(section) << title;
        EXPECT_TRUE(test::matchesGolden(section->grab().toImage(), golden));
    }
    // The filter's id is taken from the selected layer in the switcher; the first one is the
    // temperature filter.
    inspector().effects()->openEditor(layer().videoFilters[0].id);
    settle();
    EXPECT_TRUE(test::matchesGolden(inspector().effects()->popover()->grab().toImage(),
                                    "inspector-filter-popover"));
    inspector().effects()->popover()->close();
}

TEST_F(InspectorGoldenTest, TheLooksSheetLooksAsItDidOverAFixedFrame) {
    const PixelBufferRef frame = rampFrame();
    // Any layer id gets the same frame.
    rendering.latestFrame = [&](const std::string&) { return frame; };
    rendering.thumbnail = [](const PixelBuffer& still, const std::vector<VideoFilterConfig>& f,
                             double side) {
        // Stands in for the renderer: the still, darkened once per enabled filter.
        QImage image(still.data(), still.width(), still.height(),
                     static_cast<qsizetype>(still.bytesPerRow()), QImage::Format_ARGB32);
        QImage scaled = image.scaledToWidth(static_cast<int>(side), Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGBA8888);
        QPainter painter(&scaled);
        // Black at alpha 30 of 255 leaves about 88% of the brightness per pass. "Late night" gets
        // one pass, "Washed" gets two and ends near 78%, so the number of enabled filters is
        // visible in a tile.
        for (const auto& filter : f)
            if (filter.enabled) painter.fillRect(scaled.rect(), QColor(0, 0, 0, 30));
        return scaled;
    };
    // Added before the sheet is opened; these are the two tiles expected on the second tab.
    store.add("Late night", {VideoFilterConfig::make(VideoFilterKind::vignette)});
    store.add("Washed", {VideoFilterConfig::make(VideoFilterKind::sepia),
                         VideoFilterConfig::make(VideoFilterKind::gamma)});
    select(everythingSet());
    inspector().openLooks();
    VideoEffectBrowser& sheet = *inspector().looksSheet();
    sheet.show();
    const auto allRendered = [&](const std::vector<LookTile*>& tiles, std::size_t count) {
        return test::processEventsUntil(
            [&] {
                // Processing Qt events does not run the manual queue, so work posted there has to
                // be run on each poll or the wait could time out.
                queue.runDue();
                std::size_t ready = 0;
                for (LookTile* tile : tiles) ready += tile->hasImage() ? 1 : 0;
                return ready >= count;
            },
            10);
    };
    ASSERT_TRUE(allRendered(sheet.builtInTiles(), 18));
    // A tile having its image does not mean the layout has come to rest, so that is settled before
    // the grab.
    test::settleLayouts();
    EXPECT_TRUE(test::matchesGolden(sheet.grab().toImage(), "looks-sheet-built-in"));
    // Button 1 is the second tab, which holds the user's own presets.
    sheet.tabs()->button(1)->click();
    ASSERT_TRUE(allRendered(sheet.ownTiles(), 2));
    test::settleLayouts();
    EXPECT_TRUE(test::matchesGolden(sheet.grab().toImage(), "looks-sheet-my-presets"));
    sheet.close();
}

}  // namespace
}  // namespace qm
