/*
 * Shows an inspector for the switcher that holds the selection, or a hint when the panel is pinned
 * open with nothing selected. Switcher state and view settings signals both lead to refresh(),
 * which asks inspectorTarget() what to show, updates the pin and the visibility, and rebuilds the
 * body only if the target differs from shown_. The width follows the current inspector through the
 * size hints, within fixed limits.
 */
#include "ui/main/InspectorColumn.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "switcher/SwitcherEngine.h"
#include "ui/kit/LayoutItems.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewSettings.h"

namespace qm {

// A selected vertical layer takes the panel even if main has a selection too; otherwise main is
// inspected. With nothing selected and pinned set, the target is main, present but without a
// selection, which gives the hint.
InspectorTarget inspectorTarget(const SelectionFacts& main, const SelectionFacts& vertical,
                                bool pinned) {
    InspectorTarget target;
    target.switcher = vertical.layer ? InspectedSwitcher::vertical : InspectedSwitcher::main;
    const SelectionFacts& inspected = vertical.layer ? vertical : main;
    target.hasSelection = inspected.layer.has_value() || inspected.group.has_value();
    target.present = target.hasSelection || pinned;
    return target;
}

namespace {

SelectionFacts selectionOf(const SwitcherEngine& switcher) {
    return {switcher.selectedLayerID(), switcher.selectedGroupID()};
}

}  // namespace

InspectorColumn::InspectorColumn(SwitcherEngine& main, SwitcherEngine& vertical,
                                 ViewSettings& viewSettings, InspectorFactory makeInspector,
                                 QWidget* parent)
    : QWidget(parent),
      main_(main),
      vertical_(vertical),
      viewSettings_(viewSettings),
      makeInspector_(std::move(makeInspector)) {
    setMaximumWidth(kMaximumWidth);
    auto* column = new QVBoxLayout(this);
    // The layout sets no size limits of its own, leaving the width to minimumSizeHint() and the
    // maximum above.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(10, 5, 10, 5);
    auto* title = new QLabel(QStringLiteral("Properties"));
    QFont titleFont = Font::bodyText();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    setForeground(*title, Foreground::secondary);
    header->addWidget(title);
    header->addStretch(1);
    pin_ = new QToolButton;
    pin_->setAutoRaise(true);
    header->addWidget(pin_);
    column->addLayout(header);
    body_ = new QVBoxLayout;
    column->addLayout(body_, 1);
    // The click only flips the stored flag; the icon and visibility follow when the settings
    // report the change.
    connect(pin_, &QToolButton::clicked, this, [this] {
        viewSettings_.setFlag(ViewFlag::inspectorPinned,
                              !viewSettings_.flag(ViewFlag::inspectorPinned));
    });
    connect(&viewSettings_, &ViewSettings::changed, this, &InspectorColumn::refresh);
    for (SwitcherEngine* switcher : {&main_, &vertical_})
        connect(switcher, &SwitcherEngine::stateChanged, this, &InspectorColumn::refresh);
    refresh();
}

QSize InspectorColumn::sizeHint() const {
    // The ideal width gives way to a wider minimum, so the hint never asks for less than the
    // inspector's clamped need.
    return {std::max(kIdealWidth, minimumSizeHint().width()), QWidget::sizeHint().height()};
}

QSize InspectorColumn::minimumSizeHint() const {
    // Without an inspector the 0 is clamped up to kMinimumWidth; an inspector wanting more than
    // kMaximumWidth is held to that, so its form cannot push the column past its limit.
    const int inspector = inspector_ ? inspector_->minimumSizeHint().width() : 0;
    return {std::clamp(inspector, kMinimumWidth, kMaximumWidth),
            QWidget::minimumSizeHint().height()};
}

// A new form may need another width; the split hears of it through this column's hint.
bool InspectorColumn::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) updateGeometry();
    return QWidget::event(event);
}

// The pin, target and visibility are updated on every call, ahead of the early return, because
// pinning can change them while the body stays the same. Going from one layer to another in the
// same switcher leaves both compared fields equal, so the inspector stays and has to follow the
// selection through the switcher it was given.
void InspectorColumn::refresh() {
    const bool pinned = viewSettings_.flag(ViewFlag::inspectorPinned);
    pin_->setIcon(pinned ? symbolIcon("pin.fill", themeColor(ThemeColor::teal))
                         : symbolIcon("pin", foregroundColor(Foreground::secondary)));
    pin_->setToolTip(pinned ? QStringLiteral("Unpin — the panel collapses when nothing is selected")
                            : QStringLiteral("Pin the panel open even with nothing selected"));
    target_ = inspectorTarget(selectionOf(main_), selectionOf(vertical_), pinned);
    setVisible(target_.present);
    // The body is made anew only when what it inspects changes, not on every edit.
    if (shown_ && shown_->switcher == target_.switcher &&
        shown_->hasSelection == target_.hasSelection)
        return;
    // shown_ is empty until the first call, so that call always builds a body.
    shown_ = target_;
    deleteLayoutItems(*body_);
    // Both pointers refer to widgets of the old body; they are cleared because minimumSizeHint()
    // reads inspector_ and the hint branch creates no inspector to replace it.
    inspector_ = nullptr;
    hint_ = nullptr;
    if (target_.hasSelection) {
        SwitcherEngine& inspected =
            target_.switcher == InspectedSwitcher::vertical ? vertical_ : main_;
        inspector_ = makeInspector_(inspected);
        body_->addWidget(inspector_, 1);
        return;
    }
    hint_ = new QLabel(QString::fromUtf8(kHint));
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    hint_->setFont(textFont(TextStyle::caption));
    setForeground(*hint_, Foreground::tertiary);
    // Equal stretches above and below keep the hint in the middle of the column's height.
    body_->addStretch(1);
    body_->addWidget(hint_);
    body_->addStretch(1);
}

}  // namespace qm
