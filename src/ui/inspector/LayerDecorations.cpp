/*
 * Builds four groups of a layer's inspector: corner rounding, border and shadow, keying, and
 * corner pin. Each control is made by the form from a function that reads the layer and one that
 * changes it, so the groups keep no layer values of their own. Where a group has parts that apply
 * only in some states, a refresh callback shows or hides them from the layer's current values.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "sources/RGBAColorConversion.h"
#include "ui/inspector/LayerEditor.h"
#include "ui/inspector/LayerForm.h"
#include "ui/inspector/LayerInspectorRules.h"
#include "ui/inspector/SectionPanel.h"
#include "ui/kit/ColourWell.h"
#include "ui/kit/SliderRow.h"

namespace qm {

namespace {

using Radius = float CornerRadii::*;

QVBoxLayout* columnOf(QWidget* content) {
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    return layout;
}

// Without alpha the colour comes out fully opaque, whatever `c.a` holds.
QColor colorOf(const RGBAColor& c, bool withAlpha) {
    return QColor::fromRgbF(c.r, c.g, c.b, withAlpha ? c.a : 1.0f);
}

QWidget* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // A plain frame line is drawn in the widget's text colour, so `color` is the property that
    // tints it.
    line->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 30);"));
    return line;
}

// A control over one float field of the layer.
template <class Field>
SliderRow* floatSlider(LayerForm& form, const char* label, double min, double max, Field field) {
    // One accessor serves both directions: given a const layer it yields a value to read, given a
    // mutable one a reference to assign to. Callers therefore pass generic lambdas returning
    // `auto&`; returning a plain float would leave nothing to write to.
    return form.slider(
        QString::fromUtf8(label), min, max,
        [field](const LayerState& l) { return static_cast<double>(field(l)); },
        [field](LayerState& l, double v) { field(l) = static_cast<float>(v); });
}

}  // namespace

QWidget* makeCornerRoundingGroup(LayerForm& form) {
    auto* content = new QWidget;
    QVBoxLayout* layout = columnOf(content);
    // Reads the top left corner alone but writes all four. With TL at 0.1 and the others at 0.3 it
    // shows 0.1, and moving it to 0.2 makes every corner 0.2.
    layout->addWidget(form.slider(
        QStringLiteral("All"), 0, 0.5,
        [](const LayerState& l) { return double(l.corners.topLeft); },
        [](LayerState& l, double v) {
            const auto r = static_cast<float>(v);
            l.corners = {r, r, r, r};
        }));
    const std::pair<const char*, Radius> corners[] = {{"TL", &CornerRadii::topLeft},
                                                      {"TR", &CornerRadii::topRight},
                                                      {"BL", &CornerRadii::bottomLeft},
                                                      {"BR", &CornerRadii::bottomRight}};
    for (const auto& [label, radius] : corners) {
        // `radius` is a pointer to a member, copied into the accessor, so the slider does not
        // depend on the local array after this function returns.
        layout->addWidget(floatSlider(
            form, label, 0, 0.5, [radius](auto& l) -> auto& { return l.corners.*radius; }));
    }
    return content;
}

QWidget* makeBorderShadowGroup(LayerForm& form) {
    auto* content = new QWidget;
    QVBoxLayout* layout = columnOf(content);
    layout->addWidget(form.colour(
        QStringLiteral("Border color"), true, Qt::white,
        [](const LayerState& l) { return colorOf(l.borderColor, true); },
        [](LayerState& l, const QColor& c) { l.borderColor = rgbaColorFromColor(c); }));
    layout->addWidget(floatSlider(
        form, "Border width", 0, 0.12, [](auto& l) -> auto& { return l.borderWidth; }));
    layout->addWidget(divider());
    layout->addWidget(floatSlider(
        form, "Shadow", 0, 1, [](auto& l) -> auto& { return l.shadowOpacity; }));
    layout->addWidget(floatSlider(
        form, "Blur", 0, 0.25, [](auto& l) -> auto& { return l.shadowRadius; }));
    // The offsets take the slider's double without a float cast, so they use `form.slider`
    // directly. The range is symmetric: 0 means no shift, and the shadow can move either way.
    layout->addWidget(form.slider(
        QStringLiteral("Offset X"), -0.15, 0.15,
        [](const LayerState& l) { return l.shadowOffset.width; },
        [](LayerState& l, double v) { l.shadowOffset.width = v; }));
    layout->addWidget(form.slider(
        QStringLiteral("Offset Y"), -0.15, 0.15,
        [](const LayerState& l) { return l.shadowOffset.height; },
        [](LayerState& l, double v) { l.shadowOffset.height = v; }));
    return content;
}

QWidget* makeKeyingGroup(LayerForm& form) {
    auto* content = new QWidget;
    QVBoxLayout* layout = columnOf(content);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel(QStringLiteral("Mode")));
    // The picker's index is the numeric value of `KeyMode`, cast both ways without a check, so the
    // captions must stay in the enum's order.
    modeRow->addWidget(form.picker(
                           {QStringLiteral("None"), QStringLiteral("Chroma key (colour)"),
                            QStringLiteral("Remove background (person)")},
                           [](const LayerState& l) { return static_cast<int>(l.keyMode); },
                           [](LayerState& l, int i) { l.keyMode = static_cast<KeyMode>(i); }),
                       1);
    layout->addLayout(modeRow);

    auto* chroma = new QWidget;
    QVBoxLayout* chromaRows = columnOf(chroma);
    chromaRows->addWidget(form.colour(
        QStringLiteral("Key colour"), false, Qt::green,
        [](const LayerState& l) { return colorOf(l.keyColor, false); },
        [](LayerState& l, const QColor& c) {
            // The conversion replaces the whole colour, alpha included, so alpha is set to 1 after
            // it; in the other order it would be overwritten.
            l.keyColor = rgbaColorFromColor(c);
            l.keyColor.a = 1;
        }));
    chromaRows->addWidget(floatSlider(
        form, "Threshold", 0.05, 1, [](auto& l) -> auto& { return l.keyThreshold; }));
    chromaRows->addWidget(floatSlider(
        form, "Softness", 0, 0.5, [](auto& l) -> auto& { return l.keySmoothness; }));
    chromaRows->addWidget(note(QStringLiteral(
        "Pick the background colour to remove (e.g. a green screen or a web page's background).")));
    layout->addWidget(chroma);

    auto* person = new QWidget;
    QVBoxLayout* personRows = columnOf(person);
    auto* qualityRow = new QHBoxLayout;
    qualityRow->addWidget(new QLabel(QStringLiteral("Quality")));
    // The quality is stored as the index itself: 0 for Fast, 1 for Balanced, 2 for Accurate.
    // Reordering the captions would change the meaning of stored layers.
    qualityRow->addWidget(
        form.picker(
            {QStringLiteral("Fast"), QStringLiteral("Balanced"), QStringLiteral("Accurate")},
            [](const LayerState& l) { return static_cast<int>(l.segmentationQuality); },
            [](LayerState& l, int i) { l.segmentationQuality = i; }),
        1);
    personRows->addLayout(qualityRow);
    personRows->addWidget(floatSlider(
        form, "Smoothing", 0, 1, [](auto& l) -> auto& { return l.segmentationSmoothing; }));
    // Edits the same `keySmoothness` as "Softness" in the chroma rows, so a value set in one mode
    // carries over to the other. Only the slider's range differs.
    personRows->addWidget(floatSlider(
        form, "Edge softness", 0.01, 0.4, [](auto& l) -> auto& { return l.keySmoothness; }));
    personRows->addWidget(floatSlider(
        form, "Background blur", 0, 1, [](auto& l) -> auto& { return l.backgroundBlur; }));
    personRows->addWidget(note(QStringLiteral(
        "Keeps the detected person. Blur > 0 blurs the background (keeps you sharp); at 0 the "
        "background is removed — put a layer behind to replace it. Higher Quality + Smoothing "
        "reduce edge flutter.")));
    layout->addWidget(person);

    // At most one of the two blocks is visible, and neither when the mode is None. Hiding a block
    // leaves its settings in the layer, so switching back brings them up again.
    form.onRefresh([chroma, person](const LayerState& l) {
        chroma->setVisible(l.keyMode == KeyMode::chroma);
        person->setVisible(l.keyMode == KeyMode::personSegmentation);
    });
    return content;
}

QWidget* makeCornerPinGroup(LayerForm& form) {
    auto* content = new QWidget;
    QVBoxLayout* layout = columnOf(content);
    layout->addWidget(form.toggle(
        QStringLiteral("Corner pin"), [](const LayerState& l) { return l.cornerPin.has_value(); },
        [](LayerState& l, bool on) {
            // Whether a pin exists is itself the on/off state. Switching off discards the corners,
            // so switching on again starts from the full frame and not from the earlier shape.
            l.cornerPin = on ? std::optional<CornerPin>(fullFramePin()) : std::nullopt;
        }));
    auto* pinned = new QWidget;
    QVBoxLayout* pinnedRows = columnOf(pinned);
    auto* reset = new QToolButton;
    reset->setText(QStringLiteral("Reset to full frame"));
    // The button keeps its own copy of the binding, which reads the layer at the moment of the
    // click, so changes made since the group was built are preserved.
    QObject::connect(reset, &QToolButton::clicked, reset, [binding = form.binding()] {
        binding.edit([](LayerState& l) { l.cornerPin = fullFramePin(); });
    });
    pinnedRows->addWidget(reset, 0, Qt::AlignLeft);
    pinnedRows->addWidget(note(QStringLiteral(
        "Drag the four cyan corners on the Preview to fit the feed onto a surface (e.g. the TV "
        "behind you). Tip for the “jump out” effect: pin it here and save a scene, make a "
        "full-frame scene of the same source, then transition between them with Match Move.")));
    layout->addWidget(pinned);
    // Reset and the hint are shown only while a pin exists, so a click on Reset replaces a pin and
    // does not create one.
    form.onRefresh([pinned](const LayerState& l) { pinned->setVisible(l.cornerPin.has_value()); });
    return content;
}

}  // namespace qm
