/*
 * Sets a scale, a meter and a fader side by side at one shared fixed height, so their tops and
 * bottoms line up.
 */
#include "ui/mixer/StripControls.h"

#include <QHBoxLayout>

#include "ui/mixer/MeterScale.h"
#include "ui/mixer/VerticalFader.h"

namespace qm {

namespace {
constexpr int stripHeight = 170;
}

StripControls::StripControls(QWidget* meter, QWidget* parent)
    : QWidget(parent),
      scale_(new MeterScale(this)),
      meter_(meter),
      fader_(new VerticalFader(0, 1, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The meter is built by the caller, but from here on this widget is its parent and deletes it.
    meter_->setParent(this);
    scale_->setFixedSize(24, stripHeight);
    meter_->setFixedSize(18, stripHeight);
    fader_->setFixedSize(34, stripHeight);
    layout->addWidget(scale_);
    layout->addWidget(meter_);
    layout->addWidget(fader_);
}

}  // namespace qm
