#pragma once

class QWidget;

namespace qm {

class LayerForm;

// The rows of "Animation": the looping motion and, while any animation runs, its speed.
QWidget* makeMotionSection(LayerForm& form);

}  // namespace qm
