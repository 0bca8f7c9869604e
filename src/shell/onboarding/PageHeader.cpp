/*
 * Stacks a bold title over a dimmer, wrapping subtitle; both labels start without a parent and
 * pass to the header when its column layout takes them, so the pointers it hands out last as long
 * as it does.
 */
#include "shell/onboarding/PageHeader.h"

#include <QLabel>
#include <QVBoxLayout>

#include "shell/onboarding/ObLabel.h"
#include "shell/onboarding/OnboardingPalette.h"
#include "ui/kit/Theme.h"

namespace qm {

PageHeader::PageHeader(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent),
      title_(makeObLabel(title, obFont(25, QFont::Bold), Qt::white)),
      subtitle_(makeObLabel(subtitle, obFont(13), withAlpha(obText(), 0.75), true)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(7);
    column->addWidget(title_);
    column->addWidget(subtitle_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

}  // namespace qm
