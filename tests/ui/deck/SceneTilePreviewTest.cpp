/*
 * Checks when a scene tile carries a live preview and that the preview really shows the scene. The
 * fixture saves a plain red image, makes it the only layer of a scene and stores that scene as the
 * sole layout. Each test then builds a tile view for a scene id at a chosen cell size; the picture
 * test also drives the compositor by ticking the fixture until red arrives.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "DeckFixture.h"
#include "QtEvents.h"
#include "app/LayoutStore.h"
#include "ui/deck/DeckTileView.h"
#include "ui/deck/TileFace.h"
#include "ui/kit/GpuPreviewView.h"

namespace qm {
namespace {

using Case = DeckAction::Case;

// Scene tiles over the model's own compositor on the machine's GPU (llvmpipe without one).
class SceneTilePreviewTest : public ::testing::Test {
  protected:
    SceneTilePreviewTest() {
        QImage still(320, 180, QImage::Format_RGB32);
        still.fill(QColor(255, 0, 0));
        const auto file = d.f.data.path() / "red.png";
        still.save(QString::fromStdString(file.string()));
        scene.name = "Red";
        LayerState layer(d.model().library().addImageSource(file));
        scene.layers.push_back(layer);
        d.model().layoutStore().setLayouts({scene});
    }
    std::unique_ptr<DeckTileView> view(const Uuid& sceneID, std::int64_t w, std::int64_t h) {
        const DeckTile tile =
            d.addTile(DeckAction::withID(Case::loadLayout, sceneID), [&](DeckTile& t) {
                t.cellW = w;
                t.cellH = h;
            });
        auto made = std::make_unique<DeckTileView>(
            d.services(), tile, tileLook(d.model().deck().deckView(), tile), false, false);
        // A cell is 72 pixels and the tile gives up 8 for spacing, so 2 x 2 cells make 136 x 136
        // and 2 x 1 make 136 x 64.
        made->resize(int(w) * 72 - 8, int(h) * 72 - 8);
        made->show();
        return made;
    }
    test::DeckFixture d;
    MixerScene scene;
};

TEST_F(SceneTilePreviewTest, ATwoByTwoSceneTileShowsItsScenesPicture) {
    auto v = view(scene.id, 2, 2);
    ASSERT_TRUE(v->preview());
    // Frames reach the preview some time after a tick, so ticking, running the queue and grabbing
    // the widget repeat until the centre is red. The limits leave room for small colour shifts in
    // rendering.
    const bool red = test::processEventsUntil(
        [&] {
            d.f.tick();
            d.f.queue.runDue();
            const QImage picture = v->preview()->grab().toImage();
            const QRgb centre = picture.pixel(picture.width() / 2, picture.height() / 2);
            return qRed(centre) > 200 && qGreen(centre) < 60 && qBlue(centre) < 60;
        },
        20);
    EXPECT_TRUE(red);
    // The tile is square, yet the preview inside it keeps the 16:9 shape of the picture.
    EXPECT_NEAR(double(v->preview()->width()) / v->preview()->height(), 16.0 / 9.0, 0.1);
}

TEST_F(SceneTilePreviewTest, SmallerAndMissingSceneTilesShowTheirIcon) {
    // One cell row is too low for a preview, so the scene's icon is shown instead.
    auto strip = view(scene.id, 2, 1);
    EXPECT_FALSE(strip->preview());
    EXPECT_EQ(strip->face()->look().symbol, "rectangle.3.group");
    // Large enough for a preview, but the id belongs to no layout, so the tile falls back to the
    // question mark.
    auto missing = view(Uuid::generate(), 2, 2);
    EXPECT_FALSE(missing->preview());
    EXPECT_EQ(missing->face()->look().symbol, "questionmark.square.dashed");
}

}  // namespace
}  // namespace qm
