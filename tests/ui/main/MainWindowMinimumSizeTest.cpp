/*
 * Lays out the whole main window at several sizes and checks that widgets stay inside it, keep
 * clear of each other and get the width they need. One group of tests covers the window as a
 * whole, with monitors, rail, inspector and workspace tabs. The other adds a layer of each kind
 * and measures the controls in its inspector. Both set the model up before they build the view,
 * then let events run until the layout has settled, and compare rectangles only after mapping them
 * to a common widget.
 */
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>

#include "GoldenImage.h"
#include "IndexedClip.h"
#include "MainWindowFixture.h"
#include "QtEvents.h"
#include "TempDir.h"
#include "sources/ShapeConfig.h"
#include "sources/WebOverlaySource.h"
#include "switcher/SwitcherEngine.h"
#include "ui/editing/ClipTrimBar.h"
#include "ui/editing/ClipTrimTrack.h"
#include "ui/kit/Collapsible.h"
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

    // The size is checked again after the event passes, because a window whose minimum is larger
    // than the request would grow. A passing 900 by 600 therefore also shows that the minimum is
    // no larger than that.
    void showAt(int width, int height) {
        view->resize(width, height);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        ASSERT_EQ(view->size(), QSize(width, height));
        ASSERT_TRUE(view->mixerArea().inspectorColumn().isVisible());
    }

    // Gives the widget's rectangle in the view's coordinates, so that widgets with different
    // parents can be compared.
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
            // Starts behind i, so each pair is compared once and no monitor with itself: three
            // monitors give 0-1, 0-2 and 1-2.
            for (std::size_t j = i + 1; j < monitors.size(); ++j)
                EXPECT_FALSE(inView(*monitors[i]).intersects(inView(*monitors[j])));
        }
        // The rail's parent is the viewport of a scroll area, and the parent of that is the scroll
        // area itself. The scroll area is measured, because the rail inside it may be taller than
        // the part that shows.
        const QWidget* rail = view->mixerArea().rail()->parentWidget()->parentWidget();
        ASSERT_TRUE(qobject_cast<const QScrollArea*>(rail));
        const QRect railRect = inView(*rail);
        EXPECT_TRUE(view->rect().contains(railRect));
        EXPECT_FALSE(railRect.intersects(inView(view->mixerArea().inspectorColumn())));
        // The rail may scroll, but at least 100 pixels of it must stay in view. Without this, a
        // rail squeezed to nothing would pass the checks above.
        EXPECT_GE(railRect.height(), 100);
        for (TabButton* tab : view->mixerArea().workspaceTabs().tabs()) {
            SCOPED_TRACE(tab->text().toStdString());
            // A tab narrower than its size hint would cut its title off.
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
    // The resize reaches the nested layouts over several event passes, so the arrangement is read
    // only after them.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(view->mixerArea().workspaceBesideRail());
    expectEverythingReachable();
}

TEST_F(MainWindowMinimumSize, At1280By800TheStatusPageFitsWithoutScrollingSideways) {
    showAt(1280, 800);
    // The enum value serves as the index, so the tabs must stand in the order of WorkspaceTab.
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
    // A fixed text keeps the picture the same from one build to the next.
    status->buildLabel()->setText("Build 2026-01-01 00:00");
    EXPECT_TRUE(test::matchesGolden(view->grab().toImage(), "main-window-1280x800-status"));
}

// The inspector of a layer of each kind, with every group open, at the smallest and at a full HD
// window: each control lies whole inside the inspector's visible width and clear of its
// neighbours, and the monitors' titles and the clip bar show whole.
class MainWindowEveryLayerKind : public testing::Test {
  protected:
    // Runs once for all tests of the class, so the clip is written a single time. The overlay page
    // declares a number and a text parameter, and the long label of the second puts the
    // inspector's width to the test.
    static void SetUpTestSuite() {
        folder_ = new test::TempDir;
        ASSERT_TRUE(test::writeIndexedClip(*folder_ / "take.mp4", {.frames = 60}));
        test::writeFile(*folder_ / "overlay.html",
                        R"(<html><script id="qm-params" type="application/json">)"
                        R"([{"key":"loopCount","label":"Loop","type":"number","default":"3"},)"
                        R"({"key":"title","label":"A rather long parameter label","type":"text"}])"
                        "</script></html>");
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override {
        model = &fixture.f.build();
        model->switcher().setStudioMode(true);
        // Set before the view is built, so the vertical monitor takes its share of the width from
        // the start.
        fixture.viewSettings.setFlag(ViewFlag::showVerticalCanvas, true);
        view = std::make_unique<MainView>(fixture.context());
    }

    // Returns a readable name and a source id for each kind. It registers the overlay under a
    // fixed id, so a test should call it once and reuse the list.
    std::vector<std::pair<std::string, std::string>> layerOfEachKind() {
        model->library().registerSource(std::make_shared<WebOverlaySource>(
            "overlay:fit", "Overlay", *folder_ / "overlay.html",
            std::map<std::string, std::string>{}, fixture.f.queue, fixture.f.clock));
        return {{"text", model->library().addTextSource()},
                {"3D text", model->library().addText3DSource()},
                {"shape", model->library().addShapeSource(ShapeType::hexagon)},
                {"web page", model->library().addBrowserSource("https://example.test")},
                {"overlay", "overlay:fit"},
                {"clip", model->library().addClipSource(*folder_ / "take.mp4")},
                {"still", std::string(SourceLibrary::kBlackStillID)}};
    }

    // Work from the queue can post events, and events can queue more work, so the two take turns
    // for four rounds.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            fixture.f.queue.runDue();
            QCoreApplication::processEvents();
        }
    }

    // Tells which widgets must show whole. Labels with word wrap are left out, as they can give up
    // width by taking more lines; plain containers are left out too.
    static bool isControl(const QWidget& widget) {
        return qobject_cast<const QAbstractButton*>(&widget) ||
               qobject_cast<const QAbstractSlider*>(&widget) ||
               qobject_cast<const QComboBox*>(&widget) || qobject_cast<const QLineEdit*>(&widget) ||
               qobject_cast<const QPlainTextEdit*>(&widget) ||
               qobject_cast<const QAbstractSpinBox*>(&widget) ||
               (qobject_cast<const QLabel*>(&widget) &&
                !static_cast<const QLabel&>(widget).wordWrap());
    }

    void expectInspectorFits(const std::string& kind) {
        auto* inspector =
            qobject_cast<QScrollArea*>(view->mixerArea().inspectorColumn().inspector());
        ASSERT_TRUE(inspector) << kind;
        const auto groups = inspector->findChildren<Collapsible*>();
        // The groups open gradually, so the test waits until each reports an openness of 1 before
        // it measures. With no groups at all, all_of is true and the wait ends at once.
        for (Collapsible* group : groups) group->setExpanded(true);
        ASSERT_TRUE(test::processEventsUntil(
            [&] {
                return std::all_of(groups.begin(), groups.end(),
                                   [](const Collapsible* group) { return group->openness() == 1; });
            },
            10));
        // Measuring starts after one more settle, since the last step of opening can still move
        // the controls below.
        settle();
        const QWidget* viewport = inspector->viewport();
        std::vector<std::pair<const QWidget*, QRect>> shown;
        for (const QWidget* widget : inspector->widget()->findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(inspector) || !isControl(*widget)) continue;
            // Positions are relative to the viewport, the part of the inspector that can be seen.
            // Only left and right are checked against it, because the inspector may scroll up and
            // down.
            const QRect r(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
            SCOPED_TRACE(kind + " " + widget->metaObject()->className() + " " +
                         widget->accessibleName().toStdString() + " " +
                         widget->property("text").toString().toStdString());
            EXPECT_GE(r.left(), 0);
            // QRect::right() is left plus width minus 1: a control 300 wide at 0 ends at 299,
            // which just fits a viewport 300 wide.
            EXPECT_LE(r.right(), viewport->width() - 1);
            EXPECT_GE(widget->width(), widget->minimumSizeHint().width());
            for (const auto& [other, rect] : shown) {
                // Only siblings are compared. A control inside another, such as the line edit of a
                // spin box, overlaps its parent by design.
                if (other->parentWidget() == widget->parentWidget()) {
                    EXPECT_FALSE(rect.intersects(r)) << other->metaObject()->className();
                }
            }
            // Added after the comparison, so a control is held against earlier ones only and each
            // pair is checked once.
            shown.emplace_back(widget, r);
        }
    }

    void expectMonitorTitlesAndClipBarWhole(const std::string& kind) {
        for (CanvasMonitor* monitor : view->mixerArea().monitors().monitors()) {
            for (const QWidget* part : monitor->findChildren<QWidget*>()) {
                // Skips hidden parts and the monitor's direct children, so only widgets nested
                // deeper are measured.
                if (!part->isVisibleTo(monitor) || part->parentWidget() == monitor) continue;
                SCOPED_TRACE(kind + " monitor title " +
                             part->property("text").toString().toStdString());
                EXPECT_GE(part->width(), part->minimumSizeHint().width());
                EXPECT_TRUE(monitor->rect().contains(
                    QRect(part->mapTo(monitor, QPoint(0, 0)), part->size())));
            }
        }
        // Not every kind brings up the clip bar, so a missing or hidden one is passed over.
        if (auto* bar = view->mixerArea().findChild<ClipTrimBar*>(); bar && bar->isVisible()) {
            EXPECT_GE(bar->width(), bar->minimumSizeHint().width()) << kind;
            EXPECT_GE(bar->track().width(), ClipTrimBar::kMinimumTrackWidth) << kind;
            // geometry() is relative to the button's parent, so this check relies on the bar being
            // that parent.
            EXPECT_TRUE(bar->rect().contains(bar->saveButton().geometry())) << kind;
            EXPECT_GE(bar->saveButton().width(), bar->saveButton().minimumSizeHint().width());
        }
    }

    // Static, because the suite's setup and teardown run without a test object; the tests only
    // read the files in it.
    static inline test::TempDir* folder_ = nullptr;
    test::MainWindowFixture fixture;
    AppModel* model = nullptr;
    std::unique_ptr<MainView> view;
};

TEST_F(MainWindowEveryLayerKind, TheInspectorShowsEveryControlWholeAtTheSmallestAndAFullHDWindow) {
    // The sources are made once, before the loop over the sizes, so both sizes use the same ids.
    const auto layers = layerOfEachKind();
    for (const QSize size : {QSize(900, 600), QSize(1920, 1080)}) {
        // The same view is resized for the second round, so the full HD layout also has to recover
        // from the smallest one.
        view->resize(size);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        for (const auto& [kind, sourceID] : layers) {
            SCOPED_TRACE(std::to_string(size.width()) + " " + kind);
            // Layers are not removed between kinds, so seven kinds at two sizes add fourteen in
            // all. No separate selection follows, so the inspector checks rely on the added layer
            // becoming the selected one.
            model->switcher().addSourceLayer(sourceID, true);
            settle();
            // A wide inspector must not raise the window's minimum size; if it did, the window
            // would have grown past the requested size by now.
            ASSERT_EQ(view->size(), size);
            ASSERT_TRUE(view->mixerArea().inspectorColumn().isVisible());
            expectInspectorFits(kind);
            expectMonitorTitlesAndClipBarWhole(kind);
        }
    }
}

}  // namespace
}  // namespace qm
