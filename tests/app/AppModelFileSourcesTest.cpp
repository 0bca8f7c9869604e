#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>

#include "AppModelFixture.h"
#include "IndexedClip.h"
#include "LogCapture.h"
#include "WaitUntil.h"
#include "app/MediaFolders.h"
#include "render/CompositorEngine.h"
#include "scene/SourcesStore.h"
#include "scene/StaticSource.h"
#include "sources/LoopingVideoSource.h"
#include "sources/ShapeConfig.h"
#include "sources/TextSource.h"
#include "switcher/SwitcherEngine.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::AppModelFixture;

class FileSources : public testing::Test {
  protected:
    AppModel& build() { return f.build(); }
    // Runs the main queue until `done`, while the decode queue works.
    bool pumpUntil(const std::function<bool()>& done) {
        return test::waitUntil([&] {
            f.queue.runDue();
            return done();
        });
    }
    // A red 64×36 picture written outside the data folder, as a PNG unless `format` says.
    fs::path writeRedPNG(const std::string& name, const char* format = "PNG") {
        QImage image(64, 36, QImage::Format_RGB32);
        image.fill(Qt::red);
        const auto path = f.data.path() / "outside" / name;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), format));
        return path;
    }
    std::size_t sourceCount() { return f.model->library().sources().size(); }
    // Lets registered sources finish their starts, which run on the start queue.
    bool settleStarts() {
        return pumpUntil([&] { return f.model->library().startingIDs().empty(); });
    }

    AppModelFixture f;
};

TEST_F(FileSources, AnImageBecomesAStillShownOnAir) {
    auto& model = build();
    const auto png = writeRedPNG("logo.png");
    const auto id = model.library().addImageSource(png);
    const fs::path inUse = id.substr(std::string("image:").size());
    EXPECT_EQ(inUse.parent_path(), appSupportSubfolder("Images"));
    ASSERT_TRUE(pumpUntil([&] { return model.library().sourceWithID(id) != nullptr; }));

    const auto source = model.library().sourceWithID(id);
    EXPECT_TRUE(dynamic_cast<StaticSource*>(source.get()));
    EXPECT_EQ(source->displayName(), "logo");
    ASSERT_EQ(model.sourcesStore().saved().size(), 1u);
    const auto& saved = model.sourcesStore().saved()[0];
    EXPECT_EQ(saved.id, id);
    EXPECT_EQ(saved.kind, SavedSource::Kind::image);
    EXPECT_EQ(saved.name, "logo");
    EXPECT_EQ(saved.filePath, inUse.string());
    EXPECT_FALSE(saved.trimStart || saved.trimEnd || saved.rtspURL);

    LayerState layer(id);
    layer.size = {1, 1};
    model.switcher().addLayer(layer);
    model.layouts().take(model.switcher(), TransitionKind::cut);
    f.queue.runDue();
    ASSERT_EQ(model.switcher().programScene().layers.size(), 1u);
    ASSERT_TRUE(model.engine().latestFrame(id));
    f.tick();
    const auto frames = f.vcam->frames();
    ASSERT_FALSE(frames.empty());
    frames.back()->waitUntilReady();
    const auto* pixel = frames.back()->row(540) + 4 * 960;
    EXPECT_EQ((std::array{pixel[0], pixel[1], pixel[2], pixel[3]}),
              (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
}

TEST_F(FileSources, ImageAddsTable) {
    test::LogCapture systemLog;
    auto& model = build();
    const auto outside = writeRedPNG("twice.png");
    const auto first = model.library().addImageSource(outside);
    const auto second = model.library().addImageSource(outside);
    EXPECT_NE(first, second);
    model.library().addImageSource(writeRedPNG("still.webp", "WEBP"));
    model.library().addImageSource(writeRedPNG("still.tif", "TIFF"));
    ASSERT_TRUE(pumpUntil([&] { return sourceCount() == 4; }));

    // A file already in the data folder is used in place, and only once.
    const fs::path inside = first.substr(std::string("image:").size());
    EXPECT_EQ(model.library().addImageSource(inside), first);

    const auto unreadable = f.data.path() / "outside" / "broken.png";
    test::writeFile(unreadable, "not a picture");
    const auto fifo = f.data.path() / "outside" / "pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& bad : {unreadable, fifo, f.data.path() / "missing.png"}) {
        SCOPED_TRACE(bad.string());
        EXPECT_TRUE(model.library().addImageSource(bad).starts_with("image:"));
    }
    const auto logBefore = model.messageLog().lines().size();
    // The decode queue handles work in order: one more good image marks the end of the bad ones.
    model.library().addImageSource(writeRedPNG("marker.png"));
    ASSERT_TRUE(pumpUntil([&] { return sourceCount() == 5; }));
    EXPECT_EQ(model.sourcesStore().saved().size(), 5u);
    EXPECT_EQ(model.messageLog().lines().size(), logBefore);
}

TEST_F(FileSources, ClipsAreCopiedRegisteredAndKeepTheirTrim) {
    auto& model = build();
    const auto movie = f.data.path() / "outside" / "intro.mp4";
    fs::create_directories(movie.parent_path());
    ASSERT_TRUE(test::writeIndexedClip(movie, {.frames = 30}));

    const auto id = model.library().addClipSource(movie);
    EXPECT_EQ(model.library().addClipSource(fs::path(id.substr(5))), id);
    ASSERT_EQ(sourceCount(), 1u);
    auto* clip = dynamic_cast<LoopingVideoSource*>(model.library().sources()[0].get());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->fileURL().parent_path(), clipsFolderURL());
    ASSERT_EQ(model.sourcesStore().saved().size(), 1u);
    EXPECT_EQ(model.sourcesStore().saved()[0].kind, SavedSource::Kind::clip);
    EXPECT_EQ(model.sourcesStore().saved()[0].filePath, clip->fileURL().string());
    EXPECT_EQ(model.sourcesStore().saved()[0].name, "intro");
    EXPECT_EQ(clip->displayName(), "intro");

    ASSERT_TRUE(settleStarts());
    clip->setTrim(0.25, 0.75);
    EXPECT_FALSE(model.sourcesStore().saved()[0].trimStart);  // written on the main queue
    f.queue.runDue();
    EXPECT_EQ(model.sourcesStore().saved()[0].trimStart, 0.25);
    EXPECT_EQ(model.sourcesStore().saved()[0].trimEnd, 0.75);

    // A FIFO is never handed to the decoder.
    const auto fifo = f.data.path() / "outside" / "pipe.mp4";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    model.library().addClipSource(fifo);
    EXPECT_EQ(sourceCount(), 1u);
}

TEST_F(FileSources, SavedFileSourcesComeBackUnderTheirIds) {
    const auto movie = f.data.path() / "outside" / "loop.mp4";
    fs::create_directories(movie.parent_path());
    ASSERT_TRUE(test::writeIndexedClip(movie, {.frames = 30}));
    const auto png = writeRedPNG("still.png");
    {
        auto& model = build();
        model.library().addClipSource(movie);
        auto* clip = dynamic_cast<LoopingVideoSource*>(model.library().sources()[0].get());
        ASSERT_TRUE(settleStarts());
        clip->setTrim(0, 0.5);
        model.library().addImageSource(png);
        ASSERT_TRUE(pumpUntil([&] { return sourceCount() == 2; }));
        model.library().addBlackStill();
        ASSERT_TRUE(settleStarts());
        f.model.reset();
    }
    auto& model = build();
    const auto saved = model.sourcesStore().saved();
    ASSERT_EQ(saved.size(), 3u);
    for (const auto& record : saved) {
        SCOPED_TRACE(record.id);
        EXPECT_TRUE(model.library().restoreSavedSource(record));
        EXPECT_FALSE(model.library().restoreSavedSource(record));  // already there
    }
    ASSERT_EQ(sourceCount(), 3u);
    ASSERT_TRUE(settleStarts());
    auto* clip = dynamic_cast<LoopingVideoSource*>(model.library().sourceWithID(saved[0].id).get());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->trimStart(), 0);
    EXPECT_EQ(clip->trimEnd(), 0.5);
    EXPECT_TRUE(model.engine().latestFrame(saved[1].id));
    EXPECT_EQ(model.layouts().muteSourceID(), "still:black");

    auto missing = saved[0];
    missing.id = "clip:/gone.mp4";
    missing.filePath = "/gone.mp4";
    auto noPath = saved[1];
    noPath.id = "image:none";
    noPath.filePath.reset();
    for (const auto& record : {missing, noPath})
        EXPECT_FALSE(model.library().restoreSavedSource(record));
    EXPECT_EQ(sourceCount(), 3u);
}

// Sources the device refresh rebuilds from their records come back on air with the session.
TEST_F(FileSources, ClipsTextsAndShapesOnAirComeBackWithTheSessionAtTheDeviceRefresh) {
    test::ensureGuiApplication();
    const auto movie = f.data.path() / "outside" / "loop.mp4";
    fs::create_directories(movie.parent_path());
    ASSERT_TRUE(test::writeIndexedClip(movie, {.frames = 30}));
    std::vector<std::string> ids;
    {
        auto& model = build();
        ids.push_back(model.library().addClipSource(movie));
        ids.push_back(model.library().addTextSource());
        ids.push_back(model.library().addShapeSource(ShapeType::circle));
        auto text = model.library().textSourceWithID(ids[1])->config();
        text.text = "Lower third";
        model.library().textSourceWithID(ids[1])->setConfig(text);
        for (const auto& id : ids) model.switcher().addLayer(LayerState(id));
        model.layouts().take(model.switcher(), TransitionKind::cut);
        ASSERT_TRUE(settleStarts());
        model.sessions().saveSession();
        f.model.reset();
        f.queue.runDue();
    }
    auto& model = build();
    ASSERT_EQ(model.switcher().programScene().layers.size(), 3u);
    model.refreshDevices();
    EXPECT_EQ(sourceCount(), 3u);
    EXPECT_EQ(model.library().displayNameForSource(ids[1]), "Lower third");
    EXPECT_TRUE(test::waitUntil([&] {
        f.queue.advance(1.0 / 30);
        return std::all_of(ids.begin(), ids.end(), [&](const auto& id) {
            return model.engine().latestFrame(id) != nullptr;
        });
    }));
    ASSERT_TRUE(settleStarts());
}

}  // namespace
}  // namespace qm
