#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "ui/inspector/LayerBinding.h"

class QCheckBox;
class QComboBox;
class QWidget;

namespace qm {

class ColourWell;
class SliderRow;

// The controls of one built form over one layer. Each control reads its field from the layer a
// refresh hands it and writes by changing that one field of the layer read afresh; the form
// keeps no copy of the layer.
class LayerForm {
  public:
    template <class T>
    using Read = std::function<T(const LayerState&)>;
    template <class T>
    using Write = std::function<void(LayerState&, T)>;

    explicit LayerForm(LayerBinding binding) : binding_(binding) {}

    const LayerBinding& binding() const { return binding_; }

    SliderRow* slider(const QString& label, double min, double max, Read<double> read,
                      Write<double> write);
    // With a readout of `readoutWidth` pixels showing `readout` of the layer.
    SliderRow* slider(const QString& label, double min, double max, Read<double> read,
                      Write<double> write, int readoutWidth, Read<QString> readout);
    QCheckBox* toggle(const QString& label, Read<bool> read, Write<bool> write);
    QComboBox* picker(const QStringList& options, Read<int> read, Write<int> write);
    ColourWell* colour(const QString& label, bool withAlpha, QColor fallback, Read<QColor> read,
                       Write<QColor> write);

    // Anything else a refresh updates.
    void onRefresh(std::function<void(const LayerState&)> refresher);
    void refresh(const LayerState& layer) const;

  private:
    LayerBinding binding_;
    std::vector<std::function<void(const LayerState&)>> refreshers_;
};

}  // namespace qm
