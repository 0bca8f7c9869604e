/*
 * Assembles the layer section of the inspector: the always-present placement controls first, then
 * collapsible groups for the rest. Sliders and toggles go through the form, which pairs a read
 * with a write on the layer, while the plain buttons edit through a copy of the binding. The
 * aspect lock is the exception, since it is a setting of the switcher and not of the layer. Zoom
 * and pan and the manual crop are two views of the same crop rectangle, so a change in one shows
 * in the other.
 */
#include "ui/inspector/LayerEditor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "scene/Corner.h"
#include "switcher/SwitcherEngine.h"
#include "ui/inspector/LayerForm.h"
#include "ui/inspector/LayerInspectorRules.h"
#include "ui/kit/Collapsible.h"
#include "ui/kit/SliderRow.h"
#include "ui/kit/SymbolIcon.h"

namespace qm {

namespace {

// Slightly above 2π (6.283185…), so that a full turn in either direction lies within the slider's
// range.
constexpr double kTwoPiOnSlider = 6.2832;
constexpr double kSnapMargin = 0.08;

// Takes the binding and not the form because the buttons display nothing from the layer and need
// no refresh.
QWidget* snapRow(const LayerBinding& binding) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new QLabel(QStringLiteral("Snap")));
    line->addStretch(1);
    const std::pair<Corner, const char*> buttons[] = {{Corner::topLeft, "arrow.up.left"},
                                                      {Corner::topRight, "arrow.up.right"},
                                                      {Corner::bottomLeft, "arrow.down.left"},
                                                      {Corner::bottomRight, "arrow.down.right"}};
    for (const auto& [corner, symbol] : buttons) {
        auto* button = new QToolButton;
        button->setIcon(symbolIcon(symbol));
        // The buttons carry only an icon, so this gives screen readers a name. The length is
        // passed along because the text need not end in a null character.
        button->setAccessibleName(
            QString::fromUtf8(rawValue(corner).data(), static_cast<int>(rawValue(corner).size())));
        // Binding and corner are copied into the handler, which runs long after this function and
        // its array are gone.
        QObject::connect(button, &QToolButton::clicked, button, [binding, corner] {
            binding.edit([&](LayerState& layer) {
                // Only the centre is replaced. It is worked out from the layer's width at the time
                // of the click, so a layer resized since its last snap needs another click to sit
                // in the corner again.
                layer.center = snapCenter(corner, layer.size.width, kSnapMargin);
            });
        });
        line->addWidget(button);
    }
    return row;
}

QWidget* flipsRow(LayerForm& form) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(form.toggle(
        QStringLiteral("Flip H"), [](const LayerState& l) { return l.flipHorizontal; },
        [](LayerState& l, bool on) { l.flipHorizontal = on; }));
    line->addWidget(form.toggle(
        QStringLiteral("Flip V"), [](const LayerState& l) { return l.flipVertical; },
        [](LayerState& l, bool on) { l.flipVertical = on; }));
    line->addStretch(1);
    return row;
}

// Adding the rows to the layout makes `content` their parent, so deleting it deletes them too.
// They appear in the order given.
QWidget* column(std::initializer_list<QWidget*> rows) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (QWidget* row : rows) layout->addWidget(row);
    return content;
}

}  // namespace

QWidget* makeLayerEditor(LayerForm& form, SwitcherEngine& switcher) {
    auto* aspect = new QCheckBox(QStringLiteral("Lock aspect ratio"));
    // Writes straight to the switcher, because the form's own toggles can only change fields of a
    // layer.
    QObject::connect(aspect, &QCheckBox::toggled, aspect,
                     [&switcher](bool on) { switcher.setLockAspectRatio(on); });
    form.onRefresh([aspect, &switcher](const LayerState&) {
        // `setChecked` emits `toggled` when the state changes, and the handler above would then
        // write to the switcher from inside a refresh. Blocking the signals keeps this a pure
        // read.
        const QSignalBlocker blocker(aspect);
        aspect->setChecked(switcher.lockAspectRatio());
    });
    // One slider stands for both dimensions: the new size comes from the slider value alone, so
    // the layer's previous width and height play no part in it.
    auto* scale = form.slider(
        QStringLiteral("Scale"), kScaleSliderMin, kScaleSliderMax,
        [](const LayerState& l) { return scaleSliderValue(l.size); },
        [](LayerState& l, double v) { l.size = scaledSize(v); }, 54,
        [](const LayerState& l) { return scaleText(l.size); });
    auto* posX = form.slider(
        QStringLiteral("Pos X"), 0, 1, [](const LayerState& l) { return l.center.x; },
        [](LayerState& l, double v) { l.center.x = v; });
    auto* posY = form.slider(
        QStringLiteral("Pos Y"), 0, 1, [](const LayerState& l) { return l.center.y; },
        [](LayerState& l, double v) { l.center.y = v; });
    auto* rotation = form.slider(
        QStringLiteral("Rotation"), -kTwoPiOnSlider, kTwoPiOnSlider,
        [](const LayerState& l) { return double(l.rotation); },
        [](LayerState& l, double v) { l.rotation = static_cast<float>(v); }, 46,
        [](const LayerState& l) { return rotationText(l.rotation); });
    auto* opacity = form.slider(
        QStringLiteral("Opacity"), 0, 1, [](const LayerState& l) { return double(l.opacity); },
        [](LayerState& l, double v) { l.opacity = static_cast<float>(v); });
    // The list order is the order on screen. The groups are all built here, with their refresh
    // callbacks registered, so their controls follow the layer from the start.
    return column(
        {aspect, scale, posX, posY, snapRow(form.binding()), rotation, opacity, flipsRow(form),
         new Collapsible(QStringLiteral("Zoom & pan (crop in)"), makeZoomPanGroup(form)),
         new Collapsible(QStringLiteral("Corner rounding"), makeCornerRoundingGroup(form)),
         new Collapsible(QStringLiteral("Border & shadow"), makeBorderShadowGroup(form)),
         new Collapsible(QStringLiteral("Advanced crop (manual)"), makeManualCropGroup(form)),
         new Collapsible(QStringLiteral("Keying (remove background)"), makeKeyingGroup(form)),
         new Collapsible(QStringLiteral("Corner pin (skew)"), makeCornerPinGroup(form))});
}

QWidget* makeZoomPanGroup(LayerForm& form) {
    using std::nullopt;
    // Zoom and pan are not stored: each slider derives its value from `cropRect` and writes a new
    // rectangle back. `zoomPanCrop` gets the current crop and the one value being changed, with
    // `nullopt` in the places of the other two.
    auto* zoom = form.slider(
        QStringLiteral("Zoom"), 1, 4,
        [](const LayerState& l) { return zoomPanOf(l.cropRect).zoom; },
        [](LayerState& l, double v) { l.cropRect = zoomPanCrop(l.cropRect, v, nullopt, nullopt); },
        52, [](const LayerState& l) { return zoomText(zoomPanOf(l.cropRect).zoom); });
    auto* panX = form.slider(
        QStringLiteral("Pan X"), 0, 1,
        [](const LayerState& l) { return zoomPanOf(l.cropRect).panX; },
        [](LayerState& l, double v) { l.cropRect = zoomPanCrop(l.cropRect, nullopt, v, nullopt); });
    auto* panY = form.slider(
        QStringLiteral("Pan Y"), 0, 1,
        [](const LayerState& l) { return zoomPanOf(l.cropRect).panY; },
        [](LayerState& l, double v) { l.cropRect = zoomPanCrop(l.cropRect, nullopt, nullopt, v); });
    auto* reset = new QToolButton;
    reset->setText(QStringLiteral("Reset zoom"));
    QObject::connect(reset, &QToolButton::clicked, reset, [binding = form.binding()] {
        // Origin (0, 0) and size (1, 1) select the whole picture. As the manual crop uses the same
        // rectangle, this undoes that as well.
        binding.edit([](LayerState& l) { l.cropRect = {{0, 0}, {1, 1}}; });
    });
    return column({zoom, panX, panY, reset});
}

QWidget* makeManualCropGroup(LayerForm& form) {
    // Each slider writes one number of the rectangle and leaves the other three as they are. Width
    // and height start at 0.05 and not at 0, so these sliders cannot reduce the crop to nothing.
    return column(
        {form.slider(
             QStringLiteral("X"), 0, 1, [](const LayerState& l) { return l.cropRect.origin.x; },
             [](LayerState& l, double v) { l.cropRect.origin.x = v; }),
         form.slider(
             QStringLiteral("Y"), 0, 1, [](const LayerState& l) { return l.cropRect.origin.y; },
             [](LayerState& l, double v) { l.cropRect.origin.y = v; }),
         form.slider(
             QStringLiteral("W"), 0.05, 1,
             [](const LayerState& l) { return l.cropRect.size.width; },
             [](LayerState& l, double v) { l.cropRect.size.width = v; }),
         form.slider(
             QStringLiteral("H"), 0.05, 1,
             [](const LayerState& l) { return l.cropRect.size.height; },
             [](LayerState& l, double v) { l.cropRect.size.height = v; })});
}

}  // namespace qm
