/*
 * Tests the workspace pages on their own, then the inspector column on its own, and last both
 * together inside the mixer area. The fixture's context supplies what a page needs and records
 * each tab for which a slot was requested. The column is open while something is selected or its
 * pin is on, so the tests change one of the two at a time and watch its visibility. Page switches
 * must not disturb it.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include "MainWindowFixture.h"
#include "base/Settings.h"
#include "switcher/SwitcherEngine.h"
#include "ui/inspector/LayerInspector.h"
#include "ui/kit/ViewSettings.h"
#include "ui/main/InspectorColumn.h"
#include "ui/main/MixerArea.h"
#include "ui/main/ShowTab.h"
#include "ui/main/StatusTab.h"
#include "ui/main/TabButton.h"
#include "ui/main/WorkspacePage.h"
#include "ui/main/WorkspaceTabBar.h"
#include "ui/panels/AIUsagePanel.h"
#include "ui/panels/SoundboardTab.h"

namespace qm {
namespace {

class WorkspacePageTest : public testing::Test {
  protected:
    void SetUp() override { model = &fixture.f.build(); }
    test::MainWindowFixture fixture;
    AppModel* model = nullptr;
};

TEST_F(WorkspacePageTest, EachTabGetsItsPageInAScrollArea) {
    const auto context = fixture.context();
    // slot says whether the page asks the context for a tab's content, and own is the object name
    // of a child to look for, or null for no such check.
    struct Case {
        WorkspaceTab tab;
        bool slot;
        const char* own;
    };
    const Case cases[] = {{WorkspaceTab::deck, true, nullptr},
                          {WorkspaceTab::show, false, nullptr},
                          {WorkspaceTab::audio, true, nullptr},
                          {WorkspaceTab::status, false, "AIUsagePanel"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.tab));
        // Emptied for each case, so the count below belongs to this page alone.
        fixture.workspaceTabs.clear();
        // The page comes back without a parent, so the test owns and deletes it.
        std::unique_ptr<QWidget> page(makeWorkspacePage(c.tab, context));
        auto* scroll = qobject_cast<QScrollArea*>(page.get());
        ASSERT_TRUE(scroll);
        EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(fixture.workspaceTabs.size(), c.slot ? 1u : 0u);
        if (c.slot) {
            EXPECT_EQ(fixture.workspaceTabs.back(), c.tab);
        }
        if (c.own) {
            EXPECT_TRUE(page->findChild<QWidget*>(c.own));
        }
        // Compared both ways: these widgets must be on their own page and missing from the other
        // three.
        EXPECT_EQ(page->findChild<StatusTab*>() != nullptr, c.tab == WorkspaceTab::status);
        EXPECT_EQ(page->findChild<AIUsagePanel*>() != nullptr, c.tab == WorkspaceTab::status);
        EXPECT_EQ(page->findChild<ShowTab*>() != nullptr, c.tab == WorkspaceTab::show);
        EXPECT_EQ(page->findChild<SoundboardTab*>() != nullptr, c.tab == WorkspaceTab::audio);
    }

    // The audio page stacks the mixer's slot, a divider and the soundboard, in that order.
    std::unique_ptr<QWidget> audio(makeWorkspacePage(WorkspaceTab::audio, context));
    auto* holder = qobject_cast<QScrollArea*>(audio.get())->widget();
    // The layout is reached from the soundboard upwards, so the test does not depend on how deep
    // the stack sits in the page.
    auto* stack = holder->findChild<SoundboardTab*>()->parentWidget();
    // Names an item by type first, then by its line shape, and otherwise by its object name. It
    // expects a widget in each layout item; a spacer has none.
    const auto describe = [](QWidget* item) -> QString {
        if (qobject_cast<SoundboardTab*>(item)) return "soundboard";
        auto* frame = qobject_cast<QFrame*>(item);
        if (frame && frame->frameShape() == QFrame::HLine) return "divider";
        return item->objectName();
    };
    QStringList order;
    for (int i = 0; i < stack->layout()->count(); ++i)
        order << describe(stack->layout()->itemAt(i)->widget());
    EXPECT_EQ(order, (QStringList{"WorkspaceColumn", "divider", "soundboard"}));
}

TEST_F(WorkspacePageTest, TheInspectorColumnFollowsTheSelectionsAndThePin) {
    // One entry for each call of the factory, which tells both when an inspector is made and for
    // which switcher.
    std::vector<SwitcherEngine*> inspected;
    QWidget window;
    auto& column = *new InspectorColumn(model->switcher(), model->verticalSwitcher(),
                                        fixture.viewSettings, [&](SwitcherEngine& switcher) {
                                            inspected.push_back(&switcher);
                                            return new QLabel("LayerInspector");
                                        });
    // The window now owns the column, so the reference must not be deleted by hand.
    column.setParent(&window);
    window.show();
    // Showing the window is not enough: with no selection and no pin the column stays hidden.
    EXPECT_FALSE(column.isVisible());
    EXPECT_EQ(column.pinButton()->toolTip(), "Pin the panel open even with nothing selected");

    QTest::mouseClick(column.pinButton(), Qt::LeftButton);
    EXPECT_TRUE(column.isVisible());
    // Pinned open with nothing selected, the column shows its hint in place of an inspector.
    ASSERT_TRUE(column.hint());
    EXPECT_EQ(column.hint()->text(), InspectorColumn::kHint);
    EXPECT_EQ(column.pinButton()->toolTip(),
              "Unpin — the panel collapses when nothing is selected");
    EXPECT_EQ(fixture.f.settings.boolValue("qmInspectorPinned"), true);

    // The pin is in the settings file: a column made over it again opens pinned.
    {
        // Writes the settings out now, because the second Settings object below reads them from
        // the file.
        ASSERT_TRUE(fixture.f.settings.sync());
        Settings reread(fixture.f.data.path() / "preferences.json");
        ViewSettings view(reread);
        // Declared after the settings and the view, so it goes first and takes the column with it
        // while they still exist.
        QWidget other;
        auto& again = *new InspectorColumn(model->switcher(), model->verticalSwitcher(), view,
                                           [](SwitcherEngine&) { return new QLabel; });
        again.setParent(&other);
        other.show();
        EXPECT_TRUE(again.isVisible());
        EXPECT_TRUE(again.hint());
    }

    QTest::mouseClick(column.pinButton(), Qt::LeftButton);
    EXPECT_FALSE(column.isVisible());
    // Opening by the pin alone has not made an inspector.
    EXPECT_TRUE(inspected.empty());

    // An id with no layer behind it is enough, as the column follows the selection itself. The
    // factory is called once, with the vertical switcher.
    model->verticalSwitcher().setSelectedLayerID(Uuid::generate());
    EXPECT_TRUE(column.isVisible());
    ASSERT_EQ(inspected.size(), 1u);
    EXPECT_EQ(inspected[0], &model->verticalSwitcher());
    EXPECT_EQ(column.target().switcher, InspectedSwitcher::vertical);
    model->verticalSwitcher().setSelectedLayerID(std::nullopt);
    EXPECT_FALSE(column.isVisible());
    // The width limits hold while the column is hidden too.
    EXPECT_EQ(column.minimumSizeHint().width(), InspectorColumn::kMinimumWidth);
    EXPECT_EQ(column.maximumWidth(), InspectorColumn::kMaximumWidth);
}

TEST_F(WorkspacePageTest, TheInspectorIsTheMixerAreasSecondPaneOpenedAtItsIdealWidth) {
    MixerArea area(fixture.context());
    // Wide enough for the column to take its ideal width and still leave room for the divider to
    // be moved.
    area.resize(1600, 900);
    area.show();
    QCoreApplication::processEvents();
    InspectorColumn& column = area.inspectorColumn();
    auto* split = qobject_cast<QSplitter*>(column.parentWidget());
    ASSERT_TRUE(split);
    EXPECT_EQ(split->indexOf(&column), 1);
    EXPECT_FALSE(column.isVisible());

    // A selected group opens the column just as a selected layer does, here on the main switcher.
    model->switcher().setSelectedGroupID(Uuid::generate());
    QCoreApplication::processEvents();
    ASSERT_TRUE(column.isVisible());
    EXPECT_EQ(column.width(), InspectorColumn::kIdealWidth);
    EXPECT_TRUE(column.findChild<LayerInspector*>());
    // The divider moves only within the column's bounds.
    split->setSizes({100, 1500});
    EXPECT_EQ(column.width(), InspectorColumn::kMaximumWidth);
    split->setSizes({1500, 100});
    EXPECT_EQ(column.width(), InspectorColumn::kMinimumWidth);

    // Switching pages leaves the column, its inspector, the selection and the pin alone.
    QWidget* inspector = column.inspector();
    auto* bar = area.findChild<WorkspaceTabBar*>();
    ASSERT_TRUE(bar);
    for (WorkspaceTab tab : {WorkspaceTab::status, WorkspaceTab::show, WorkspaceTab::deck}) {
        SCOPED_TRACE(int(tab));
        // The enum value is used as the index, so the bar's buttons must keep the order of
        // WorkspaceTab.
        QTest::mouseClick(bar->tabs()[static_cast<std::size_t>(tab)], Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_EQ(area.tab(), tab);
        EXPECT_TRUE(column.isVisible());
        // The same pointer as before the switch, so the inspector was kept and not built again.
        EXPECT_EQ(column.inspector(), inspector);
        EXPECT_TRUE(model->switcher().selectedGroupID());
        // The pin is off, so the selection alone holds the column open, and clearing it below
        // closes the column.
        EXPECT_FALSE(fixture.viewSettings.flag(ViewFlag::inspectorPinned));
    }
    model->switcher().setSelectedGroupID(std::nullopt);
    EXPECT_FALSE(column.isVisible());
}

}  // namespace
}  // namespace qm
