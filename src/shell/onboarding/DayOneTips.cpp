/*
 * Builds a fixed column of a heading and one icon-and-text row per tip. Nothing is updated after
 * construction, so no pointers to the labels are kept and the widget tree owns them.
 */
#include "shell/onboarding/DayOneTips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "shell/onboarding/ObLabel.h"
#include "shell/onboarding/OnboardingPalette.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/Theme.h"

namespace qm {

DayOneTips::DayOneTips(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 6);
    column->setSpacing(6);
    column->addWidget(makeObLabel(QStringLiteral("A few things worth knowing on day one:"),
                                  obFont(12, QFont::DemiBold), obText()));
    // Each entry pairs a symbol name with its text. The loop below derives the whole row from it,
    // so a further tip needs just another entry.
    const std::pair<const char*, QString> tips[] = {
        {"rectangle.on.rectangle",
         QStringLiteral("The Show Deck (Deck tab) is your one-tap control surface — scenes, sound "
                        "effects, replays.")},
        {"pip.enter",
         QStringLiteral("Mini mode (Ctrl+Alt+Super+M) floats compact controls over any app while "
                        "you're in a call.")},
        {"book", QStringLiteral("Guides for everything live at %1.")
                     .arg(QString::fromUtf8(kGuidesAddress))},
    };
    const QFont font = obFont(12);
    for (const auto& [symbol, text] : tips) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* icon = new QLabel;
        icon->setPixmap(symbolPixmap(symbol, 12, obAccent(), icon->devicePixelRatioF()));
        // The icon box is one text line high and both cells are aligned to the top, so the icon
        // sits centred on the first line however far the tip wraps.
        icon->setFixedSize(18, QFontMetrics(font).height());
        icon->setAlignment(Qt::AlignCenter);
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(makeObLabel(text, font, withAlpha(obText(), 0.8), true), 1, Qt::AlignTop);
        column->addLayout(row);
    }
}

}  // namespace qm
