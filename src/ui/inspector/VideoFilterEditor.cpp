/*
 * Edits one filter through the switcher and keeps no copy of its values. A control writes its
 * change straight to the switcher, and refresh() reads the filter back and updates the controls
 * with their signals blocked, so that reading never turns into writing. Nothing here listens to
 * the switcher, so the owner has to call refresh() after a change. The controls are built once, by
 * the first refresh that finds the filter, and row i always belongs to entry i of the parameter
 * table for its kind.
 */
#include "ui/inspector/VideoFilterEditor.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "switcher/SwitcherEngine.h"
#include "ui/inspector/LayerInspectorRules.h"
#include "ui/kit/SliderRow.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

// A string_view need not end in a null character, so its length is passed along.
QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A parameter missing from the filter's map counts as being at its default.
double shownValue(const VideoFilterConfig& entry, const FilterParam& param) {
    auto it = entry.params.find(param.key);
    return it == entry.params.end() ? param.def : it->second;
}

}  // namespace

VideoFilterEditor::VideoFilterEditor(SwitcherEngine& switcher, Uuid layerID, Uuid filterID,
                                     QWidget* parent)
    : QWidget(parent), switcher_(switcher), layerID_(layerID), filterID_(filterID) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Needs the layout set up above, because build() adds the body to it.
    refresh();
}

// Searches by id on each call, so a reordered stack does no harm. Returns a copy, or nullopt when
// the id is not in the layer's list.
std::optional<VideoFilterConfig> VideoFilterEditor::entry() const {
    for (const VideoFilterConfig& config : switcher_.layerVideoFilters(layerID_))
        if (config.id == filterID_) return config;
    return std::nullopt;
}

void VideoFilterEditor::refresh() {
    const auto found = entry();
    if (!found) {
        // body_ is still null if the filter was already missing at construction.
        if (body_) body_->hide();
        setFixedSize(1, 1);
        return;
    }
    if (!body_) build(*found);
    {
        // Without the blocker, toggled would send the value just read back to the switcher.
        const QSignalBlocker blocker(switch_);
        switch_->setChecked(found->enabled);
    }
    const auto table = params(found->kind);
    for (std::size_t i = 0; i < rows_.size() && i < table.size(); ++i) {
        const double value = shownValue(*found, table[i]);
        // The text follows the value even during a drag, but the slider is then left alone so that
        // the handle does not move under the pointer.
        rows_[i].value->setText(filterValueText(table[i], value));
        if (rows_[i].slider->isSliderDown()) continue;
        // A slider holds whole steps only, so an unblocked setValue could write a rounded value
        // over the exact one in the filter.
        const QSignalBlocker blocker(rows_[i].slider);
        rows_[i].slider->setValue(sliderPosition(value, table[i].min, table[i].max));
    }
}

// Creates the controls without values; refresh() fills them in right afterwards.
void VideoFilterEditor::build(const VideoFilterConfig& entry) {
    body_ = new QWidget;
    layout()->addWidget(body_);
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(symbolPixmap(symbol(entry.kind), 16, foregroundColor(Foreground::primary),
                                 devicePixelRatioF()));
    auto* title = new QLabel(text(displayName(entry.kind)));
    title->setTextFormat(Qt::PlainText);
    title->setFont(textFont(TextStyle::headline));
    switch_ = new QCheckBox;
    header->addWidget(icon);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(switch_);
    column->addLayout(header);
    connect(switch_, &QCheckBox::toggled, this,
            [this](bool on) { switcher_.setVideoFilterEnabled(on, filterID_, layerID_); });

    for (const FilterParam& param : params(entry.kind)) {
        auto* row = new QVBoxLayout;
        row->setSpacing(2);
        auto* caption = new QHBoxLayout;
        auto* label = new QLabel(text(param.label));
        label->setTextFormat(Qt::PlainText);
        label->setFont(textFont(TextStyle::callout));
        auto* value = new QLabel;
        value->setFont(textFont(TextStyle::callout));
        setForeground(*value, Foreground::secondary);
        caption->addWidget(label);
        caption->addStretch(1);
        caption->addWidget(value);
        auto* slider = new QSlider(Qt::Horizontal);
        // Each parameter uses the same whole-number scale: position 0 to kSliderSteps is converted
        // to and from its own min to max.
        slider->setRange(0, kSliderSteps);
        slider->setTracking(true);
        slider->setTickPosition(QSlider::NoTicks);
        // Tracking is on, so this runs for every step of a drag, not just on release. `param` is
        // captured by value because the loop's reference ends with the loop.
        connect(slider, &QSlider::valueChanged, this, [this, param](int position) {
            switcher_.setVideoFilterParam(param.key, filterID_, layerID_,
                                          sliderValue(position, param.min, param.max));
        });
        row->addLayout(caption);
        row->addWidget(slider);
        column->addLayout(row);
        // Appended in table order, which refresh() relies on to pair rows with parameters by
        // index.
        rows_.push_back({value, slider});
    }

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    column->addWidget(divider);
    remove_ = new QToolButton;
    remove_->setText(QStringLiteral("Remove effect"));
    setTextColor(*remove_, themeColor(ThemeColor::red));
    connect(remove_, &QToolButton::clicked, this,
            [this] { switcher_.removeVideoFilter(filterID_, layerID_); });
    column->addWidget(remove_, 0, Qt::AlignLeft);
}

}  // namespace qm
