/*
 * Builds sliders, check boxes, combo boxes and colour wells, tying each to a layer's field by a
 * read and a write function. A user's change runs the write function inside the binding's edit,
 * while a refresher registered alongside carries the field back to the control. Calling refresh
 * replays the refreshers in the order of their registration.
 */
#include "ui/inspector/LayerForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>

#include "ui/kit/ColourWell.h"
#include "ui/kit/SliderRow.h"

namespace qm {

namespace {

constexpr int kPickerMinimumCharacters = 10;

}  // namespace

SliderRow* LayerForm::slider(const QString& label, double min, double max, Read<double> read,
                             Write<double> write) {
    return slider(label, min, max, std::move(read), std::move(write), 0, nullptr);
}

// The new row has no parent, so the caller must place it where something takes ownership. A null
// readout leaves the readout text untouched on refresh.
SliderRow* LayerForm::slider(const QString& label, double min, double max, Read<double> read,
                             Write<double> write, int readoutWidth, Read<QString> readout) {
    auto* row = new SliderRow(label, min, max, readoutWidth);
    // The binding and the write function are captured by copy, so the control needs nothing from
    // the form to write and may outlive it.
    QObject::connect(row, &SliderRow::moved, row, [binding = binding_, write](double value) {
        binding.edit([&](LayerState& layer) { write(layer, value); });
    });
    // The refresher holds the bare row pointer, so the form must not be refreshed once its widgets
    // have been deleted.
    onRefresh([row, read = std::move(read), readout = std::move(readout)](const LayerState& layer) {
        row->setValue(read(layer));
        if (readout) row->setReadout(readout(layer));
    });
    return row;
}

QCheckBox* LayerForm::toggle(const QString& label, Read<bool> read, Write<bool> write) {
    auto* box = new QCheckBox(label);
    QObject::connect(box, &QCheckBox::toggled, box, [binding = binding_, write](bool on) {
        binding.edit([&](LayerState& layer) { write(layer, on); });
    });
    onRefresh([box, read = std::move(read)](const LayerState& layer) {
        // setChecked emits toggled when the state changes; unblocked, a refresh would write the
        // value it has just read back to the layer.
        const QSignalBlocker blocker(box);
        box->setChecked(read(layer));
    });
    return box;
}

QComboBox* LayerForm::picker(const QStringList& options, Read<int> read, Write<int> write) {
    auto* box = new QComboBox;
    box->addItems(options);
    // A long option may be cut in a narrow column rather than widen it.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(kPickerMinimumCharacters);
    // activated comes from the user's choice, not from setCurrentIndex, and choosing the current
    // option again also writes.
    QObject::connect(box, &QComboBox::activated, box, [binding = binding_, write](int index) {
        binding.edit([&](LayerState& layer) { write(layer, index); });
    });
    onRefresh([box, read = std::move(read)](const LayerState& layer) {
        const QSignalBlocker blocker(box);
        box->setCurrentIndex(read(layer));
    });
    return box;
}

ColourWell* LayerForm::colour(const QString& label, bool withAlpha, QColor fallback,
                              Read<QColor> read, Write<QColor> write) {
    auto* well = new ColourWell(label, withAlpha, fallback);
    QObject::connect(well, &ColourWell::picked, well,
                     [binding = binding_, write](const QColor& color) {
                         binding.edit([&](LayerState& layer) { write(layer, color); });
                     });
    onRefresh(
        [well, read = std::move(read)](const LayerState& layer) { well->setColor(read(layer)); });
    return well;
}

void LayerForm::onRefresh(std::function<void(const LayerState&)> refresher) {
    refreshers_.push_back(std::move(refresher));
}

void LayerForm::refresh(const LayerState& layer) const {
    for (const auto& refresher : refreshers_) refresher(layer);
}

}  // namespace qm
