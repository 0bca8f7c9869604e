/*
 * Offers one tab per canvas and keeps the choice in StudioSettings rather than in the tabs. A
 * click only writes the edit canvas; refresh() reads it back on settingsChanged and marks the tab,
 * so a change made elsewhere shows in the same way.
 */
#include "ui/main/CanvasTabBar.h"

#include <QHBoxLayout>

#include "app/StudioSettings.h"
#include "ui/kit/Theme.h"
#include "ui/main/TabButton.h"

namespace qm {

CanvasTabBar::CanvasTabBar(StudioSettings& settings, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      horizontal_(new TabButton("rectangle", "16:9 Horizontal", themeColor(ThemeColor::accent), 5)),
      vertical_(
          new TabButton("rectangle.portrait", "9:16 Vertical", themeColor(ThemeColor::purple), 5)) {
    horizontal_->setToolTip("Edit the 16:9 horizontal canvas — the vertical output stays live");
    vertical_->setToolTip("Edit the 9:16 vertical canvas — the horizontal output stays live");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(horizontal_);
    row->addWidget(vertical_);
    row->addStretch();
    connect(horizontal_, &TabButton::clicked, this,
            [this] { settings_.setEditCanvas(EditCanvas::horizontal); });
    connect(vertical_, &TabButton::clicked, this,
            [this] { settings_.setEditCanvas(EditCanvas::vertical); });
    connect(&settings_, &StudioSettings::settingsChanged, this, &CanvasTabBar::refresh);
    // Marks the stored canvas now, since no settingsChanged has to arrive before the bar is first
    // shown.
    refresh();
}

void CanvasTabBar::refresh() {
    // Both tabs follow this one flag, so exactly one is selected.
    const bool vertical = settings_.editCanvas() == EditCanvas::vertical;
    horizontal_->setSelected(!vertical);
    vertical_->setSelected(vertical);
}

}  // namespace qm
