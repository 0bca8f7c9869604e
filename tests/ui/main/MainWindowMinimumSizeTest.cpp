#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "GoldenImage.h"
#include "MainWindowFixture.h"
#include "switcher/SwitcherEngine.h"
#include "ui/main/CanvasMonitor.h"
#include "ui/main/InspectorColumn.h"
#include "ui/main/MainView.h"
#include "ui/main/MixerArea.h"
#include "ui/main/MonitorsRow.h"
#include "ui/main/StatusTab.h"
#include "ui/main/TabButton.h"
#include "ui/main/WorkspaceTabBar.h"

namespace qm {
namespace {

// The main window at the sizes an operator may give it, with a layer selected so that the
// inspector column is open beside the sidebar.
class MainWindowMinimumSize : public testing::Test {
  protected:
    void SetUp() override {
        model = &fixture.f.build();
        model->switcher().setStudioMode(true);
        LayerState layer("white");
        model->switcher().addLayer(layer);
        model->switcher().setSelectedLayerID(layer.id);
        view = std::make_unique<MainView>(fixture.context());
    }

    void showAt(int width, int height) {
        view->resize(width, height);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        ASSERT_EQ(view->size(), QSize(width, height));
        ASSERT_TRUE(view->mixerArea().inspectorColumn().isVisible());
    }

    QRect inView(const QWidget& widget) const {
        return QRect(widget.mapTo(view.get(), QPoint(0, 0)), widget.size());
    }

    // No monitor covers another, the rail lies whole inside the window and clear of the
    // inspector, and every workspace tab shows its title.
    void expectEverythingReachable() {
        const auto& monitors = view->mixerArea().monitors().monitors();
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(view->rect().contains(inView(*monitors[i])));
            for (std::size_t j = i + 1; j < monitors.size(); ++j)
                EXPECT_FALSE(inView(*monitors[i]).intersects(inView(*monitors[j])));
        }
        const QWidget* rail = view->mixerArea().rail()->parentWidget()->parentWidget();
        ASSERT_TRUE(qobject_cast<const QScrollArea*>(rail));
        const QRect railRect = inView(*rail);
        EXPECT_TRUE(view->rect().contains(railRect));
        EXPECT_FALSE(railRect.intersects(inView(view->mixerArea().inspectorColumn())));
        EXPECT_GE(railRect.height(), 100);
        for (TabButton* tab : view->mixerArea().workspaceTabs().tabs()) {
            SCOPED_TRACE(tab->text().toStdString());
            EXPECT_GE(tab->width(), tab->sizeHint().width());
            EXPECT_FALSE(railRect.intersects(inView(*tab)));
        }
    }

    test::MainWindowFixture fixture;
    AppModel* model = nullptr;
    std::unique_ptr<MainView> view;
};

TEST_F(MainWindowMinimumSize, AtTheSmallestSizeTheRailGoesUnderTheWorkspaceAndNothingOverlaps) {
    showAt(900, 600);
    EXPECT_FALSE(view->mixerArea().workspaceBesideRail());
    expectEverythingReachable();
    EXPECT_TRUE(test::matchesGolden(view->grab().toImage(), "main-window-900x600"));

    // Wide again, the rail returns beside the workspace.
    view->resize(1600, 900);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(view->mixerArea().workspaceBesideRail());
    expectEverythingReachable();
}

TEST_F(MainWindowMinimumSize, At1280By800TheStatusPageFitsWithoutScrollingSideways) {
    showAt(1280, 800);
    QTest::mouseClick(
        view->mixerArea().workspaceTabs().tabs()[static_cast<std::size_t>(WorkspaceTab::status)],
        Qt::LeftButton);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    expectEverythingReachable();
    auto* page = view->findChild<QScrollArea*>(QStringLiteral("WorkspacePage"));
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->horizontalScrollBar()->isVisible());
    auto* status = view->findChild<StatusTab*>();
    ASSERT_TRUE(status);
    status->buildLabel()->setText("Build 2026-01-01 00:00");
    EXPECT_TRUE(test::matchesGolden(view->grab().toImage(), "main-window-1280x800-status"));
}

}  // namespace
}  // namespace qm
