#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "KitApplication.h"
#include "shell/onboarding/MixerArt.h"
#include "shell/onboarding/ObCard.h"
#include "shell/onboarding/OnboardingPalette.h"
#include "shell/onboarding/OutputsArt.h"
#include "shell/onboarding/PageHeader.h"
#include "shell/onboarding/StatusChip.h"
#include "shell/onboarding/StudioArt.h"
#include "ui/kit/Theme.h"

namespace qm {
namespace {

QImage pictureOf(QWidget& widget) {
    widget.show();
    QApplication::processEvents();
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// How far two colours are apart, by their largest channel difference.
int distance(QColor a, QColor b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

TEST(OnboardingBlocks, CardsOfDifferentContentShareARowEqually) {
    test::kitApplication();
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    layout->setSpacing(14);
    auto* small = new ObCard(new QLabel("A"));
    auto* large = new ObCard(new QLabel("A much longer text that fills more of its card"));
    layout->addWidget(small, 1, Qt::AlignTop);
    layout->addWidget(large, 1, Qt::AlignTop);
    row.resize(600, 200);
    row.show();
    QApplication::processEvents();
    EXPECT_EQ(small->width(), large->width());
}

TEST(OnboardingBlocks, ASelectedCardHasATealOutlineAndGlowAndAnotherAFaintOne) {
    test::kitApplication();
    QWidget backdrop;
    backdrop.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, obBackdrop());
    backdrop.setPalette(palette);
    auto* column = new QVBoxLayout(&backdrop);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(30);
    auto* selected = new ObCard(new QLabel("x"), true);
    auto* plain = new ObCard(new QLabel("x"), false);
    column->addWidget(selected);
    column->addWidget(plain);
    backdrop.resize(300, 200);
    const QImage image = pictureOf(backdrop);
    auto probe = [&](ObCard* card, QPoint inCard) {
        return QColor(image.pixel(card->mapTo(&backdrop, inCard)));
    };
    const int mid = selected->height() / 2;
    // The outline's left edge, the fill inside it and the glow just outside.
    EXPECT_LT(distance(probe(selected, {0, mid}), obAccent()), 60);
    EXPECT_LT(distance(probe(selected, {6, mid}), obRaised()), 8);
    EXPECT_GT(distance(probe(selected, {-4, mid}), obBackdrop()), 3);
    EXPECT_GT(distance(probe(plain, {0, mid}), obAccent()), 100);
    EXPECT_LT(distance(probe(plain, {-4, mid}), obBackdrop()), 2);
    EXPECT_LT(distance(probe(plain, {6, mid}), obRaised()), 8);
}

TEST(OnboardingBlocks, EachChipKindHasItsSymbolAndColour) {
    using Kind = StatusChip::Kind;
    struct Case {
        Kind kind;
        const char* symbol;
        QColor color;
    };
    const Case cases[] = {
        {Kind::ok, "checkmark.circle.fill", obAccent()},
        {Kind::wait, "clock.fill", themeColor(ThemeColor::orange)},
        {Kind::off, "circle.dashed", obMuted()},
        {Kind::fail, "exclamationmark.triangle.fill", themeColor(ThemeColor::red)},
    };
    test::kitApplication();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_STREQ(StatusChip::symbol(c.kind), c.symbol);
        EXPECT_EQ(StatusChip::color(c.kind), c.color);
        StatusChip chip(c.kind, "Ready");
        chip.adjustSize();
        // Drawn without a window behind it, the capsule is the kind's colour at 13 %.
        QImage image(chip.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        chip.render(&image, {}, {}, QWidget::DrawChildren);
        const QColor inside(QColor::fromRgba(image.pixel(4, image.height() / 2)));
        EXPECT_NEAR(inside.alpha(), 33, 2);
        EXPECT_LT(distance(inside, c.color), 12) << inside.name().toStdString();
        EXPECT_EQ(chip.text(), "Ready");
    }
}

TEST(OnboardingBlocks, ALongSubtitleWrapsInsideThePageWidth) {
    test::kitApplication();
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* header = new PageHeader(
        "Title",
        "A subtitle of several sentences. It goes on and on about what the page does. "
        "It says more than one line can hold at this width, and then some more.");
    column->addWidget(header);
    page.resize(400, 300);
    page.show();
    QApplication::processEvents();
    QLabel* subtitle = header->subtitle();
    EXPECT_LE(subtitle->width(), 400);
    EXPECT_GE(subtitle->height(), 3 * subtitle->fontMetrics().height());
}

TEST(OnboardingDrawings, EachDrawsTheSamePictureTwice) {
    test::kitApplication();
    MixerArt mixer;
    StudioArt studio;
    OutputsArt outputs;
    outputs.resize(OutputsArt::kNaturalSize);
    for (QWidget* art : std::initializer_list<QWidget*>{&mixer, &studio, &outputs}) {
        const QImage first = pictureOf(*art);
        art->hide();
        EXPECT_EQ(first, pictureOf(*art));
    }
    EXPECT_EQ(mixer.size(), MixerArt::kSize);
    EXPECT_EQ(studio.size(), StudioArt::kSize);
}

TEST(OnboardingDrawings, TheRedMonitorIsLeftAndTheGreenRightAndOnlyTheTopRowIsOutlined) {
    test::kitApplication();
    MixerArt mixer;
    const QImage image = pictureOf(mixer);
    auto reddish = [](QColor c) { return c.red() > c.green() + 60 && c.red() > c.blue() + 60; };
    auto greenish = [](QColor c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 20; };
    // The outlines' left edges run down the middle of each monitor's left side.
    EXPECT_TRUE(reddish(QColor(image.pixel(0, 26))));
    EXPECT_TRUE(reddish(QColor(image.pixel(87, 26))));
    EXPECT_TRUE(greenish(QColor(image.pixel(94, 26))));
    EXPECT_TRUE(greenish(QColor(image.pixel(155, 26))));
    EXPECT_FALSE(reddish(QColor(image.pixel(90, 26))));

    StudioArt studio;
    const QImage list = pictureOf(studio);
    const int top = (80 - (4 * 15 + 3 * 4)) / 2;
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        const QColor edge(list.pixel(0, top + row * 19 + 7));
        EXPECT_EQ(distance(edge, obAccent()) < 80, row == 0) << edge.name().toStdString();
    }
}

}  // namespace
}  // namespace qm
