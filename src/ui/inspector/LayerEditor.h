#pragma once

class QWidget;

namespace qm {

class LayerForm;
class SwitcherEngine;

// The content of "Selected layer": aspect lock, scale, position, snap, rotation, opacity and
// flips, then the six groups from "Zoom & pan (crop in)" to "Corner pin (skew)". The aspect lock
// is `switcher`'s.
QWidget* makeLayerEditor(LayerForm& form, SwitcherEngine& switcher);

// The groups, each the content of its collapsible.
QWidget* makeZoomPanGroup(LayerForm& form);
QWidget* makeManualCropGroup(LayerForm& form);
QWidget* makeCornerRoundingGroup(LayerForm& form);
QWidget* makeBorderShadowGroup(LayerForm& form);
QWidget* makeKeyingGroup(LayerForm& form);
QWidget* makeCornerPinGroup(LayerForm& form);

}  // namespace qm
