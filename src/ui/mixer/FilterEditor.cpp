/*
 * Edits one filter of one channel with a switch, a slider per parameter and a remove button. The
 * controls write straight to the engine, and its channelFiltersChanged signal leads back to
 * follow, which shows what the engine now holds. The widgets are built once, in the constructor,
 * from the filter's kind; after that just their values, visibility and size change. The editor
 * keeps the channel and filter id rather than the filter itself and looks it up anew each time.
 */
#include "ui/mixer/FilterEditor.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "audio/AudioMixerEngine.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/mixer/FilterTexts.h"
#include "ui/mixer/ValueSlider.h"

namespace qm {

namespace {
constexpr int editorWidth = 250;

// A parameter the filter does not store reads as the default from its spec.
double paramValue(const AudioFilterConfig& filter, const FilterParam& param) {
    const auto found = filter.params.find(param.key);
    return found == filter.params.end() ? param.def : found->second;
}

}  // namespace

FilterEditor::FilterEditor(AudioMixerEngine& engine, std::string channel, Uuid filterID,
                           QWidget* parent)
    : QWidget(parent), engine_(engine), channel_(std::move(channel)), filterID_(filterID) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // If the filter is missing at this point no content is ever built, and the editor stays at its
    // 1 by 1 size even if the filter appears later.
    if (const auto* filter = lookup()) build(*filter);
    follow();
    connect(&engine_, &AudioMixerEngine::channelFiltersChanged, this, &FilterEditor::follow);
}

// Returns null when the channel or the filter is gone. The pointer leads into the engine's own
// list, so use it at once and do not keep it across a change of the filters.
const AudioFilterConfig* FilterEditor::lookup() const {
    const auto& lists = engine_.channelFilters();
    const auto list = lists.find(channel_);
    if (list == lists.end()) return nullptr;
    const auto found =
        std::find_if(list->second.begin(), list->second.end(),
                     [this](const AudioFilterConfig& f) { return f.id == filterID_; });
    return found == list->second.end() ? nullptr : &*found;
}

// Creates the controls and their connections without values; the call to follow after it fills in
// the switch, sliders and texts.
void FilterEditor::build(const AudioFilterConfig& filter) {
    content_ = new QWidget(this);
    content_->setFixedWidth(editorWidth);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* icon = new QLabel(content_);
    icon->setPixmap(symbolPixmap(filterKindSymbol(filter.kind), 16,
                                 foregroundColor(Foreground::primary), devicePixelRatioF()));
    auto* title = makePlainLabel(QString::fromStdString(filterKindTitle(filter.kind)), content_);
    title->setFont(textFont(TextStyle::headline));
    switch_ = new QCheckBox(content_);
    switch_->setAccessibleName(tr("Enabled"));
    header->addWidget(icon);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(switch_);
    column->addLayout(header);
    connect(switch_, &QCheckBox::toggled, this,
            [this](bool on) { engine_.setFilterEnabled(on, filterID_, channel_); });

    for (const auto& param : paramSpecs(filter.kind)) {
        auto* rowLayout = new QVBoxLayout;
        rowLayout->setSpacing(2);
        auto* line = new QHBoxLayout;
        auto* label = makePlainLabel(QString::fromStdString(param.label), content_);
        label->setFont(textFont(TextStyle::caption));
        auto* value = makePlainLabel(QString(), content_);
        value->setFont(textFont(TextStyle::caption));
        setForeground(*value, Foreground::secondary);
        line->addWidget(label);
        line->addStretch(1);
        line->addWidget(value);
        auto* slider =
            new ValueSlider(Qt::Horizontal, SliderScale::overRange(param.min, param.max), content_);
        slider->setObjectName(QString::fromStdString(param.key));
        rowLayout->addLayout(line);
        rowLayout->addWidget(slider);
        column->addLayout(rowLayout);
        // The key is copied into the handler, which outlives this pass of the loop.
        connect(slider, &ValueSlider::valueMoved, this, [this, key = param.key](float v) {
            engine_.setFilterParam(key, double(v), filterID_, channel_);
        });
        // A drag sets the parameter again and again; pending saves are flushed once, when the
        // slider is let go.
        connect(slider, &QSlider::sliderReleased, this, [this] { engine_.flushPendingSaves(); });
        rows_.push_back({param, slider, value});
    }

    auto* divider = new QFrame(content_);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    setForeground(*divider, Foreground::tertiary);
    column->addWidget(divider);
    remove_ = new QPushButton(tr("Remove filter"), content_);
    remove_->setFont(textFont(TextStyle::caption));
    setTextColor(*remove_, themeColor(ThemeColor::red));
    column->addWidget(remove_, 0, Qt::AlignLeft);
    // The editor does not take itself down here. When the engine reports the changed list, follow
    // no longer finds the filter and hides the content.
    connect(remove_, &QPushButton::clicked, this,
            [this] { engine_.removeFilter(filterID_, channel_); });
    layout()->addWidget(content_);
}

// Shows the engine's current state, or collapses when the filter is gone. It runs once at
// construction and then at each change of the channel filters, including changes made by this
// editor's own controls.
void FilterEditor::follow() {
    const auto* filter = lookup();
    found_ = filter != nullptr && content_ != nullptr;
    if (content_) content_->setVisible(found_);
    if (!found_) {
        setFixedSize(1, 1);
        return;
    }
    setFixedSize(editorWidth, content_->sizeHint().height());
    {
        // setChecked emits toggled, which would send the value just read from the engine back to
        // it.
        const QSignalBlocker blocker(switch_);
        switch_->setChecked(filter->enabled);
    }
    for (auto& row : rows_) {
        const double value = paramValue(*filter, row.param);
        row.value->setText(QString::fromStdString(filterValueText(row.param, value)));
        // A slider the operator is holding is not moved under the pointer; its text still follows
        // the engine's value.
        if (!row.slider->isSliderDown()) row.slider->setValue(float(value));
    }
}

// Returns null for a key the filter's kind does not have, and for any key when no content was
// built.
ValueSlider* FilterEditor::slider(const std::string& key) const {
    for (const auto& row : rows_)
        if (row.param.key == key) return row.slider;
    return nullptr;
}

QLabel* FilterEditor::valueLabel(const std::string& key) const {
    for (const auto& row : rows_)
        if (row.param.key == key) return row.value;
    return nullptr;
}

}  // namespace qm
