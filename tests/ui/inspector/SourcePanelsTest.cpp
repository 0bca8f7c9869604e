/*
 * Drives the shape, text and 3D text panels through their widgets and checks the source's config,
 * the rows on show and the drawn pixels. Small helpers find a row by its label and move its
 * slider, while TextPanel and Text3DPanel each join a source to a panel over it, so a test acts on
 * the panel and reads the result from the source. Signals that Qt sends only for user actions,
 * such as activated, are emitted by hand. Tests that build widgets call kitApplication() first.
 * The last test compares grabbed panels with golden images.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSlider>
#include <algorithm>

#include "GoldenImage.h"
#include "KitApplication.h"
#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "platform/gpu/GpuContext.h"
#include "sources/ShapeSource.h"
#include "sources/Text3DSource.h"
#include "sources/TextSource.h"
#include "ui/inspector/FontFamilyPicker.h"
#include "ui/inspector/ShapeControls.h"
#include "ui/inspector/SourcePanelRules.h"
#include "ui/inspector/Text3DControls.h"
#include "ui/inspector/TextControls.h"
#include "ui/kit/ColourWell.h"
#include "ui/kit/SegmentedPicker.h"
#include "ui/kit/SliderRow.h"

namespace qm {
namespace {

// Returns the first W in the panel whose label has this text, or null. Only the one label that
// findChild returns is compared, so in a row with several labels the caption must be the one
// found.
template <class W>
W* labelled(QWidget& panel, const QString& label) {
    for (W* widget : panel.findChildren<W*>()) {
        auto* text = widget->template findChild<QLabel*>();
        if (text && text->text() == label) return widget;
    }
    return nullptr;
}

SliderRow* slider(QWidget& panel, const QString& label) {
    return labelled<SliderRow>(panel, label);
}

// isVisibleTo asks whether the widget would show if its window did, so the answer does not depend
// on the window being on screen. A missing widget counts as not shown, so a false result alone
// does not prove that the row exists.
bool shown(QWidget* widget) { return widget && widget->isVisibleTo(widget->window()); }

// Sets the slider as a drag would, going through the row's own range. Slider positions are whole
// numbers, so the value that reaches the config can differ slightly from the one asked for.
// QSlider reports a change only when the position differs, so moving to the present position does
// nothing.
void move(SliderRow* row, double value) {
    ASSERT_NE(row, nullptr);
    row->slider()->setValue(sliderPosition(value, row->minimum(), row->maximum()));
}

// Matches the accessible name of the box, not a label beside it; null if no box has that name.
QComboBox* pickerAfter(QWidget& panel, const QString& label) {
    for (auto* box : panel.findChildren<QComboBox*>())
        if (box->accessibleName() == label) return box;
    return nullptr;
}

std::shared_ptr<ShapeSource> shapeWith(ShapeFill fill) {
    ShapeConfig config;
    config.fill = fill;
    auto shape = std::make_shared<ShapeSource>("shape:test", "Rectangle", config);
    shape->renderFrame();
    return shape;
}

TEST(SourcePanelRules, readoutsTruncateAndFormat) {
    // Readouts cut off the fraction instead of rounding: 359.9 reads 359, so a value just under a
    // full turn never reads 360.
    EXPECT_EQ(angleText(359.9), QStringLiteral("359°"));
    EXPECT_EQ(angleText(0), QStringLiteral("0°"));
    EXPECT_EQ(textSizeText(24.9), QStringLiteral("24"));
    EXPECT_EQ(textSizeText(480), QStringLiteral("480"));
    EXPECT_EQ(textSizeText(std::nan("")), QStringLiteral("0"));
    EXPECT_EQ(depthText(0.5), QStringLiteral("0.50"));
    EXPECT_EQ(spinSecondsText(12), QStringLiteral("12s"));
    EXPECT_EQ(spinSecondsText(40), QStringLiteral("40s"));
    // The slider runs against the seconds, so further right means a faster spin. In both pairs
    // here the slider value and the seconds add up to 32: 20 with 12, and -8 with 40.
    EXPECT_DOUBLE_EQ(spinSecondsOfSlider(20), 12);
    EXPECT_DOUBLE_EQ(spinSliderValue(40), -8);
}

TEST(ShapeControlsTest, fillStylesShowTheirRowsAndKeepHiddenValues) {
    test::kitApplication();
    ShapeFill linear;
    linear.style = ShapeFill::Style::linear;
    // The second colour and the angle get distinctive values, so a style change that reset them
    // would be noticed.
    linear.color2 = {0.1f, 0.2f, 0.3f, 1};
    linear.angle = 359.9;
    auto shape = shapeWith(linear);
    ShapeControls panel(shape);
    panel.resize(320, 600);
    panel.show();
    QComboBox* style = pickerAfter(panel, QStringLiteral("Fill"));
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(slider(panel, QStringLiteral("Angle"))->readout()->text(), QStringLiteral("359°"));
    EXPECT_NE(slider(panel, QStringLiteral("Transparency")), nullptr);

    struct Case {
        ShapeFill::Style style;
        bool secondColour;
        bool angle;
    };
    const Case cases[] = {{ShapeFill::Style::solid, false, false},
                          {ShapeFill::Style::linear, true, true},
                          {ShapeFill::Style::radial, true, false},
                          {ShapeFill::Style::angular, true, true}};
    // Solid comes first and hides both rows; the later styles bring them back. The stored colour
    // and angle are checked after every step, also while their rows are hidden.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        // The enum value is sent as the item index, so the picker's items must stand in the order
        // of ShapeFill::Style.
        emit style->activated(static_cast<int>(c.style));
        EXPECT_EQ(shape->config().fill.style, c.style);
        EXPECT_EQ(shown(labelled<ColourWell>(panel, QStringLiteral("Colour 2"))), c.secondColour);
        EXPECT_EQ(shown(slider(panel, QStringLiteral("Angle"))), c.angle);
        EXPECT_EQ(shape->config().fill.color2, linear.color2);
        EXPECT_DOUBLE_EQ(shape->config().fill.angle, 359.9);
    }
}

TEST(ShapeControlsTest, shapePickerWritesTheShapeAndKeepsTheFill) {
    test::kitApplication();
    ShapeFill fill;
    fill.opacity = 0.4f;
    auto shape = shapeWith(fill);
    int hooks = 0;
    // The hook is set before the panel is built, so the final count of 1 also shows that building
    // the panel notifies nobody.
    shape->setOnConfigChange([&] { ++hooks; });
    ShapeControls panel(shape);
    QComboBox* picker = pickerAfter(panel, QStringLiteral("Shape"));
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->count(), 7);
    EXPECT_EQ(picker->itemText(6), QStringLiteral("Heart"));
    emit picker->activated(6);
    EXPECT_EQ(shape->config().shape, ShapeType::heart);
    // A fill opacity other than the default would be lost if picking a shape started from a new
    // config.
    EXPECT_FLOAT_EQ(shape->config().fill.opacity, 0.4f);
    EXPECT_EQ(hooks, 1);
}

// Joins a text source to its panel. The text member must come before panel, whose constructor
// takes it. The hook is set after the panel exists, so hooks counts only later changes, and it
// captures this, so the object must stay where it was built.
struct TextPanel {
    explicit TextPanel(TextConfig config, QStringList families = {QStringLiteral("Noto Sans")})
        : text(std::make_shared<TextSource>("text:test", "Text", config)), panel(text, families) {
        text->renderFrame();
        text->setOnConfigChange([this] { ++hooks; });
        panel.resize(320, 900);
        panel.show();
    }
    std::shared_ptr<TextSource> text;
    TextControls panel;
    int hooks = 0;
};

TEST(TextControlsTest, familyNoItemHasLeavesNoneSelectedAndKeepsTheName) {
    test::kitApplication();
    TextConfig config;
    config.fontName = "No Such Family";
    TextPanel t(config, {QStringLiteral("Alpha"), QStringLiteral("Beta")});
    auto* picker = t.panel.findChild<FontFamilyPicker*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->currentIndex(), -1);
    EXPECT_EQ(t.text->config().fontName, "No Such Family");
    // The box is not empty: it draws the stored family's name.
    EXPECT_EQ(picker->placeholderText(), QStringLiteral("No Such Family"));
    // Grabs the box with and without its placeholder: if the two pictures differ, the stored name
    // was really drawn and not just set.
    const QImage named = picker->grab().toImage();
    picker->setPlaceholderText({});
    EXPECT_NE(named, picker->grab().toImage());
    emit picker->activated(1);
    EXPECT_EQ(t.text->config().fontName, "Beta");
    EXPECT_EQ(picker->currentText(), QStringLiteral("Beta"));
}

TEST(TextControlsTest, familiesSortByCharacterCodeAndDrawInTheirFace) {
    test::kitApplication();
    QStringList families = {QStringLiteral("alpha"), QStringLiteral("Zeta"),
                            QStringLiteral("beta")};
    FontFamilyPicker::sortFamilies(families);
    // Capitals sort before small letters by character code, Z being 90 and a 97, so Zeta comes
    // before alpha.
    EXPECT_EQ(families, (QStringList{QStringLiteral("Zeta"), QStringLiteral("alpha"),
                                     QStringLiteral("beta")}));
    FontFamilyPicker picker(families);
    // QFont::family() returns the family that was requested, so this holds even if no such font is
    // installed.
    EXPECT_EQ(picker.itemData(1, Qt::FontRole).value<QFont>().family(), QStringLiteral("alpha"));
    EXPECT_EQ(picker.itemData(1, Qt::FontRole).value<QFont>().pointSize(), 13);
    EXPECT_LE(picker.maximumWidth(), 190);
}

TEST(TextControlsTest, refreshWithTheSelectedFamilyLeavesThePickerAlone) {
    test::kitApplication();
    TextConfig config;
    config.fontName = "Beta";
    TextPanel t(config, {QStringLiteral("Alpha"), QStringLiteral("Beta")});
    auto* picker = t.panel.findChild<FontFamilyPicker*>();
    ASSERT_EQ(picker->currentText(), QStringLiteral("Beta"));
    // The spy starts after the panel is built, so it sees only what the size change causes.
    // Clearing the index and setting it again would count as changes too, even if Beta ended up
    // selected.
    QSignalSpy changes(picker, &QComboBox::currentIndexChanged);
    move(slider(t.panel, QStringLiteral("Size")), 200);
    EXPECT_EQ(changes.count(), 0);
}

TEST(TextControlsTest, sizeStepsRenderAndNotifyOnceEach) {
    test::kitApplication();
    TextConfig config;
    config.fontSize = 24.9;
    TextPanel t(config);
    SliderRow* size = slider(t.panel, QStringLiteral("Size"));
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->readout()->text(), QStringLiteral("24"));
    // The sizes run from 34 to 124 in steps of 10. Each move must give a new buffer and exactly
    // one notification, so hooks equals step; a second write from a refresh would break the
    // equality.
    for (int step = 1; step <= 10; ++step) {
        const PixelBufferRef before = t.text->latestPixelBuffer();
        move(size, 24 + step * 10);
        EXPECT_NE(t.text->latestPixelBuffer(), before);
        EXPECT_EQ(t.hooks, step);
    }
    // The stored size may carry a fraction from the slider's whole positions, so the readout is
    // compared with the formatted config value and not with a fixed 124.
    EXPECT_EQ(size->readout()->text(), textSizeText(t.text->config().fontSize));
}

TEST(TextControlsTest, backgroundOffAndOnKeepsItsValues) {
    test::kitApplication();
    TextConfig config;
    config.backgroundEnabled = true;
    config.background.style = ShapeFill::Style::radial;
    config.cornerRadius = 0.7;
    config.padding = 0.1;
    TextPanel t(config);
    QCheckBox* background = nullptr;
    for (auto* box : t.panel.findChildren<QCheckBox*>())
        if (box->text() == QStringLiteral("Background panel")) background = box;
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(shown(slider(t.panel, QStringLiteral("Roundness"))));
    EXPECT_TRUE(shown(slider(t.panel, QStringLiteral("Opacity"))));
    // Switching the background off hides its rows but must leave style, roundness and padding in
    // the config, ready for switching it on again.
    background->click();
    EXPECT_FALSE(t.text->config().backgroundEnabled);
    EXPECT_FALSE(shown(slider(t.panel, QStringLiteral("Roundness"))));
    EXPECT_FALSE(shown(slider(t.panel, QStringLiteral("Padding"))));
    background->click();
    EXPECT_TRUE(shown(slider(t.panel, QStringLiteral("Padding"))));
    const TextConfig after = t.text->config();
    EXPECT_EQ(after.background, config.background);
    EXPECT_DOUBLE_EQ(after.cornerRadius, 0.7);
    EXPECT_DOUBLE_EQ(after.padding, 0.1);
}

TEST(TextControlsTest, typingWritesEachKeystrokeAndKeepsTheCursor) {
    test::kitApplication();
    TextPanel t(TextConfig{});
    auto* field = t.panel.findChild<QPlainTextEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Text"));
    field->setFocus();
    // A new text cursor stands at the start of the text, so without this step "ab" would go in
    // front of "Text".
    field->moveCursor(QTextCursor::End);
    field->insertPlainText(QStringLiteral("ab"));
    EXPECT_EQ(t.text->config().text, "Textab");
    field->insertPlainText(QStringLiteral("\nc"));
    EXPECT_EQ(t.text->config().text, "Textab\nc");
    // Replacing the field's whole text after a keystroke would send the cursor back to the start.
    // Here it must stand at 8, after the eight characters of "Textab", the newline and "c".
    EXPECT_EQ(field->textCursor().position(), field->toPlainText().size());
}

// The bounds of the pixels more than half opaque.
QRect opaqueBounds(const PixelBuffer& buffer) {
    // Starts as a null rectangle, which the union ignores, so the first matching pixel sets the
    // bounds. If no pixel matches, the result stays null with width and height 0.
    QRect bounds;
    for (int y = 0; y < buffer.height(); ++y) {
        const std::uint8_t* row = buffer.row(y);
        // Pixels take four bytes with alpha last, so pixel x has its alpha at x * 4 + 3.
        for (int x = 0; x < buffer.width(); ++x)
            if (row[x * 4 + 3] > 128) bounds |= QRect(x, y, 1, 1);
    }
    return bounds;
}

TEST(TextControlsTest, sizeDragAndFamilyChangeTheDrawnText) {
    test::kitApplication();
    const QStringList families = FontFamilyPicker::availableFamilies();
    // The comparison at the end needs two families that really draw differently; with either one
    // missing, font substitution could make them the same.
    if (!families.contains(QStringLiteral("Noto Serif")) ||
        !families.contains(QStringLiteral("Noto Sans")))
        GTEST_SKIP() << "the Noto fonts are not installed";
    TextConfig config;
    config.text = "Ag";
    config.fontName = "Noto Sans";
    config.fontSize = 24;
    TextPanel t(config, families);
    const QRect small = opaqueBounds(*t.text->latestPixelBuffer());
    SliderRow* size = slider(t.panel, QStringLiteral("Size"));
    // Twenty steps of 8.8 take the size from 24 to 200, about 8.3 times as large. The checks ask
    // only for more than four times, which leaves room for rounding at the small size.
    for (int step = 1; step <= 20; ++step) move(size, 24 + step * 8.8);
    const PixelBufferRef big = t.text->latestPixelBuffer();
    EXPECT_GT(opaqueBounds(*big).width(), small.width() * 4);
    EXPECT_GT(opaqueBounds(*big).height(), small.height() * 4);

    auto* picker = t.panel.findChild<FontFamilyPicker*>();
    emit picker->activated(picker->findText(QStringLiteral("Noto Serif")));
    ASSERT_EQ(t.text->config().fontName, "Noto Serif");
    const PixelBufferRef serif = t.text->latestPixelBuffer();
    // The sizes are compared first because std::equal reads as many bytes from big as serif has; a
    // smaller big would be read past its end.
    const bool same = serif->width() == big->width() && serif->height() == big->height() &&
                      std::equal(serif->data(), serif->data() + serif->byteCount(), big->data());
    EXPECT_FALSE(same);
}

// Joins a 3D text source to its panel. The members build on each other in this order: the queue
// takes the clock, the source takes both, and the panel takes the source. No test here advances
// the clock.
struct Text3DPanel {
    explicit Text3DPanel(Text3DConfig config)
        : text(Text3DSource::make("text3d:test", "3D TEXT", config, clock, queue,
                                  GpuContext::shared())),
          panel(text, {QStringLiteral("Noto Sans")}) {
        panel.resize(320, 800);
        panel.show();
    }
    ManualHostClock clock;
    ManualMainQueue queue{clock};
    std::shared_ptr<Text3DSource> text;
    Text3DControls panel;
};

TEST(Text3DControlsTest, spinAndTiltRowsFollowTheAxis) {
    test::kitApplication();
    Text3DConfig config;
    config.spinSeconds = 40;
    config.depth = 0.5;
    config.tiltX = 12;
    config.tiltY = -30;
    Text3DPanel t(config);
    SliderRow* speed = slider(t.panel, QStringLiteral("Speed"));
    ASSERT_NE(speed, nullptr);
    // Forty seconds corresponds to slider value -8, yet the handle rests at 0 while the readout
    // still gives the real 40s. Opening the panel must not pull the stored value into the slider's
    // range.
    EXPECT_EQ(speed->slider()->value(), 0);
    EXPECT_EQ(speed->readout()->text(), QStringLiteral("40s"));
    EXPECT_EQ(speed->readout()->toolTip(), QStringLiteral("Seconds per full rotation"));
    EXPECT_EQ(slider(t.panel, QStringLiteral("Depth"))->readout()->text(), QStringLiteral("0.50"));

    move(speed, 20);
    // Slider value 20 means 32 - 20 = 12 seconds; the tolerance covers the whole-numbered slider
    // positions.
    EXPECT_NEAR(t.text->config().spinSeconds, 12, 0.01);
    EXPECT_EQ(speed->readout()->text(), QStringLiteral("12s"));

    QComboBox* axis = pickerAfter(t.panel, QStringLiteral("Axis"));
    ASSERT_NE(axis, nullptr);
    struct Case {
        Text3DConfig::SpinAxis axis;
        bool speed;
    };
    // Speed and tilt rows exclude each other: without an axis the tilts show, with one the speed
    // does. The spin time and both tilts must keep their values whichever rows are hidden.
    for (const Case c :
         {Case{Text3DConfig::SpinAxis::none, false}, Case{Text3DConfig::SpinAxis::y, true}}) {
        SCOPED_TRACE(static_cast<int>(c.axis));
        emit axis->activated(static_cast<int>(c.axis));
        EXPECT_EQ(t.text->config().spinAxis, c.axis);
        EXPECT_EQ(shown(speed), c.speed);
        EXPECT_EQ(shown(slider(t.panel, QStringLiteral("Tilt ↕"))), !c.speed);
        EXPECT_EQ(shown(slider(t.panel, QStringLiteral("Tilt ↔"))), !c.speed);
        EXPECT_NEAR(t.text->config().spinSeconds, 12, 0.01);
        EXPECT_DOUBLE_EQ(t.text->config().tiltX, 12);
        EXPECT_DOUBLE_EQ(t.text->config().tiltY, -30);
    }
}

TEST(Text3DControlsTest, materialAndBoldWriteTheirFields) {
    test::kitApplication();
    Text3DPanel t(Text3DConfig{});
    auto* material = t.panel.findChild<SegmentedPicker*>();
    ASSERT_NE(material, nullptr);
    emit material->chosen(2);
    EXPECT_EQ(t.text->config().style, Text3DConfig::Style::matte);
    // A click flips the box, so ending at false relies on bold being on in the default config.
    for (auto* box : t.panel.findChildren<QCheckBox*>())
        if (box->text() == QStringLiteral("Bold")) box->click();
    EXPECT_FALSE(t.text->config().bold);
    // Checked again after the click, since writing bold must not bring back an earlier style.
    EXPECT_EQ(t.text->config().style, Text3DConfig::Style::matte);
}

TEST(SourcePanelGoldenTest, panelsOverFixedConfigurations) {
    test::kitApplication();
    ShapeFill linear;
    linear.style = ShapeFill::Style::linear;
    linear.angle = 45;
    ShapeControls shape(shapeWith(linear));
    // The width is fixed and the height follows the size hint, so the picture has the same width
    // in each run and is as tall as the rows ask for.
    shape.resize(320, shape.sizeHint().height());
    EXPECT_TRUE(test::matchesGolden(shape.grab().toImage(), "source-shape"));

    for (const bool background : {false, true}) {
        TextConfig config;
        config.backgroundEnabled = background;
        // A fixed list of one family keeps the picker's items independent of the fonts installed
        // on the machine.
        TextPanel t(config, {QStringLiteral("Noto Sans")});
        t.panel.resize(320, t.panel.sizeHint().height());
        EXPECT_TRUE(test::matchesGolden(t.panel.grab().toImage(),
                                        background ? "source-text-background" : "source-text"));
    }
    // The two axis settings cover both sets of rows, speed for y and the tilts for none, so each
    // has its own golden image.
    for (const auto axis : {Text3DConfig::SpinAxis::y, Text3DConfig::SpinAxis::none}) {
        Text3DConfig config;
        config.spinAxis = axis;
        Text3DPanel t(config);
        t.panel.resize(320, t.panel.sizeHint().height());
        EXPECT_TRUE(test::matchesGolden(
            t.panel.grab().toImage(),
            axis == Text3DConfig::SpinAxis::none ? "source-text3d-off" : "source-text3d-y"));
    }
}

}  // namespace
}  // namespace qm
