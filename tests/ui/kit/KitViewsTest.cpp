/*
 * Checks the kit's text views by measurement and by golden image: fonts, wrapping, empty-state
 * layout and the plain showing of outside text. Views that wrap are put in a column of fixed
 * width, and their height is compared with a line count made separately with QTextLayout. Text
 * from outside is checked by how wide it is drawn, since markup taken as HTML would come out much
 * narrower.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "GoldenImage.h"
#include "KitApplication.h"
#include "ui/kit/EmptyStateView.h"
#include "ui/kit/HelpText.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {
namespace {

const QString kLongText = QStringLiteral(
    "Drag a source onto the canvas to add it as a layer; hold Shift to keep its aspect.");

// A column of fixed width holding `child` at its natural height.
class Column {
  public:
    // The layout makes the widget the child's parent, which then deletes it, so the child must
    // come from new and have no other owner.
    Column(int width, QWidget* child) {
        widget_.setFixedWidth(width);
        widget_.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&widget_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(child);
        // The height is asked for at this width, as wrapped text grows taller when narrower.
        // Activating the layout places the child now, so tests can read its size without showing
        // the window or running the event loop.
        widget_.resize(width, widget_.heightForWidth(width));
        layout->activate();
    }
    QWidget& widget() { return widget_; }

  private:
    QWidget widget_;
};

// Counts the lines the text needs at this width, apart from the views under test, so their heights
// can be checked against it.
int wrappedLineCount(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides where this line breaks, so it must be set before the next line is
        // created.
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// Fonts and widgets need the application, so it is made before a test body runs.
class KitViewsTest : public testing::Test {
  protected:
    void SetUp() override { test::kitApplication(); }
};

TEST_F(KitViewsTest, TextStylesResolveToNotoSans) {
    const QStringList families = QFontDatabase::families();
    // Stops here when a font is absent, since the sizes and golden images below depend on these
    // families.
    ASSERT_TRUE(families.contains("Noto Sans") && families.contains("Noto Color Emoji"))
        << "Noto Sans and Noto Color Emoji are needed: install the Debian packages "
           "fonts-noto-core and fonts-noto-color-emoji";
    struct Case {
        const char* name;
        const QFont& font;
        int pixelSize;
        bool bold;
    };
    const Case cases[] = {
        {"sectionTitle", Font::sectionTitle(), 15, true},
        {"bodyText", Font::bodyText(), 13, false},
        {"detailText", Font::detailText(), 12, false},
        {"helpText", Font::helpText(), 12, false},
        {"title2", textFont(TextStyle::title2), 17, false},
        {"application", QApplication::font(), 13, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // QFontInfo reports the font that was really matched, while QFont would just repeat what
        // was asked for.
        const QFontInfo info(c.font);
        EXPECT_EQ(info.family(), "Noto Sans");
        EXPECT_EQ(info.pixelSize(), c.pixelSize);
        EXPECT_EQ(info.weight() > QFont::Normal, c.bold);
    }
    // Compares addresses: the two names must give the same font object, not merely equal ones.
    EXPECT_EQ(&Font::detailText(), &Font::helpText());
    EXPECT_TRUE(QApplication::font().families().contains("Noto Color Emoji"));
}

// Draws four text styles in three foreground strengths on a rounded panel. The fixed window size
// keeps the picture's size independent of the text.
TEST_F(KitViewsTest, SamplePanelMatchesItsGolden) {
    QWidget window;
    window.setAutoFillBackground(true);
    window.setFixedSize(260, 150);
    auto* outer = new QVBoxLayout(&window);
    auto* panel = new RoundedPanel(RoundedPanel::blackAt(12), 8);
    outer->addWidget(panel);
    auto* layout = new QVBoxLayout(panel);
    auto line = [&](const QString& text, const QFont& font, Foreground foreground) {
        QLabel* label = makePlainLabel(text);
        label->setFont(font);
        setForeground(*label, foreground);
        layout->addWidget(label);
    };
    line("Section title", Font::sectionTitle(), Foreground::primary);
    line("Body text 0123456789", Font::bodyText(), Foreground::primary);
    line("Callout in secondary", Font::detailText(), Foreground::secondary);
    line("Caption in tertiary", textFont(TextStyle::caption), Foreground::tertiary);
    EXPECT_TRUE(test::matchesGolden(window.grab().toImage(), "sample-panel"));
}

TEST_F(KitViewsTest, HelpTextShowsEveryLineInANarrowColumn) {
    auto* help = new HelpText(kLongText);
    Column column(120, help);
    const int lines = wrappedLineCount(kLongText, Font::helpText(), 120);
    ASSERT_GE(lines, 4);
    const QFontMetrics metrics(Font::helpText());
    // The label must be tall enough for the counted lines but less than one line taller. With 5
    // lines, for example, the height is from 5 to under 6 line spacings, so neither cut-off text
    // nor a spare line passes.
    EXPECT_EQ(help->height(), help->heightForWidth(120));
    EXPECT_GE(help->height(), lines * metrics.lineSpacing());
    EXPECT_LT(help->height(), (lines + 1) * metrics.lineSpacing());
    EXPECT_EQ(column.widget().height(), help->height());
    EXPECT_TRUE(test::matchesGolden(column.widget().grab().toImage(), "help-text-narrow"));
}

// The layout holds a symbol and a message, and a third item when a hint is given. Without a hint
// no empty label may be left behind, as it would add to the count and the height.
TEST_F(KitViewsTest, EmptyStateViewStacksSymbolMessageAndOptionalHint) {
    struct Case {
        const char* golden;
        std::optional<QString> hint;
        int items;
    };
    const Case cases[] = {
        {"empty-state-plain", std::nullopt, 2},
        {"empty-state-hint", kLongText, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        auto* view = new EmptyStateView("photo.stack", "No media yet", c.hint);
        Column column(240, view);
        EXPECT_EQ(view->layout()->count(), c.items);
        EXPECT_EQ(view->width(), 240);
        const QFontMetrics body(Font::bodyText());
        // The height without a hint: a margin above and below, the symbol, one gap and one line of
        // body text.
        const int expected = 2 * EmptyStateView::kVerticalMargin + EmptyStateView::kSymbolSize +
                             EmptyStateView::kSpacing + body.lineSpacing();
        if (c.hint) {
            const auto* hint = qobject_cast<QLabel*>(view->layout()->itemAt(2)->widget());
            ASSERT_TRUE(hint);
            EXPECT_TRUE(hint->alignment() & Qt::AlignHCenter);
            EXPECT_GE(wrappedLineCount(*c.hint, Font::helpText(), 240), 2);
            // The hint wraps to at least two lines at this width, so it must add more than one
            // line of height. A hint cut to a single line would fail.
            EXPECT_GT(view->height(), expected + QFontMetrics(Font::helpText()).lineSpacing());
        } else {
            // Two pixels of slack around the sum.
            EXPECT_NEAR(view->height(), expected, 2);
        }
        EXPECT_TRUE(test::matchesGolden(column.widget().grab().toImage(), c.golden));
    }
}

// The width of what a label draws: the rightmost column with a pixel unlike the top-left one.
int drawnWidth(QLabel& label) {
    // A filled background gives the top-left pixel one known colour to compare the others with.
    label.setAutoFillBackground(true);
    // heightForWidth is negative for a label that does not wrap, so 40 pixels are used then. The
    // 400 pixel width also caps the result.
    label.resize(400, label.heightForWidth(400) > 0 ? label.heightForWidth(400) : 40);
    const QImage image = label.grab().toImage();
    const QRgb background = image.pixel(0, 0);
    // Stays 0 when nothing is drawn. A pixel in column x gives a width of x + 1.
    int right = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) right = std::max(right, x + 1);
    return right;
}

TEST_F(KitViewsTest, OutsideTextIsShownAsItIs) {
    const QString markup = QStringLiteral("<b>x</b><img src=\"x.png\">");
    std::unique_ptr<QLabel> label(makePlainLabel(markup));
    HelpText help(markup);
    // Both ways to make a label for outside text are held to the same rule, and the cast gives the
    // list one pointer type.
    for (QLabel* shown : {label.get(), static_cast<QLabel*>(&help)}) {
        EXPECT_EQ(shown->textFormat(), Qt::PlainText);
        // As HTML it would draw one bold "x" and a small broken-picture mark.
        EXPECT_GE(drawnWidth(*shown),
                  QFontMetrics(shown->font()).horizontalAdvance(markup) * 9 / 10);
    }

    // In a menu a single & marks the next letter as a shortcut and disappears, so menuText doubles
    // it. iconText undoes that and gives "A&B" back. Every & is doubled, even in a pair: "&&"
    // becomes four.
    QMenu menu;
    QAction* action = menu.addAction(menuText("A&B"));
    EXPECT_EQ(action->iconText(), "A&B");
    EXPECT_EQ(menuText("Rock && Roll & co"), "Rock &&&& Roll && co");
}

}  // namespace
}  // namespace qm
