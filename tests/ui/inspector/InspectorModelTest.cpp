/*
 * Drives real sliders and text fields over a full application model and checks that each edit
 * reaches live state at once while the files are written far less often. Time moves only through
 * f.queue.advance(), so save delays are measured exactly. Each test first lets the saves caused by
 * its own setup finish, then counts changes and watches files from that point on.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <filesystem>

#include "../mixer/FolderWrites.h"
#include "AppModelFixture.h"
#include "KitApplication.h"
#include "TempDir.h"
#include "app/LayoutStore.h"
#include "base/AppPaths.h"
#include "scene/SourcesStore.h"
#include "sources/TextSource.h"
#include "sources/WebOverlaySource.h"
#include "switcher/SwitcherEngine.h"
#include "ui/inspector/LayerInspector.h"
#include "ui/inspector/OverlayControls.h"
#include "ui/inspector/TextControls.h"
#include "ui/kit/SliderRow.h"

namespace qm {
namespace {

// Returns null without reporting a failure, so the caller has to assert on the result.
SliderRow* sliderNamed(QWidget& root, const QString& label) {
    for (SliderRow* row : root.findChildren<SliderRow*>())
        if (auto* text = row->findChild<QLabel*>(); text && text->text() == label) return row;
    return nullptr;
}

TEST(InspectorModelTest, ADragIsOneWritePerStepAndOneSaveOfEachFileAfterIt) {
    test::kitApplication();
    test::AppModelFixture f;
    AppModel& model = f.build();
    // With studio mode off an edit to Preview shows in Program too, which the loop below checks on
    // both scenes.
    model.switcher().setStudioMode(false);
    MixerScene show;
    show.name = "Show";
    LayerState cam("camera:a");
    show.layers.push_back(cam);
    model.layoutStore().add(show, "Show");
    const Uuid layout = model.layoutStore().layouts().back().id;
    model.layouts().applyLayoutWithTransition(layout, std::nullopt);
    // Gets the saves caused by the setup out of the way, so they are not counted as results of the
    // drag.
    f.queue.advance(1);
    model.flushSaves();

    SwitcherEngine& main = model.switcher();
    ASSERT_EQ(main.loadedLayoutID(), layout);
    // Read back from Preview after the layout is applied, since this is the id that selection
    // works with.
    const Uuid layerID = main.previewScene().layers.at(0).id;
    main.setSelectedLayerID(layerID);
    LayerInspector inspector(main, model.videoEffectPresets(), lookRenderingOf(model.engine()),
                             f.queue);
    QCoreApplication::processEvents();
    f.queue.advance(1);
    model.flushSaves();
    const auto session = applicationSupportFile("session.json");
    // Once the file is gone, its presence later proves a new write.
    std::filesystem::remove(session);

    int writes = 0, layoutSaves = 0;
    QObject::connect(&main, &SwitcherEngine::previewSceneChanged, [&] { ++writes; });
    QObject::connect(&model.layoutStore(), &LayoutStore::layoutsChanged, [&] { ++layoutSaves; });
    SliderRow* opacity = sliderNamed(inspector, "Opacity");
    ASSERT_TRUE(opacity);
    // Marks the slider as held, as a mouse drag would, so the edits count as one gesture until it
    // is released.
    opacity->slider()->setSliderDown(true);
    for (int step = 1; step <= 60; ++step) {
        // Each step moves 150 positions down to a new value, so 60 steps must give exactly 60
        // writes.
        opacity->slider()->setValue(kSliderSteps - step * 150);
        const float expected = static_cast<float>(sliderValue(kSliderSteps - step * 150, 0, 1));
        // Checked before any event is processed or the clock moves, so the write has to happen
        // inside setValue().
        EXPECT_FLOAT_EQ(main.store()->preview().layers.at(0).opacity, expected);
        EXPECT_FLOAT_EQ(main.store()->program().layers.at(0).opacity, expected);
        QCoreApplication::processEvents();
        f.queue.advance(1.0 / 60);
    }
    opacity->slider()->setSliderDown(false);
    EXPECT_EQ(writes, 60);
    // The clock has not moved since the release, so neither file may have been written, although
    // the drag itself took a second of manual time.
    model.flushSaves();
    EXPECT_EQ(layoutSaves, 0);
    EXPECT_FALSE(std::filesystem::exists(session));

    // The saves come in two stages: the layout is stored by 0.21 s after the release, while the
    // session file is still absent then and appears by 0.51 s.
    f.queue.advance(0.21);
    model.flushSaves();
    EXPECT_EQ(layoutSaves, 1);
    // The single save has to carry the last step of the drag, not an earlier one.
    EXPECT_FLOAT_EQ(model.layoutStore().layout(layout)->layers.at(0).opacity,
                    main.previewScene().layers.at(0).opacity);
    EXPECT_FALSE(std::filesystem::exists(session));
    f.queue.advance(0.3);
    model.flushSaves();
    EXPECT_TRUE(std::filesystem::exists(session));
    // Removed once more to show that two further seconds without an edit write nothing.
    std::filesystem::remove(session);
    f.queue.advance(2);
    model.flushSaves();
    EXPECT_EQ(layoutSaves, 1);
    EXPECT_FALSE(std::filesystem::exists(session));
}

// Every step of a Size drag and every keystroke of an overlay field reaches the saved source at
// once, while "sources.json" follows at most four times a second; a quit writes what is pending.
TEST(InspectorModelTest, SourceEditsReachTheRecordAtOnceAndTheFileAtMostFourTimesASecond) {
    test::kitApplication();
    test::AppModelFixture f;
    AppModel& model = f.build();
    SourcesStore& sources = model.sourcesStore();
    const std::string textID = model.library().addTextSource();
    const auto text = model.library().textSourceWithID(textID);
    ASSERT_TRUE(text);
    // The page declares one text parameter, "title", with an empty default. The panel offers it as
    // the line edit used below.
    const auto page = applicationSupportDirectory() / "overlay.html";
    test::writeFile(page, R"(<html><script id="qm-params" type="application/json">)"
                          R"([{"key":"title","label":"Title","type":"text","default":""}])"
                          "</script></html>");
    SavedSource overlayRecord;
    overlayRecord.id = "overlay:saves";
    overlayRecord.kind = SavedSource::Kind::overlay;
    overlayRecord.name = "Overlay";
    sources.upsert(overlayRecord);
    const auto overlay = std::make_shared<WebOverlaySource>(
        overlayRecord.id, "Overlay", page, std::map<std::string, std::string>{}, f.queue, f.clock);
    // Setup writes must be on disk before the folder is watched, or they would count towards the
    // drag.
    f.queue.advance(1);
    model.flushSaves();
    test::FolderWrites writes(applicationSupportDirectory(), "sources.json");
    ASSERT_TRUE(writes.valid());
    int published = 0;
    QObject::connect(&sources, &SourcesStore::savedChanged, [&] { ++published; });
    // Gives a default config when the record is missing, so the comparison fails on its values.
    const auto savedText = [&] {
        for (const auto& saved : sources.saved())
            if (saved.id == textID && saved.textConfig) return saved.textConfig->get<TextConfig>();
        return TextConfig{};
    };

    TextControls panel(text, {QStringLiteral("Noto Sans")});
    panel.show();
    SliderRow* size = sliderNamed(panel, "Size");
    ASSERT_TRUE(size);
    int renders = 0;
    size->slider()->setSliderDown(true);
    for (int step = 1; step <= 60; ++step) {
        // A different buffer after setValue() means the text was drawn again within that call;
        // comparing the references is enough.
        const PixelBufferRef before = text->latestPixelBuffer();
        // Asks for sizes 26, 28 and so on up to 144, so no step repeats the one before.
        size->slider()->setValue(sliderPosition(24 + step * 2, size->minimum(), size->maximum()));
        renders += text->latestPixelBuffer() != before;
        EXPECT_FLOAT_EQ(savedText().fontSize, text->config().fontSize);
        f.queue.advance(1.0 / 60);
    }
    size->slider()->setSliderDown(false);
    EXPECT_EQ(renders, 60);
    EXPECT_EQ(published, 60);
    f.queue.advance(1);
    sources.flush();
    const int dragWrites = writes.take();
    EXPECT_GE(dragWrites, 1);
    // The 60 steps last one second: one write at the start and one each quarter second after it
    // make five at most.
    EXPECT_LE(dragWrites, 5);

    OverlayControls overlayPanel(overlay, sources);
    overlayPanel.show();
    auto* field = overlayPanel.findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    field->setFocus();
    // Types "a" to "t" at 0.05 s apart, again one second in all, so the same limit of five
    // applies.
    for (int key = 0; key < 20; ++key) {
        QTest::keyClick(field, char('a' + key));
        f.queue.advance(0.05);
    }
    f.queue.advance(1);
    sources.flush();
    const int typingWrites = writes.take();
    EXPECT_GE(typingWrites, 1);
    EXPECT_LE(typingWrites, 5);

    // The first key writes at once, the second waits for its turn on the clock, which stands.
    QTest::keyClick(field, 'y');
    QTest::keyClick(field, 'z');
    // Raises the quit signal without quitting. The direct connection runs its handlers before the
    // next line, so the pending "z" must be on disk by then.
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    // A second store starts from the file, so it shows what was saved and not what the first one
    // holds in memory.
    SourcesStore reread;
    std::string title;
    for (const auto& saved : reread.saved())
        if (saved.id == overlayRecord.id && saved.overlayConfig)
            title = saved.overlayConfig->at("title");
    // Twenty letters from the typing loop, then "y" and "z"; a missing "z" would mean the pending
    // write was lost.
    EXPECT_EQ(title, "abcdefghijklmnopqrstyz");
}

}  // namespace
}  // namespace qm
