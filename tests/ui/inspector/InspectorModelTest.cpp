#include <gtest/gtest.h>

#include <QLabel>
#include <QSlider>
#include <filesystem>

#include "AppModelFixture.h"
#include "KitApplication.h"
#include "app/LayoutStore.h"
#include "base/AppPaths.h"
#include "switcher/SwitcherEngine.h"
#include "ui/inspector/LayerInspector.h"
#include "ui/kit/SliderRow.h"

namespace qm {
namespace {

SliderRow* sliderNamed(QWidget& root, const QString& label) {
    for (SliderRow* row : root.findChildren<SliderRow*>())
        if (auto* text = row->findChild<QLabel*>(); text && text->text() == label) return row;
    return nullptr;
}

TEST(InspectorModelTest, ADragIsOneWritePerStepAndOneSaveOfEachFileAfterIt) {
    test::kitApplication();
    test::AppModelFixture f;
    AppModel& model = f.build();
    model.switcher().setStudioMode(false);
    MixerScene show;
    show.name = "Show";
    LayerState cam("camera:a");
    show.layers.push_back(cam);
    model.layoutStore().add(show, "Show");
    const Uuid layout = model.layoutStore().layouts().back().id;
    model.applyLayoutWithTransition(layout, std::nullopt);
    f.queue.advance(1);
    model.flushSaves();

    SwitcherEngine& main = model.switcher();
    ASSERT_EQ(main.loadedLayoutID(), layout);
    const Uuid layerID = main.previewScene().layers.at(0).id;
    main.setSelectedLayerID(layerID);
    LayerInspector inspector(main, model.videoEffectPresets(), lookRenderingOf(model.engine()),
                             f.queue);
    QCoreApplication::processEvents();
    f.queue.advance(1);
    model.flushSaves();
    const auto session = applicationSupportFile("session.json");
    std::filesystem::remove(session);

    int writes = 0, layoutSaves = 0;
    QObject::connect(&main, &SwitcherEngine::previewSceneChanged, [&] { ++writes; });
    QObject::connect(&model.layoutStore(), &LayoutStore::layoutsChanged, [&] { ++layoutSaves; });
    SliderRow* opacity = sliderNamed(inspector, "Opacity");
    ASSERT_TRUE(opacity);
    opacity->slider()->setSliderDown(true);
    for (int step = 1; step <= 60; ++step) {
        opacity->slider()->setValue(kSliderSteps - step * 150);
        const float expected = static_cast<float>(sliderValue(kSliderSteps - step * 150, 0, 1));
        EXPECT_FLOAT_EQ(main.store()->preview().layers.at(0).opacity, expected);
        EXPECT_FLOAT_EQ(main.store()->program().layers.at(0).opacity, expected);
        QCoreApplication::processEvents();
        f.queue.advance(1.0 / 60);
    }
    opacity->slider()->setSliderDown(false);
    EXPECT_EQ(writes, 60);
    model.flushSaves();
    EXPECT_EQ(layoutSaves, 0);
    EXPECT_FALSE(std::filesystem::exists(session));

    f.queue.advance(0.21);
    model.flushSaves();
    EXPECT_EQ(layoutSaves, 1);
    EXPECT_FLOAT_EQ(model.layoutStore().layout(layout)->layers.at(0).opacity,
                    main.previewScene().layers.at(0).opacity);
    EXPECT_FALSE(std::filesystem::exists(session));
    f.queue.advance(0.3);
    model.flushSaves();
    EXPECT_TRUE(std::filesystem::exists(session));
    std::filesystem::remove(session);
    f.queue.advance(2);
    model.flushSaves();
    EXPECT_EQ(layoutSaves, 1);
    EXPECT_FALSE(std::filesystem::exists(session));
}

}  // namespace
}  // namespace qm
