/*
 * Lays out a heading and a row of three equal cards, each made of a drawing in a well, a title and
 * a text. The page pairs each drawing with its words in a local table, and one loop wraps every
 * entry in a card, places it in the row and records it. The recorded pointers follow the table's
 * order, left to right. Ownership passes to Qt's parent chain as the widgets enter the layouts, so
 * the list only refers to the cards.
 */
#include "shell/onboarding/TourPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "shell/onboarding/MixerArt.h"
#include "shell/onboarding/ObCard.h"
#include "shell/onboarding/ObLabel.h"
#include "shell/onboarding/OnboardingPalette.h"
#include "shell/onboarding/OutputsArt.h"
#include "shell/onboarding/PageHeader.h"
#include "shell/onboarding/StudioArt.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

// The 118-high well a drawing sits in, centred.
class ArtWell : public QWidget {
  public:
    explicit ArtWell(QWidget* art) {
        setFixedHeight(118);
        // Keeps the drawing's width out of what the card asks for, so cards with different
        // drawings can still share the row evenly.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        // Centred at its own size and not stretched: a drawing 80 high gets (118 - 80) / 2 = 19
        // above and below.
        row->addWidget(art, 0, Qt::AlignCenter);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, obSurface());
    }
};

// Returns the content without a parent; the card it is passed to is expected to take it in.
QWidget* cardContent(QWidget* art, const QString& title, const QString& text) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new ArtWell(art));
    column->addWidget(makeObLabel(title, obFont(15, QFont::Bold), obAccent()));
    column->addWidget(makeObLabel(text, obFont(12), withAlpha(obText(), 0.8), true));
    return content;
}

}  // namespace

TourPage::TourPage(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PageHeader(
        QStringLiteral("Three surfaces, one show"),
        QStringLiteral("Everything in Quillmarrow happens on one of these. You'll bounce between "
                       "them constantly — here's the lay of the land.")));
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    auto* outputs = new OutputsArt;
    // Has the layout disregard this drawing's preferred width, so it doesn't force its card wider.
    outputs->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // A new surface is added here alone, since the loop below takes its cards from this table.
    const std::pair<QWidget*, std::pair<QString, QString>> surfaces[] = {
        {new MixerArt,
         {QStringLiteral("Mix"),
          QStringLiteral("Scenes, a preview/program switcher, transitions, audio faders, and a "
                         "Show Deck of one-tap buttons — plus hotkeys and a floating Mini mode.")}},
        {new StudioArt,
         {QStringLiteral("Studio"),
          QStringLiteral("The prep room. Browse your whole library, build overlays and 3D titles, "
                         "generate media with AI, and rehearse on a private stage.")}},
        {outputs,
         {QStringLiteral("Output"),
          QStringLiteral("One program goes everywhere: the virtual camera in Teams/Zoom/Meet, RTMP "
                         "streams, NDI, recordings and instant replays.")}},
    };
    for (const auto& [art, texts] : surfaces) {
        auto* card = new ObCard(cardContent(art, texts.first, texts.second));
        cards_.push_back(card);
        // The equal stretch gives the cards equal shares of the width. Aligning to the top leaves
        // each at its own height, so a longer text in one doesn't stretch its neighbours.
        row->addWidget(card, 1, Qt::AlignTop);
    }
    // The row was filled before it had a parent; joining the page's column is what makes the cards
    // children of the page.
    column->addLayout(row);
    // Takes the spare height, which keeps the heading and the cards at the top.
    column->addStretch(1);
}

}  // namespace qm
