/*
 * Takes an imported layout all the way to rendered pixels. It writes a one-colour image and a
 * collection that places it, imports the collection, waits for the image to be decoded, applies
 * the layout and takes it to Program with a cut. Program frames are then sampled until the right
 * half shows the colour and the left half is black, or the time runs out.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "GuiApplication.h"
#include "QtEvents.h"
#include "RealClockAppModel.h"
#include "TempDir.h"
#include "app/LayoutStore.h"
#include "app/ObsSceneImport.h"
#include "render/CompositorEngine.h"
#include "scene/TransitionKind.h"
#include "switcher/SwitcherEngine.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr int kRed = 230, kGreen = 120, kBlue = 20;

// The −1 values cannot come from a picture, so a failure message showing them means that no
// Program frame arrived.
struct Rgb {
    int r = -1, g = -1, b = -1;
};

// Reads one pixel at a position given as fractions of the picture, each from 0 to just under 1.
// The buffer must be ready before its memory is read, and it stores four bytes per pixel in the
// order blue, green, red, alpha.
Rgb pixelAt(const PixelBuffer& picture, double x, double y) {
    picture.waitUntilReady();
    const std::uint8_t* bgra =
        picture.row(int(y * picture.height())) + std::size_t(x * picture.width()) * 4;
    return {bgra[2], bgra[1], bgra[0]};
}

// Rendering may shift a channel slightly, so differences of up to 11 are accepted.
bool near(Rgb c, int r, int g, int b) {
    return std::abs(c.r - r) < 12 && std::abs(c.g - g) < 12 && std::abs(c.b - b) < 12;
}

// An imported scene on the real compositor: an image item over the right half of the OBS canvas
// is drawn over the right half of Program once the layout is taken.
TEST(OBSImportOnAir, AnImportedLayoutShowsItsImageWhereTheCollectionPlacedIt) {
    test::ensureGuiApplication();
    test::RealClockAppModel studio;
    auto& model = studio.build();
    test::TempDir media;
    QImage still(64, 36, QImage::Format_RGB32);
    still.fill(QColor(kRed, kGreen, kBlue));
    const auto png = media / "still.png";
    ASSERT_TRUE(still.save(QString::fromStdString(png.string())));
    const auto collection = media / "show.json";
    // Bounds and scale describe the same box here: 64 × 15 = 960 and 36 × 30 = 1080.
    test::writeFile(collection, R"({"sources": [
        {"id": "image_source", "name": "Still", "settings": {"file": ")" +
                                    png.string() + R"("}},
        {"id": "scene", "name": "Main", "settings": {"items": [{"name": "Still",
            "pos": {"x": 960.0, "y": 0.0}, "bounds_type": 2, "bounds": {"x": 960.0, "y": 1080.0},
            "bounds_align": 0, "scale": {"x": 15.0, "y": 30.0}, "visible": true}]}}]})");

    const auto result = importOBSSceneCollection(collection, model);
    ASSERT_EQ(result, (OBSImportResult{1, 1, {}}));
    const auto& layout = model.layoutStore().layouts().back();
    ASSERT_EQ(layout.name, "OBS: Main");
    ASSERT_EQ(layout.layers.size(), 1u);
    // The import returns before the picture is available in the library, so events are processed
    // until the source turns up.
    const auto id = layout.layers[0].sourceID;
    ASSERT_TRUE(
        test::processEventsUntil([&] { return model.library().sourceWithID(id) != nullptr; }, 30))
        << "the image was not decoded";
    model.layouts().applyLayout(layout);
    model.layouts().take(model.switcher(), TransitionKind::cut);

    // Kept outside the lambda so that the failure message can print the last sampled colours.
    Rgb right, left;
    const auto showsTheStillOnTheRight = [&] {
        const auto program = model.engine().programPixelBuffer();
        if (!program) return false;
        right = pixelAt(*program, 0.75, 0.5);
        left = pixelAt(*program, 0.25, 0.5);
        return near(right, kRed, kGreen, kBlue) && near(left, 0, 0, 0);
    };
    EXPECT_TRUE(test::processEventsUntil(showsTheStillOnTheRight, 30))
        << "right " << right.r << "," << right.g << "," << right.b << " left " << left.r << ","
        << left.g << "," << left.b;
}

}  // namespace
}  // namespace qm
