/*
 * Checks the settings window as a whole: its tabs and their icons, its fixed width, the scroll
 * area around each pane, and how a wheel turn over a picker is handled. Both tests build the real
 * view through the fixture and inspect its widgets directly.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "SettingsFixture.h"
#include "shell/settings/AccountsSettingsPane.h"
#include "shell/settings/AudioSettingsPane.h"
#include "shell/settings/GeneralSettingsPane.h"
#include "shell/settings/OutputsSettingsPane.h"
#include "shell/settings/RemoteSettingsPane.h"
#include "ui/kit/SlotPlaceholder.h"
#include "ui/kit/SymbolIcon.h"

namespace qm {
namespace {

// Icons have no useful equality of their own, so they are drawn at one fixed size and compared
// pixel by pixel.
QImage iconImage(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

TEST(SettingsView, SixTabsInOrderOpeningOnGeneralAtAFixedWidth) {
    test::SettingsFixture s;
    SettingsView& view = s.open();
    const std::pair<const char*, const char*> tabs[] = {
        {"General", "gearshape"},
        {"Outputs", "dot.radiowaves.left.and.right"},
        {"Audio", "speaker.wave.2"},
        {"Accounts", "person.crop.circle"},
        {"Remote", "iphone.radiowaves.left.and.right"},
        {"AI", "sparkles"},
    };
    // Stops the test on a wrong count, because the loop below uses the tab index to read the
    // six-entry table.
    ASSERT_EQ(view.count(), 6);
    for (int i = 0; i < view.count(); ++i) {
        SCOPED_TRACE(tabs[i].first);
        EXPECT_EQ(view.tabText(i), tabs[i].first);
        EXPECT_EQ(iconImage(view.tabIcon(i)), iconImage(symbolIcon(tabs[i].second)));
    }
    EXPECT_EQ(view.currentIndex(), 0);
    // Every pane scrolls when the window is shorter than the pane.
    const QWidget* panes[] = {view.general(), view.outputs(), view.audio(), view.accounts(),
                              view.remote()};
    // The index pairs each pane with its tab, so this also proves the order. The sixth tab holds
    // no pane of this kind and is checked separately.
    for (int i = 0; i < 5; ++i) {
        auto* scroll = qobject_cast<QScrollArea*>(view.widget(i));
        ASSERT_TRUE(scroll);
        EXPECT_TRUE(scroll->widget()->isAncestorOf(panes[i]));
        EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
    view.show();
    EXPECT_EQ(view.width(), SettingsView::kWidth);
    // An equal minimum and maximum keep the user from changing the width.
    EXPECT_EQ(view.minimumWidth(), 640);
    EXPECT_EQ(view.maximumWidth(), 640);

    // The AI tab holds the AI panel's slot until that panel exists.
    QScrollArea* ai = view.ai();
    ASSERT_TRUE(ai);
    EXPECT_EQ(view.widget(5), ai);
    EXPECT_EQ(ai->minimumHeight(), 460);
    ASSERT_TRUE(ai->widget());
    auto* slot = ai->widget()->findChild<QWidget*>("AISetupPanel");
    ASSERT_TRUE(slot);
    EXPECT_TRUE(isSlotPlaceholder(*slot));
}

TEST(SettingsView, TheWheelScrollsAShortWindowAndLeavesThePickersAlone) {
    test::SettingsFixture s;
    SettingsView& view = s.open();
    // Short enough that the General pane overflows, which the scroll bar check below confirms.
    view.resize(SettingsView::kWidth, 480);
    view.show();
    s.settle();
    auto* scroll = qobject_cast<QScrollArea*>(view.widget(0));
    ASSERT_TRUE(scroll);
    ASSERT_TRUE(scroll->verticalScrollBar()->isVisible()) << "the General pane scrolls";
    QComboBox* ink = view.general()->inkPicker();
    const int chosen = ink->currentIndex();
    const QPoint centre = ink->rect().center();
    // An angle delta of -120 is one notch downwards, placed at the middle of the picker.
    QWheelEvent wheel(centre, ink->mapToGlobal(centre), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Delivered directly and handled before the call returns, so the results can be checked at
    // once.
    QCoreApplication::sendEvent(ink, &wheel);
    EXPECT_EQ(ink->currentIndex(), chosen);
    // A moved scroll bar shows that the picker passed the event on instead of swallowing it.
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    // No value was stored either, so the choice did not change for a moment and then change back.
    EXPECT_EQ(s.f.settings.intValue("Quillmarrow.presenterInkFade"), std::nullopt);
}

}  // namespace
}  // namespace qm
