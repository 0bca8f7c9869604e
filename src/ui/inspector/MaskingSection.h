#pragma once

class QWidget;

namespace qm {

class LayerForm;

// The rows of "Masking (cut regions)": the mask mode, drawing regions on Preview, the count of
// regions and clearing them. Drawing state is the form's switcher's.
QWidget* makeMaskingSection(LayerForm& form);

}  // namespace qm
