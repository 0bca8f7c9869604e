/*
 * Drives a LayerInspector through its Qt widgets and checks its link with the switcher in both
 * directions. A typical test puts a prepared layer on with select, lets the widgets catch up with
 * settle, operates a control, and then compares layer() with what the rows show. The writes
 * counter tells a control that changed the layer from one that only displayed it. Widgets are
 * looked up by title, label or button text, so renaming one in the inspector breaks the lookups
 * here.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QMenu>
#include <cmath>

#include "InspectorFixture.h"
#include "LogCapture.h"
#include "scene/Corner.h"
#include "ui/inspector/EffectsSection.h"
#include "ui/inspector/LayerBinding.h"
#include "ui/inspector/LayerInspectorRules.h"
#include "ui/inspector/VideoFilterEditor.h"
#include "ui/kit/ColourWell.h"

namespace qm {
namespace {

using test::InspectorFixture;

class LayerInspectorTest : public ::testing::Test, public InspectorFixture {};

// Width and height differ on purpose: a result derived from the width alone, or a size made
// square, can then be told from one that kept the height.
LayerState sample() {
    LayerState layer("cam");
    layer.size = {0.5, 0.3};
    return layer;
}

TEST_F(LayerInspectorTest, ShowsRowsOnlyForASelectedLayerOnPreview) {
    EXPECT_FALSE(inspector().showsLayer());
    // With no layer to edit, the request to open the looks must leave no sheet behind.
    inspector().openLooks();
    EXPECT_EQ(inspector().looksSheet(), nullptr);

    // An ID that belongs to no layer counts as no selection, so a stale selection cannot bring up
    // the rows.
    switcher.setSelectedLayerID(Uuid::generate());
    settle();
    EXPECT_FALSE(inspector().showsLayer());

    const LayerState layer = select(sample());
    settle();
    EXPECT_TRUE(inspector().showsLayer());
    EXPECT_TRUE(inspector().lockedNote()->isHidden());
    EXPECT_TRUE(inspector().editingBlock()->isEnabled());
    for (const char* title : {"Selected layer", "Animation", "Effects", "Masking (cut regions)"})
        EXPECT_TRUE(inspector().findChild<QWidget*>(title)) << title;

    switcher.removeLayer(layer.id, true);
    settle();
    EXPECT_FALSE(inspector().showsLayer());
}

TEST_F(LayerInspectorTest, ALockedLayerShowsTheNoteAndDisablesEveryControl) {
    LayerState layer = sample();
    layer.locked = true;
    select(layer);
    EXPECT_FALSE(inspector().lockedNote()->isHidden());
    EXPECT_FALSE(inspector().editingBlock()->isEnabled());
    // isEnabled also reports false when an ancestor is disabled, so disabling the block is enough
    // to satisfy this for every slider inside it.
    for (QWidget* control : inspector().editingBlock()->findChildren<QAbstractSlider*>())
        EXPECT_FALSE(control->isEnabled());
    EXPECT_FALSE(inspector().effects()->addButton()->isEnabled());

    // The local copy keeps the selected layer's ID, so this update unlocks the same layer and the
    // selection does not have to change.
    layer.locked = false;
    switcher.updateLayer(layer);
    settle();
    EXPECT_TRUE(inspector().lockedNote()->isHidden());
    EXPECT_TRUE(inspector().effects()->addButton()->isEnabled());
}

TEST_F(LayerInspectorTest, TheSourcePanelsComeFromTheirFactoriesAndAreAbsentWithoutOne) {
    // Records the source ID of each call to the first factory, which lets the test count calls as
    // well as check their order.
    std::vector<std::string> asked;
    // Replaces the inspector with one that has both panel factories. A factory returns nullptr for
    // a source it does not serve, and a widget it does return ends up in the inspector's tree,
    // where findChild can reach it by object name.
    view = std::make_unique<LayerInspector>(
        switcher, store, rendering, queue,
        LayerInspectorPanels{[&](const LayerState& l) -> QWidget* {
                                 asked.push_back(l.sourceID);
                                 if (l.sourceID != "shape:1") return nullptr;
                                 auto* panel = new QWidget;
                                 panel->setObjectName("ShapeControls");
                                 return panel;
                             },
                             [](const LayerState& l) -> QWidget* {
                                 if (l.sourceID != "overlay:1") return nullptr;
                                 auto* section = new QWidget;
                                 section->setObjectName("Overlay settings");
                                 return section;
                             }});
    select(LayerState("camera:x"));
    settle();
    EXPECT_EQ(inspector().findChild<QWidget*>("ShapeControls"), nullptr);
    select(LayerState("shape:1"));
    settle();
    EXPECT_NE(inspector().findChild<QWidget*>("ShapeControls"), nullptr);
    // One call per selected layer: building the panel again on a later refresh would add a
    // repeated ID here.
    EXPECT_EQ(asked, (std::vector<std::string>{"camera:x", "shape:1"}));

    // The overlay's settings stay editable on a locked layer.
    LayerState overlay("overlay:1");
    overlay.locked = true;
    select(overlay);
    settle();
    auto* settings = inspector().findChild<QWidget*>("Overlay settings");
    ASSERT_TRUE(settings);
    // Qt disables the children of a disabled widget, so both checks can hold together only while
    // the settings sit outside the editing block.
    EXPECT_FALSE(inspector().editingBlock()->isEnabled());
    EXPECT_TRUE(settings->isEnabled());
}

TEST_F(LayerInspectorTest, SnapPutsTheLayerIntoTheCornerByItsWidth) {
    struct Case {
        const char* button;
        Point center;
    };
    // The centre lies half the width plus a margin of 0.04 from both edges: 0.25 + 0.04 = 0.29,
    // and 1 - 0.29 = 0.71. Using the height 0.3 for the vertical distance would give 0.19 and 0.81
    // instead.
    const Case cases[] = {{"topRight", {0.71, 0.29}}, {"bottomLeft", {0.29, 0.71}}};
    select(sample());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        for (auto* button : inspector().findChildren<QToolButton*>())
            if (button->accessibleName() == c.button) button->click();
        settle();
        EXPECT_NEAR(layer().center.x, c.center.x, 1e-9);
        EXPECT_NEAR(layer().center.y, c.center.y, 1e-9);
        EXPECT_EQ(layer().size, (Size{0.5, 0.3}));
    }
}

// One or more slider moves from a start layer, then what was written and what the rows show.
struct Gesture {
    const char* row;
    // In the row's own unit, not a slider position. Scale therefore takes a base-10 logarithm,
    // while Zoom takes the factor itself.
    double value;
};
// One table row of the geometry test. start changes a fresh sample(), the gestures run in order on
// that layer, and the remaining members are the expectations. A null written and empty lists are
// allowed, which suits cases that only display a layer.
struct GeometryCase {
    const char* name;
    std::function<void(LayerState&)> start;
    std::vector<Gesture> gestures;
    std::function<void(const LayerState&)> written;
    std::vector<std::pair<const char*, const char*>> readouts;
    std::vector<std::pair<const char*, int>> positions;
};

// The tolerance is wide because zoom and pan pass through whole slider steps, so the values that
// reach the crop are only close to the ones asked for.
void expectCrop(const Rect& crop, Rect expected) {
    EXPECT_NEAR(crop.origin.x, expected.origin.x, 2e-3);
    EXPECT_NEAR(crop.origin.y, expected.origin.y, 2e-3);
    EXPECT_NEAR(crop.size.width, expected.size.width, 2e-3);
    EXPECT_NEAR(crop.size.height, expected.size.height, 2e-3);
}

TEST_F(LayerInspectorTest, GeometryRowsReadAndWriteTheLayer) {
    // Builds a start function for a given crop. The rectangle is captured by value because the
    // function runs later, when the argument no longer exists.
    const auto crop = [](Rect r) { return [r](LayerState& l) { l.cropRect = r; }; };
    const GeometryCase cases[] = {
        {"scale 0.5 reads 50%",
         [](LayerState&) {},
         {},
         nullptr,
         {{"Scale", "50%"}},
         {{"Scale", sliderPosition(std::log10(0.5), kScaleSliderMin, kScaleSliderMax)}}},
        {"scale to log10 0.6 writes a square size",
         [](LayerState&) {},
         {{"Scale", std::log10(0.6)}},
         [](const LayerState& l) {
             EXPECT_NEAR(l.size.width, 0.6, 1e-3);
             // Both sides get the same number, so the sample's height of 0.3 is not kept in
             // proportion.
             EXPECT_EQ(l.size.width, l.size.height);
         },
         {{"Scale", "60%"}},
         {}},
        {"a width of 0.01 sits at the left end",
         [](LayerState& l) {
             // log10 of 0.01 is -2, the left end of the scale row.
             l.size = {0.01, 0.01};
         },
         {},
         nullptr,
         {{"Scale", "1%"}},
         {{"Scale", 0}}},
        {"a width of 41 sits at the right end",
         [](LayerState& l) {
             // The slider stops at its right end while the readout keeps the real 41 * 100 =
             // 4100%, so a layer larger than the row's range is still reported truthfully.
             l.size = {41, 41};
         },
         {},
         nullptr,
         {{"Scale", "4100%"}},
         {{"Scale", kSliderSteps}}},
        {"zoom 2, pan X 1, zoom 4",
         crop({{0, 0}, {1, 1}}),
         {{"Zoom", 2}, {"Pan X", 1}, {"Zoom", 4}},
         [](const LayerState& l) {
             // Zoom 2 gives side 0.5, pan X 1 moves the origin to 0.5, and zoom 4 gives side 0.25
             // with the pan kept, so x becomes 1 * 0.75.
             expectCrop(l.cropRect, {{0.75, 0}, {0.25, 0.25}});
         },
         {{"Zoom", "4.0×"}},
         {}},
        {"a manual crop reads its pan and zoom 2 squares it",
         crop({{0.2, 0.1}, {0.5, 0.8}}),
         {{"Zoom", 3}, {"Zoom", 2}},
         [](const LayerState& l) {
             // The crop already reads as zoom 2, and a Qt slider signals nothing when set to the
             // position it holds. Moving to 3 first turns the return to 2 into a real change.
             expectCrop(l.cropRect, {{0.2, 0.25}, {0.5, 0.5}});
         },
         {},
         {}},
        {"a narrow crop reads its real zoom",
         crop({{0, 0}, {0.1, 0.1}}),
         {},
         nullptr,
         {{"Zoom", "10.0×"}},
         {{"Zoom", kSliderSteps}}},
        {"a crop width of 0", crop({{0, 0}, {0, 1}}), {}, nullptr, {{"Zoom", "10000.0×"}}, {}},
        {"rotation of -π",
         [](LayerState& l) { l.rotation = static_cast<float>(-M_PI); },
         {},
         nullptr,
         {{"Rotation", "-180°"}},
         {}},
        {"opacity and position",
         [](LayerState&) {},
         {{"Opacity", 0.25}, {"Pos X", 0.75}, {"Pos Y", 0.1}},
         [](const LayerState& l) {
             EXPECT_NEAR(l.opacity, 0.25, 1e-4);
             EXPECT_NEAR(l.center.x, 0.75, 1e-4);
             EXPECT_NEAR(l.center.y, 0.1, 1e-4);
         },
         {},
         {}},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        LayerState start = sample();
        c.start(start);
        select(start);
        settle();
        // Pan has to be read before the gestures rewrite the crop. The cases are picked by the
        // start of their name, so renaming one silently drops these two checks.
        if (std::string(c.name).starts_with("a manual crop")) {
            EXPECT_EQ(slider("Pan X")->slider()->value(), sliderPosition(0.4, 0, 1));
            EXPECT_EQ(slider("Pan Y")->slider()->value(), sliderPosition(0.5, 0, 1));
        }
        for (const Gesture& g : c.gestures) move(g.row, g.value);
        // Each move must cause exactly one write, and cases without gestures must cause none,
        // which proves that showing a layer does not write rounded slider values back.
        EXPECT_EQ(writes, static_cast<int>(c.gestures.size()));
        if (c.written) c.written(layer());
        for (const auto& [row, text] : c.readouts)
            EXPECT_EQ(slider(row)->readout()->text(), QString::fromUtf8(text)) << row;
        // Checked apart from the text because the two may differ: beyond the range the position is
        // clamped and the readout is not.
        for (const auto& [row, position] : c.positions)
            EXPECT_EQ(slider(row)->slider()->value(), position) << row;
    }
}

TEST_F(LayerInspectorTest, ResetZoomAndTheAspectLock) {
    LayerState start = sample();
    start.cropRect = {{0.2, 0.1}, {0.5, 0.8}};
    select(start);
    child<QToolButton>("Reset zoom")->click();
    settle();
    EXPECT_EQ(layer().cropRect, (Rect{{0, 0}, {1, 1}}));

    const LayerState before = layer();
    // The reset above wrote to the layer, so the count starts again before the lock is clicked.
    writes = 0;
    QCheckBox* lock = child<QCheckBox>("Lock aspect ratio");
    EXPECT_TRUE(lock->isChecked());
    lock->click();
    settle();
    // The lock is held by the switcher and not by the layer, so toggling it leaves the layer equal
    // and adds no write.
    EXPECT_FALSE(switcher.lockAspectRatio());
    EXPECT_EQ(layer(), before);
    EXPECT_EQ(writes, 0);
}

TEST_F(LayerInspectorTest, EveryPositionADragPassesIsOneWrite) {
    select(sample());
    SliderRow* opacity = slider("Opacity");
    // Puts the slider into the pressed state, as during a drag, so the steps below are tested as
    // movement under a held handle.
    opacity->slider()->setSliderDown(true);
    for (int step = 1; step <= 40; ++step) {
        // A hundred positions are one percent of the range, so step 40 ends at opacity 0.6.
        // Opacity starts at 1, which makes the first step a change too.
        opacity->slider()->setValue(kSliderSteps - step * 100);
        settle();
        EXPECT_NEAR(layer().opacity, 1 - step * 0.01, 1e-4);
    }
    opacity->slider()->setSliderDown(false);
    // Forty steps give forty writes: none is held back until release, and neither press nor
    // release adds one.
    EXPECT_EQ(writes, 40);
}

TEST_F(LayerInspectorTest, DecorationsAndKeyingShowTheirFieldsAndWriteThem) {
    LayerState start = sample();
    // Four different radii show which corner the "All" row reads.
    start.corners = {0.1f, 0.2f, 0.3f, 0.4f};
    // Lies inside the Softness range of 0 to 0.5 but at or beyond the end of Edge softness, which
    // the two key modes below rely on.
    start.keySmoothness = 0.45f;
    select(start);
    // A collapsed group would hide its rows whatever the key mode, so the visibility checks need
    // the groups open.
    for (auto* group : inspector().findChildren<Collapsible*>()) group->setExpanded(true);
    settle();

    // Rounding: "All" shows the top left and writes all four.
    EXPECT_EQ(slider("All")->slider()->value(), sliderPosition(0.1, 0, 0.5));
    move("All", 0.25);
    EXPECT_EQ(layer().corners, (CornerRadii{0.25f, 0.25f, 0.25f, 0.25f}));

    // Keying by mode.
    auto* mode = child<QLabel>("Mode")->parentWidget()->findChildren<QComboBox*>().front();
    EXPECT_EQ(mode->currentText(), "None");
    EXPECT_TRUE(slider("Threshold")->isHidden() || !slider("Threshold")->isVisibleTo(&inspector()));
    // Changing the index in code does not make QComboBox emit activated, which is reserved for a
    // user's choice, so the test emits it itself. The same pair of calls is needed wherever a
    // picker is operated.
    mode->setCurrentIndex(1);
    emit mode->activated(1);
    settle();
    EXPECT_EQ(layer().keyMode, KeyMode::chroma);
    EXPECT_TRUE(slider("Threshold")->isVisibleTo(&inspector()));
    EXPECT_EQ(slider("Softness")->slider()->value(), sliderPosition(0.45, 0, 0.5));
    mode->setCurrentIndex(2);
    emit mode->activated(2);
    settle();
    // The same stored 0.45 is shown at the right end here, yet the layer keeps it: clamping
    // affects the display and is not written back.
    EXPECT_EQ(slider("Edge softness")->slider()->value(), kSliderSteps);
    EXPECT_FLOAT_EQ(layer().keySmoothness, 0.45f);
    EXPECT_FALSE(slider("Threshold")->isVisibleTo(&inspector()));
}

TEST_F(LayerInspectorTest, ColourWellsStoreOpacityOnlyForTheBorder) {
    LayerState start = sample();
    start.keyMode = KeyMode::chroma;
    select(start);
    for (auto* group : inspector().findChildren<Collapsible*>()) group->setExpanded(true);
    settle();
    // Both kinds of well share one class, so they are told apart by the text of their label.
    std::map<QString, ColourWell*> wells;
    for (auto* well : inspector().findChildren<ColourWell*>())
        wells[well->findChild<QLabel*>()->text()] = well;

    ColourWell* key = wells.at("Key colour");
    key->openDialog();
    ASSERT_TRUE(key->dialog());
    EXPECT_FALSE(key->dialog()->testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_TRUE(key->dialog()->testOption(QColorDialog::DontUseNativeDialog));
    key->dialog()->setCurrentColor(QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.3f));
    settle();
    // The chosen colour had alpha 0.3, but the key colour is stored opaque.
    EXPECT_FLOAT_EQ(layer().keyColor.a, 1);
    EXPECT_NEAR(layer().keyColor.b, 0.6, 1e-2);
    key->dialog()->close();

    ColourWell* border = wells.at("Border color");
    border->openDialog();
    EXPECT_TRUE(border->dialog()->testOption(QColorDialog::ShowAlphaChannel));
    writes = 0;
    int changes = 0;
    // How many signals the dialog emits for one new colour is up to Qt, so the writes are compared
    // with a count taken here and not with a fixed number.
    QObject::connect(border->dialog(), &QColorDialog::currentColorChanged, [&] { ++changes; });
    border->dialog()->setCurrentColor(QColor::fromRgbF(1, 0, 0, 0.5f));
    settle();
    EXPECT_GE(changes, 1);
    EXPECT_EQ(writes, changes);
    EXPECT_NEAR(layer().borderColor.a, 0.5, 1e-2);
    EXPECT_NEAR(border->color().alphaF(), 0.5, 1e-2);
    border->dialog()->close();
}

TEST_F(LayerInspectorTest, TheCornerPinToggleAddsResetsAndRemovesTheFullFramePin) {
    select(sample());
    group("Corner pin (skew)")->setExpanded(true);
    settle();
    QToolButton* reset = child<QToolButton>("Reset to full frame");
    EXPECT_FALSE(reset->isVisibleTo(&inspector()));
    child<QCheckBox>("Corner pin")->click();
    settle();
    EXPECT_EQ(layer().cornerPin, fullFramePin());
    EXPECT_TRUE(reset->isVisibleTo(&inspector()));

    // Stands in for a corner moved elsewhere: the pin now differs from the full frame, so the
    // reset has something to undo.
    LayerState dragged = layer();
    dragged.cornerPin->topLeft = {0.2, 0.1};
    switcher.updateLayer(dragged);
    reset->click();
    settle();
    EXPECT_EQ(layer().cornerPin, fullFramePin());

    child<QCheckBox>("Corner pin")->click();
    settle();
    // Switching off removes the pin altogether, which is a different state from a pin that covers
    // the full frame.
    EXPECT_FALSE(layer().cornerPin);
}

TEST_F(LayerInspectorTest, ANewLayerShowsTheDefaults) {
    select(LayerState("cam"));
    // Expected defaults in each row's own unit. They are converted with the minimum and maximum
    // the row itself reports, so changing a range needs no change here while a changed default
    // does.
    const std::pair<const char*, double> shown[] = {
        {"Threshold", 0.35}, {"Softness", 0.1}, {"Smoothing", 0.5}, {"Background blur", 0},
        {"Shadow", 0},       {"Blur", 0.06},    {"Offset X", 0.02}, {"Offset Y", 0.03},
        {"Border width", 0}, {"Speed", 1.0},    {"Opacity", 1},     {"Zoom", 1}};
    for (const auto& [row, value] : shown) {
        SliderRow* r = slider(row);
        EXPECT_EQ(r->slider()->value(), sliderPosition(value, r->minimum(), r->maximum())) << row;
    }
    EXPECT_EQ(slider("Zoom")->readout()->text(), "1.0×");
    EXPECT_FALSE(child<QCheckBox>("Corner pin")->isChecked());
    std::map<QString, QColor> wells;
    for (auto* well : inspector().findChildren<ColourWell*>())
        wells[well->findChild<QLabel*>()->text()] = well->color();
    EXPECT_EQ(wells.at("Key colour"), QColor(Qt::green));
    EXPECT_EQ(wells.at("Border color"), QColor(Qt::white));
    QStringList pickers;
    for (auto* box : inspector().findChildren<QComboBox*>()) pickers << box->currentText();
    // The list follows the order in which findChildren walks the widget tree, so adding or moving
    // a picker changes it even if the defaults stay the same.
    EXPECT_EQ(pickers, (QStringList{"None", "Balanced", "None", "Off"}));
}

TEST_F(LayerInspectorTest, MotionShowsTheSpeedWhileAnAnimationRuns) {
    struct Case {
        const char* name;
        std::function<void(LayerState&)> start;
        // Index into LayerAnimation::allKinds, whose order the picker's entries must follow. Empty
        // means the picker is left alone and only the start state counts.
        std::optional<int> choose;
        bool speedShown;
    };
    const Case cases[] = {
        {"a new layer", [](LayerState&) {}, {}, false},
        {"jitter chosen", [](LayerState&) {}, 4, true},
        {"none again", [](LayerState& l) { l.animation.kind = LayerAnimation::Kind::jitter; }, 0,
         false},
        {"none with an enter time", [](LayerState& l) { l.animation.enterAt = 12; }, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerState start = sample();
        c.start(start);
        select(start);
        auto* picker = child<QLabel>("Motion")->parentWidget()->findChildren<QComboBox*>().front();
        if (c.choose) {
            picker->setCurrentIndex(*c.choose);
            emit picker->activated(*c.choose);
            settle();
            EXPECT_EQ(layer().animation.kind, LayerAnimation::allKinds[*c.choose]);
            EXPECT_EQ(layer().animation.speed, 1.0);
        }
        EXPECT_EQ(slider("Speed")->isVisibleTo(&inspector()), c.speedShown);
    }
    // Continues with the last case's layer, whose enter time keeps the animation active. 0.1 and
    // 3.0 are the ends of the row, where the slider gives exact values, so no tolerance for steps
    // is needed.
    move("Speed", 0.1);
    EXPECT_DOUBLE_EQ(layer().animation.speed, 0.1);
    EXPECT_EQ(slider("Speed")->readout()->text(), "0.1×");
    move("Speed", 3.0);
    EXPECT_DOUBLE_EQ(layer().animation.speed, 3.0);
    EXPECT_EQ(slider("Speed")->readout()->text(), "3.0×");
}

TEST_F(LayerInspectorTest, MaskingDrawsClosesAndClearsRegions) {
    const std::vector<Point> triangle = {{0.1, 0.1}, {0.5, 0.1}, {0.3, 0.5}};
    struct Case {
        const char* name;
        MaskMode mode;
        std::vector<Point> draft;
        bool closeEnabled;
        MaskMode modeAfterClose;
        const char* countAfter;
    };
    const Case cases[] = {
        {"two points cannot close",
         MaskMode::none,
         {{0.1, 0.1}, {0.2, 0.2}},
         false,
         MaskMode::none,
         "0 regions"},
        {"a triangle turns Off into Cut out", MaskMode::none, triangle, true, MaskMode::exclude,
         "1 region"},
        {"Keep only stays", MaskMode::include, triangle, true, MaskMode::include, "1 region"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerState start = sample();
        start.maskMode = c.mode;
        select(start);
        QCheckBox* draw = child<QCheckBox>("Draw regions on Preview");
        QToolButton* close = child<QToolButton>("Close region");
        EXPECT_FALSE(close->isVisibleTo(&inspector()));
        draw->click();
        switcher.setMaskDraft(c.draft);
        settle();
        EXPECT_TRUE(switcher.maskEditing());
        EXPECT_TRUE(close->isVisibleTo(&inspector()));
        EXPECT_EQ(close->isEnabled(), c.closeEnabled);
        EXPECT_TRUE(child<QToolButton>("Undo point")->isEnabled());
        // A click on a disabled button does nothing in Qt, so the two-point case ends with no
        // region and an unchanged mode.
        close->click();
        settle();
        EXPECT_EQ(layer().maskMode, c.modeAfterClose);
        EXPECT_EQ(child<QLabel>(c.countAfter) != nullptr, true);
        // Drawing is state of the switcher and would outlast this layer; the next case expects to
        // begin with "Close region" hidden.
        draw->click();
        settle();
    }

    // Turning drawing off drops pending points; "Clear all" keeps the mode.
    QCheckBox* draw = child<QCheckBox>("Draw regions on Preview");
    draw->click();
    switcher.setMaskDraft({{0.1, 0.1}, {0.2, 0.2}});
    draw->click();
    settle();
    EXPECT_TRUE(switcher.maskDraft().empty());
    draw->click();
    switcher.setMaskDraft({{0.1, 0.1}});
    settle();
    // Ends drawing from outside the inspector. The pending point must go just as it does with the
    // checkbox, and the checkbox has to follow.
    switcher.setMaskEditing(false);
    settle();
    EXPECT_TRUE(switcher.maskDraft().empty());
    EXPECT_FALSE(draw->isChecked());
    QToolButton* clear = child<QToolButton>("Clear all");
    EXPECT_TRUE(clear->isVisibleTo(&inspector()));
    // The last case's layer is still selected with its one triangle and mode include, so a second
    // polygon makes two regions.
    LayerState two = layer();
    two.maskPolygons.push_back(triangle);
    switcher.updateLayer(two);
    settle();
    EXPECT_TRUE(child<QLabel>("2 regions"));
    clear->click();
    settle();
    EXPECT_TRUE(layer().maskPolygons.empty());
    EXPECT_EQ(layer().maskMode, MaskMode::include);
    EXPECT_TRUE(child<QLabel>("0 regions"));
    EXPECT_FALSE(clear->isVisibleTo(&inspector()));
}

TEST_F(LayerInspectorTest, ValuesThatCannotBeStoredChangeNothingAndAreLoggedOnce) {
    select(sample());
    inspector();
    switcher.addVideoFilter(VideoFilterKind::sepia, layer().id);
    const Uuid filter = layer().videoFilters[0].id;
    const LayerState before = layer();
    const LayerBinding binding(switcher, before.id);
    for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        // A fresh capture for each bad value keeps the line counts separate.
        test::LogCapture log;
        binding.edit([&](LayerState& l) { l.center.x = bad; });
        switcher.setVideoFilterParam("intensity", filter, before.id, bad);
        // NaN never compares equal, not even to itself, so a stored NaN would fail this check too.
        EXPECT_EQ(layer(), before);
        // Two rejected edits, one through the binding and one through the filter parameter, give
        // one log line each.
        EXPECT_EQ(log.lines().size(), 2u);
    }
}

}  // namespace
}  // namespace qm
