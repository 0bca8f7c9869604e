/*
 * Checks that edits made in the inspector show up in the pixels the compositor puts out. A plain
 * red still is the only layer, so a single sampled pixel tells whether it is visible, moved or
 * filtered. The engines run on the real clock, so each picture check polls until the expected
 * colour appears or the time runs out. Sliders are mostly moved with real mouse events, which
 * needs a shown window with a laid-out slider.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>

#include "KitApplication.h"
#include "QtEvents.h"
#include "RealClockAppModel.h"
#include "render/CompositorEngine.h"
#include "switcher/SwitcherEngine.h"
#include "ui/inspector/EffectsSection.h"
#include "ui/inspector/LayerInspector.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SliderRow.h"

namespace qm {
namespace {

std::filesystem::path writeRedStill(const std::filesystem::path& folder) {
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(Qt::red);
    const auto path = folder / "red.png";
    EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
    return path;
}

// The program pixel at canvas fractions (x, y), as red, green, blue.
std::optional<QColor> programPixel(CompositorEngine& engine, double x, double y) {
    // There may be no frame yet; that gives nullopt, which the polling caller takes as "not yet".
    PixelBufferRef frame = engine.programPixelBuffer();
    if (!frame) return std::nullopt;
    // The pixels must not be read before the buffer is ready.
    frame->waitUntilReady();
    // The clamp keeps a fraction of 1 inside the frame: at a width of 1920 it would give column
    // 1920, and the last one is 1919.
    const int px = std::min(frame->width() - 1, static_cast<int>(x * frame->width()));
    const int py = std::min(frame->height() - 1, static_cast<int>(y * frame->height()));
    const std::uint8_t* bgra = frame->row(py) + 4 * px;
    return QColor(bgra[2], bgra[1], bgra[0]);
}

// Allows 40 per channel for small colour shifts on the way through the compositor. Red, black and
// cyan differ by 255 in at least one channel, so they cannot be confused.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 40 && std::abs(a.green() - b.green()) <= 40 &&
           std::abs(a.blue() - b.blue()) <= 40;
}

// Rendering follows an edit after some delay, so this samples again and again for up to 15
// seconds.
bool programComesToShow(CompositorEngine& engine, double x, double y, const QColor& expected) {
    return test::processEventsUntil(
        [&] {
            auto pixel = programPixel(engine, x, y);
            return pixel && near(*pixel, expected);
        },
        15);
}

SliderRow* sliderNamed(QWidget& root, const QString& label) {
    for (SliderRow* row : root.findChildren<SliderRow*>())
        if (auto* text = row->findChild<QLabel*>(); text && text->text() == label) return row;
    return nullptr;
}

// Presses the slider's handle, drags it in steps to `position` and lets go.
void drag(QSlider& slider, int position) {
    // The style decides where the handle sits and how wide it is, so it is asked with the slider's
    // present range and value.
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.value();
    option.sliderValue = slider.value();
    const QRect handle = slider.style()->subControlRect(QStyle::CC_Slider, &option,
                                                        QStyle::SC_SliderHandle, &slider);
    const QPoint start = handle.center();
    // The handle's centre can travel the slider's width less one handle width. With a width of 200
    // and a handle of 20, the middle of the range is at 10 + 180 / 2 = 100.
    const int span = slider.width() - handle.width();
    const int endX = handle.width() / 2 +
                     span * (position - slider.minimum()) / (slider.maximum() - slider.minimum());
    // Pressing at the handle's centre grabs it where it is, so the later moves carry that centre
    // straight to the target.
    QTest::mousePress(&slider, Qt::LeftButton, {}, start);
    for (int i = 1; i <= 10; ++i) {
        // Ten even steps; the last lands exactly on endX, where the button is released.
        const QPoint at(start.x() + (endX - start.x()) * i / 10, start.y());
        // Built by hand to state that the left button is held during the move, without which it
        // would not be a drag.
        QMouseEvent move(QEvent::MouseMove, at, slider.mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&slider, &move);
        // Lets the inspector react between moves, so a refresh in the middle of a drag is covered
        // too.
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(endX, start.y()));
}

TEST(InspectorPictureTest, EditsReachTheProgramPictureOnTheRealEngines) {
    test::kitApplication();
    test::RealClockAppModel app;
    AppModel& model = app.build();
    SwitcherEngine& main = model.switcher();
    // Without studio mode the edits reach Program directly, and Program is what gets sampled.
    main.setStudioMode(false);
    const std::string id = model.library().addImageSource(writeRedStill(app.data.path()));
    // The image source may not be in the library at once, and the layer below refers to it by id.
    ASSERT_TRUE(
        test::processEventsUntil([&] { return model.library().sourceWithID(id) != nullptr; }, 10));
    main.addLayer(LayerState(id));
    // Adding a layer also selects it, and the inspector edits the selected layer.
    ASSERT_TRUE(main.selectedLayer());

    LayerInspector inspector(main, model.videoEffectPresets(), lookRenderingOf(model.engine()),
                             app.queue);
    inspector.resize(320, 1200);
    inspector.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inspector));
    QCoreApplication::processEvents();
    CompositorEngine& engine = model.engine();
    // A starting point: without red here first, the black expected after the opacity drag would
    // prove nothing.
    ASSERT_TRUE(programComesToShow(engine, 0.5, 0.5, Qt::red));

    SliderRow* opacity = sliderNamed(inspector, "Opacity");
    ASSERT_TRUE(opacity);
    drag(*opacity->slider(), 0);
    EXPECT_EQ(opacity->slider()->value(), 0);
    EXPECT_FLOAT_EQ(main.selectedLayer()->opacity, 0);
    EXPECT_TRUE(programComesToShow(engine, 0.5, 0.5, Qt::black));

    // Makes the layer visible again; at zero opacity the following position checks could not find
    // red.
    opacity->slider()->setValue(kSliderSteps);
    SliderRow* posX = sliderNamed(inspector, "Pos X");
    drag(*posX->slider(), kSliderSteps / 4);
    // A drag lands on whole pixels of a narrow slider, so the value is only near a quarter.
    EXPECT_NEAR(main.selectedLayer()->center.x, 0.25, 0.02);
    // Both points are needed: red at 0.25 shows the layer is still drawn, black at 0.85 shows it
    // has moved left and does not reach that far.
    EXPECT_TRUE(programComesToShow(engine, 0.25, 0.5, Qt::red));
    EXPECT_TRUE(programComesToShow(engine, 0.85, 0.5, Qt::black));

    // If no action carries this text, nothing is triggered and the colour check below fails.
    for (QAction* action : inspector.effects()->addButton()->menu()->actions())
        if (action->text() == "Invert") action->trigger();
    // Inverting (255, 0, 0) gives (0, 255, 255), which is cyan.
    EXPECT_TRUE(programComesToShow(engine, 0.25, 0.5, Qt::cyan));
}

}  // namespace
}  // namespace qm
