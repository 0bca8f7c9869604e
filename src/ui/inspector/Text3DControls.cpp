/*
 * Builds the two sections that edit a 3D text source, one for the text and its look and one for
 * its motion or fixed tilt. Both sections are made from one form, so an edit in either rereads the
 * source and refreshes the controls of both. The constructor runs the first refresh once both
 * sections are in place.
 */
#include "ui/inspector/Text3DControls.h"

#include <QLabel>
#include <QVBoxLayout>

#include "sources/Text3DSource.h"
#include "ui/inspector/FontFamilyPicker.h"
#include "ui/inspector/SectionPanel.h"
#include "ui/inspector/SourceForm.h"
#include "ui/inspector/SourcePanelRules.h"

namespace qm {

namespace {

// The field grows to this many visible lines and scrolls beyond them.
constexpr int kTextLines = 3;
using Config = Text3DConfig;

QWidget* textSection(const SourceForm<Config>& form, const QStringList& families) {
    auto* section = new QWidget;
    QVBoxLayout* rows = formColumn(section);
    rows->addWidget(form.textField(
        QStringLiteral("Text"), kTextLines,
        [](const Config& c) { return QString::fromStdString(c.text); },
        [](Config& c, const QString& t) { c.text = t.toStdString(); }));
    rows->addLayout(labelledRow(QStringLiteral("Font"), fontFamilyPicker(form, families)));
    rows->addWidget(form.toggle(
        QStringLiteral("Bold"), [](const Config& c) { return c.bold; },
        [](Config& c, bool on) { c.bold = on; }));
    // The readout comes from the stored depth and not from the slider: 0.5 shows as "0.50" in a
    // column 44 wide.
    rows->addWidget(form.slider(
        QStringLiteral("Depth"), 0, 0.8, [](const Config& c) { return c.depth; },
        [](Config& c, double v) { c.depth = v; }, 44,
        [](const Config& c) { return depthText(c.depth); }));
    rows->addWidget(form.slider(
        QStringLiteral("Bevel"), 0, 0.08, [](const Config& c) { return c.chamfer; },
        [](Config& c, double v) { c.chamfer = v; }));
    rows->addWidget(form.colour(
        QStringLiteral("Colour"), QColor(255, 217, 51), [](const Config& c) { return c.color; },
        [](Config& c, RGBAColor color) { c.color = color; }));
    // The segment titles, the numbers of the style enum and the entries of kText3DStyles must
    // share one order. The enum's number selects the segment, and the chosen segment indexes the
    // table.
    rows->addLayout(labelledRow(
        QStringLiteral("Material"),
        form.segments(
            {QStringLiteral("Shiny"), QStringLiteral("Metal"), QStringLiteral("Matte")},
            [](const Config& c) { return static_cast<int>(c.style); },
            [](Config& c, int i) { c.style = kText3DStyles.at(static_cast<size_t>(i)).first; })));
    return section;
}

QWidget* spinSection(const SourceForm<Config>& form) {
    auto* section = new QWidget;
    QVBoxLayout* rows = formColumn(section);
    // The same rule holds for the axis: rows, enum numbers and kText3DSpinAxes have to line up, or
    // a pick would store a different axis from the one named.
    rows->addLayout(labelledRow(QStringLiteral("Axis"),
                                form.picker(
                                    {QStringLiteral("Off"), QStringLiteral("Y (turntable)"),
                                     QStringLiteral("X (tumble)"), QStringLiteral("Z (clock)")},
                                    [](const Config& c) { return static_cast<int>(c.spinAxis); },
                                    [](Config& c, int i) {
                                        c.spinAxis =
                                            kText3DSpinAxes.at(static_cast<size_t>(i)).first;
                                    })));
    // The slider runs against the stored seconds: 12 seconds sits at 32 - 12 = 20 and reads "12s".
    // Moving it to 25 stores 32 - 25 = 7 and reads "7s".
    SliderRow* speed = form.slider(
        QStringLiteral("Speed"), kSpinSliderMin, kSpinSliderMax,
        [](const Config& c) { return spinSliderValue(c.spinSeconds); },
        [](Config& c, double v) { c.spinSeconds = spinSecondsOfSlider(v); }, 38,
        [](const Config& c) { return spinSecondsText(c.spinSeconds); });
    speed->readout()->setToolTip(QStringLiteral("Seconds per full rotation"));
    rows->addWidget(speed);
    SliderRow* tiltX = form.slider(
        QStringLiteral("Tilt ↕"), -45, 45, [](const Config& c) { return c.tiltX; },
        [](Config& c, double v) { c.tiltX = v; });
    SliderRow* tiltY = form.slider(
        QStringLiteral("Tilt ↔"), -60, 60, [](const Config& c) { return c.tiltY; },
        [](Config& c, double v) { c.tiltY = v; });
    rows->addWidget(tiltX);
    rows->addWidget(tiltY);
    // Speed applies while the text spins and the tilts while it does not, so one group replaces
    // the other after an axis change. Hiding a row leaves its value in the configuration, and it
    // reappears unchanged.
    form.onRefresh(section, [speed, tiltX, tiltY](const Config& c) {
        const bool spins = c.spinAxis != Config::SpinAxis::none;
        speed->setVisible(spins);
        tiltX->setVisible(!spins);
        tiltY->setVisible(!spins);
    });
    return section;
}

}  // namespace

Text3DControls::Text3DControls(std::shared_ptr<Text3DSource> text, const QStringList& families,
                               QWidget* parent)
    : QWidget(parent) {
    const SourceForm<Config> form([text] { return text->config(); },
                                  [text](const Config& c) { text->setConfig(c); });
    QVBoxLayout* sections = formColumn(this);
    // Replaces formColumn's 6 pixels, so that sections stand further apart than the rows inside
    // them.
    sections->setSpacing(10);
    sections->addWidget(sectionPanel(QStringLiteral("3D Text"), textSection(form, families)));
    sections->addWidget(sectionPanel(QStringLiteral("Spin (ambient)"), spinSection(form)));
    // Refreshing also sets visibility, so it waits until the rows have a parent; a widget shown
    // without one would open as its own window.
    form.refresh();
}

}  // namespace qm
