/*
 * Exercises the inspector's effects section, its filter editor and the sheet of looks, through the
 * same buttons and menus a user clicks. The tests select a layer, act on a widget, call settle()
 * so that the interface catches up, and then compare the widgets with the filters stored on the
 * layer. The fixture's writes counter shows how many edits an action caused, and its rendering
 * hooks replace frame capture and thumbnail drawing. Saved looks come from the fixture's store, so
 * changes there can be checked apart from the tiles.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "InspectorFixture.h"
#include "QtEvents.h"
#include "render/VideoEffectPreset.h"
#include "ui/inspector/EffectsSection.h"
#include "ui/inspector/LookTile.h"
#include "ui/inspector/VideoEffectBrowser.h"
#include "ui/inspector/VideoFilterEditor.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SegmentedPicker.h"

namespace qm {
namespace {

using test::InspectorFixture;

// The helpers fetch the section and the sheet from the inspector on each call instead of keeping
// pointers across a settle().
class EffectsAndLooksTest : public ::testing::Test, public InspectorFixture {
  protected:
    EffectsSection& effects() { return *inspector().effects(); }
    // Adds a filter through the menu by its displayed name, passed through menuText so that it
    // compares equal to the action's text. A name that matches nothing adds nothing.
    void add(VideoFilterKind kind) {
        for (QAction* action : effects().addButton()->menu()->actions())
            if (action->text() == menuText(QString::fromUtf8(displayName(kind).data())))
                action->trigger();
        settle();
    }
    QStringList menuTexts(int row) {
        // Built without a parent, so the menu has to be deleted here; the texts are copied out
        // first. The row indexes the stored filters, and at() throws if it is out of range.
        QMenu* menu = filterRowMenu(switcher, layer().id, layer().videoFilters.at(row), nullptr);
        QStringList texts;
        for (QAction* action : menu->actions()) texts << action->text();
        delete menu;
        return texts;
    }
    VideoEffectBrowser& sheet() {
        // Clicks the button just when no sheet is open, so repeated calls give the same sheet.
        if (!inspector().looksSheet()) effects().looksButton()->click();
        settle();
        return *inspector().looksSheet();
    }
};

TEST_F(EffectsAndLooksTest, AnEmptyStackOffersTheMenuTheLooksAndTheHint) {
    select(LayerState("cam"));
    EXPECT_TRUE(effects().rows().empty());
    // isVisibleTo asks whether the widget would show if the inspector did, so the inspector itself
    // need not be on screen.
    EXPECT_TRUE(effects().addButton()->isVisibleTo(&inspector()));
    EXPECT_TRUE(effects().looksButton()->isVisibleTo(&inspector()));
    EXPECT_FALSE(effects().clearButton()->isVisibleTo(&inspector()));
    EXPECT_TRUE(effects().hint()->isVisibleTo(&inspector()));
    EXPECT_EQ(effects().addButton()->menu()->actions().size(),
              static_cast<qsizetype>(allVideoFilterKinds().size()));

    // Two filters of the same kind are added on purpose: they must get separate ids, so that each
    // row can be switched or removed without touching its twin.
    add(VideoFilterKind::bw);
    add(VideoFilterKind::bw);
    add(VideoFilterKind::sepia);
    ASSERT_EQ(effects().rows().size(), 3u);
    EXPECT_NE(layer().videoFilters[0].id, layer().videoFilters[1].id);
    EXPECT_EQ(effects().rows()[0].edit, nullptr);  // black and white has no parameters
    EXPECT_NE(effects().rows()[2].edit, nullptr);
    EXPECT_FALSE(effects().hint()->isVisibleTo(&inspector()));
    EXPECT_TRUE(effects().clearButton()->isVisibleTo(&inspector()));

    // The first entry names the action that is available, so it reads Bypass while the filter is
    // on and Enable once it is off.
    EXPECT_EQ(menuTexts(0), (QStringList{"Bypass", "Remove"}));
    effects().rows()[0].onOff->click();
    settle();
    EXPECT_FALSE(layer().videoFilters[0].enabled);
    EXPECT_EQ(menuTexts(0), (QStringList{"Enable", "Remove"}));
    effects().rows()[1].remove->click();
    settle();
    EXPECT_EQ(layer().videoFilters.size(), 2u);

    effects().clearButton()->click();
    settle();
    EXPECT_TRUE(layer().videoFilters.empty());
    EXPECT_TRUE(effects().hint()->isVisibleTo(&inspector()));
}

TEST_F(EffectsAndLooksTest, TheFilterEditorShowsStoredValuesAndWritesEachMove) {
    LayerState start("cam");
    VideoFilterConfig temperature = VideoFilterConfig::make(VideoFilterKind::temperature);
    temperature.params = {{"temp", 20000}};  // outside its range, and "tint" missing
    start.videoFilters = {temperature};
    select(start);
    effects().rows()[0].edit->click();
    settle();
    ASSERT_EQ(effects().editingVideoFilter(), temperature.id);
    VideoFilterEditor* editor = effects().filterEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->width(), VideoFilterEditor::kWidth);
    const auto table = params(VideoFilterKind::temperature);
    ASSERT_EQ(editor->paramRows().size(), table.size());
    // The label shows the stored number as it is, while the slider can go no further than its last
    // step.
    EXPECT_EQ(editor->paramRows()[0].value->text(), "20000 K");
    EXPECT_EQ(editor->paramRows()[0].slider->value(), kSliderSteps);
    // A parameter missing from the stored filter is shown at the default from its table.
    EXPECT_EQ(editor->paramRows()[1].slider->value(),
              sliderPosition(table[1].def, table[1].min, table[1].max));

    // Drops the writes made while setting up, so that two slider moves must give exactly two.
    writes = 0;
    // One step below the top is enough to bring the stored 20000 back inside the range. The second
    // move stores the key that was missing.
    editor->paramRows()[0].slider->setValue(kSliderSteps - 1);
    editor->paramRows()[1].slider->setValue(kSliderSteps / 4);
    settle();
    EXPECT_EQ(writes, 2);
    const FilterParams stored = layer().videoFilters[0].params;
    EXPECT_LE(stored.at("temp"), table[0].max);
    EXPECT_TRUE(stored.contains(table[1].key));

    // The switch sends what it shows, whatever is stored now.
    switcher.setVideoFilterEnabled(false, temperature.id, start.id);
    editor->enabledSwitch()->setChecked(true);
    editor->enabledSwitch()->setChecked(false);
    EXPECT_FALSE(layer().videoFilters[0].enabled);

    writes = 0;
    editor->removeButton()->click();
    settle();
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(layer().videoFilters.empty());
    // Removing the filter empties the editor and shrinks it to one pixel while its popover is
    // still open.
    EXPECT_FALSE(editor->showsFilter());
    EXPECT_EQ(editor->size(), QSize(1, 1));

    // Closing the popover afterwards must not write again; it just clears the id being edited.
    effects().popover()->close();
    settle();
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(effects().editingVideoFilter());
}

TEST_F(EffectsAndLooksTest, OnlyOneFilterEditorIsOpenAtATime) {
    select(LayerState("cam"));
    add(VideoFilterKind::sepia);
    add(VideoFilterKind::exposure);
    effects().openEditor(layer().videoFilters[0].id);
    // QPointer turns null if the popover is deleted, so the check below accepts an old popover
    // that was either destroyed or hidden.
    QPointer<QWidget> first = effects().popover();
    effects().openEditor(layer().videoFilters[1].id);
    settle();
    EXPECT_TRUE(!first || first->isHidden());
    EXPECT_EQ(effects().editingVideoFilter(), layer().videoFilters[1].id);
}

TEST_F(EffectsAndLooksTest, ApplyingALookReplacesTheStackWithFreshIds) {
    select(LayerState("cam"));
    // Gives the stack something to lose: if the look were appended, the size check after the click
    // would fail.
    add(VideoFilterKind::invert);
    VideoEffectBrowser& looks = sheet();
    EXPECT_EQ(looks.windowModality(), Qt::WindowModal);
    EXPECT_EQ(looks.size(), QSize(480, 500));
    EXPECT_TRUE(looks.doneButton()->isDefault());
    ASSERT_EQ(looks.builtInTiles().size(), 18u);
    LookTile* ghost = looks.builtInTiles()[0];
    EXPECT_EQ(ghost->name(), "Ghost");
    QTest::mouseClick(ghost, Qt::LeftButton);
    settle();
    // A copy, so that the ids of the first application survive the second one for comparison.
    const auto first = layer().videoFilters;
    const auto& look = VideoEffectPreset::builtIns()[0];
    ASSERT_EQ(first.size(), look.filters.size());
    QTest::mouseClick(ghost, Qt::LeftButton);
    settle();
    const auto second = layer().videoFilters;
    ASSERT_EQ(second.size(), look.filters.size());
    for (std::size_t i = 0; i < second.size(); ++i) {
        EXPECT_EQ(second[i].kind, look.filters[i].kind);
        EXPECT_EQ(second[i].params, look.filters[i].params);
        // Kinds and parameters match the preset, but the ids differ both from the earlier
        // application and from the preset itself. Editors are opened by filter id, so a shared id
        // would be ambiguous.
        EXPECT_NE(second[i].id, first[i].id);
        EXPECT_NE(second[i].id, look.filters[i].id);
    }
    QMenu* menu = ghost->makeMenu(nullptr);
    // A built-in look can just be applied; saved looks also get Rename and Delete.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Apply");
    delete menu;
}

TEST_F(EffectsAndLooksTest, OwnLooksAreSavedRenamedAndDeleted) {
    store.add("One", {VideoFilterConfig::make(VideoFilterKind::sepia)});
    store.add("Two", {VideoFilterConfig::make(VideoFilterKind::sepia),
                      VideoFilterConfig::make(VideoFilterKind::bw),
                      VideoFilterConfig::make(VideoFilterKind::invert)});
    select(LayerState("cam"));
    VideoEffectBrowser& looks = sheet();
    looks.tabs()->button(1)->click();
    settle();
    EXPECT_EQ(looks.tab(), 1);
    // The layer has no filters yet, so there is nothing to save and the hint takes the button's
    // place.
    EXPECT_FALSE(looks.saveButton()->isEnabled());
    EXPECT_TRUE(looks.saveHint()->isVisibleTo(&looks));
    ASSERT_EQ(looks.ownTiles().size(), 2u);
    EXPECT_TRUE(looks.ownTiles()[0]->findChild<QLabel*>() != nullptr);
    QStringList counts;
    // The tile shows its count in one of several labels, so all are collected; "Two" was stored
    // with three filters.
    for (QLabel* label : looks.ownTiles()[1]->findChildren<QLabel*>()) counts << label->text();
    EXPECT_TRUE(counts.contains("3 effects"));

    // The sheet stays open while the stack changes, and its save button has to follow.
    add(VideoFilterKind::vignette);
    settle();
    EXPECT_TRUE(looks.saveButton()->isEnabled());
    EXPECT_FALSE(looks.saveHint()->isVisibleTo(&looks));
    // A name of blanks counts as none. Two looks are already stored, so the third gets the name
    // "My look 3".
    looks.saveName()->setText("   ");
    looks.saveButton()->click();
    settle();
    ASSERT_EQ(store.presets().size(), 3u);
    EXPECT_EQ(store.presets()[2].name, "My look 3");
    EXPECT_EQ(store.presets()[2].symbol, "star.fill");
    EXPECT_EQ(store.presets()[2].filters, layer().videoFilters);
    EXPECT_TRUE(looks.saveName()->text().isEmpty());
    ASSERT_EQ(looks.ownTiles().size(), 3u);
    EXPECT_EQ(looks.ownTiles()[2]->name(), "My look 3");
    EXPECT_EQ(looks.tab(), 1);

    // A blank rename keeps the name.
    QMenu* menu = looks.ownTiles()[0]->makeMenu(nullptr);
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text();
    EXPECT_EQ(texts, (QStringList{"Apply", "Rename…", "Delete"}));
    // Entries are picked by position, which the check above has pinned: 0 applies, 1 renames, 2
    // deletes.
    menu->actions()[1]->trigger();
    ASSERT_TRUE(looks.renameDialog());
    auto* field = looks.renameDialog()->findChild<QLineEdit*>();
    EXPECT_EQ(field->text(), "One");
    field->setText("  ");
    for (auto* button : looks.renameDialog()->findChildren<QPushButton*>())
        if (button->text() == "Rename") button->click();
    settle();
    EXPECT_EQ(store.presets()[0].name, "One");
    EXPECT_FALSE(looks.renameDialog());
    delete menu;

    // The tiles are read again on each pass because a deletion changes the list. The menu is
    // deleted before settle(), while the tile that made it is still the current one.
    while (!looks.ownTiles().empty()) {
        QMenu* remove = looks.ownTiles()[0]->makeMenu(nullptr);
        remove->actions()[2]->trigger();
        delete remove;
        settle();
    }
    EXPECT_TRUE(store.presets().empty());
    EXPECT_TRUE(looks.emptyNote()->isVisibleTo(&looks));
    EXPECT_EQ(looks.emptyNote()->text(), "No saved looks yet.");
}

TEST_F(EffectsAndLooksTest, WithoutAFrameEveryTileKeepsItsSymbol) {
    int renders = 0;
    // The hooks are replaced before the sheet opens, as that is when it takes its frame. An empty
    // reference stands for a layer with no picture yet.
    rendering.latestFrame = [](const std::string&) { return PixelBufferRef(); };
    rendering.thumbnail = [&](const PixelBuffer&, const std::vector<VideoFilterConfig>&, double) {
        ++renders;
        // A valid image is returned so that a wrongly requested render would also show on a tile,
        // not just in the count.
        return QImage(4, 4, QImage::Format_RGBA8888);
    };
    select(LayerState("cam"));
    VideoEffectBrowser& looks = sheet();
    looks.show();
    settle();
    EXPECT_FALSE(looks.frozenFrame());
    for (LookTile* tile : looks.builtInTiles()) EXPECT_FALSE(tile->hasImage());
    EXPECT_EQ(renders, 0);
    looks.close();
}

// A renderer that holds every render until released.
struct BlockingRenderer {
    // Guards released. The counter is atomic instead, because workers raise it before taking the
    // lock and the test reads it without one.
    std::mutex lock;
    std::condition_variable wake;
    bool released = false;
    std::atomic<int> renders{0};
    QImage render(const PixelBuffer&, const std::vector<VideoFilterConfig>&, double side) {
        ++renders;
        std::unique_lock guard(lock);
        // The predicate covers spurious wake-ups and also lets a render that starts after
        // release() pass without waiting.
        wake.wait(guard, [this] { return released; });
        // The image is half of side by a quarter of it, so a side of 100 gives 50 by 25.
        QImage image(static_cast<int>(side / 2), static_cast<int>(side / 4),
                     QImage::Format_RGBA8888);
        image.fill(Qt::red);
        return image;
    }
    void release() {
        std::lock_guard guard(lock);
        // Set under the lock, so a worker cannot miss the change between testing the flag and
        // going to sleep. All waiting workers are then woken at once.
        released = true;
        wake.notify_all();
    }
};

TEST_F(EffectsAndLooksTest, ThumbnailsRenderOffTheMainThreadOncePerTile) {
    BlockingRenderer renderer;
    PixelBufferRef frame = PixelBuffer::create(64, 36);
    frame->fill(0, 0, 255, 255);
    std::vector<std::string> asked;
    rendering.latestFrame = [&](const std::string& id) {
        asked.push_back(id);
        return frame;
    };
    rendering.thumbnail = [&](const PixelBuffer& still, const std::vector<VideoFilterConfig>& f,
                              double side) { return renderer.render(still, f, side); };
    select(LayerState("cam"));
    VideoEffectBrowser& looks = sheet();
    looks.show();
    // Renders are already blocked here, so drawing thumbnails on the main thread would hang the
    // test at this point.
    settle();
    // The sheet asks for one frame, that of the selected layer, and all tiles share it.
    EXPECT_EQ(asked, (std::vector<std::string>{"cam"}));
    ASSERT_TRUE(looks.frozenFrame());
    // The sheet holds a buffer of its own, not the live one, so later changes to the live frame
    // cannot reach the thumbnails.
    EXPECT_NE(looks.frozenFrame(), frame);

    // The sheet answers while every render waits.
    QTest::mouseClick(looks.builtInTiles()[2], Qt::LeftButton);
    settle();
    EXPECT_EQ(layer().videoFilters.size(), VideoEffectPreset::builtIns()[2].filters.size());
    // Hiding and showing the sheet while renders are pending must not start a second round.
    looks.hide();
    looks.show();
    renderer.release();
    ASSERT_TRUE(test::processEventsUntil(
        [&] {
            // The fixture's queue does not run by itself, so it is drained on each poll along with
            // the Qt events until every tile has its image.
            queue.runDue();
            for (LookTile* tile : looks.builtInTiles())
                if (!tile->hasImage()) return false;
            return true;
        },
        20));
    // One render for each of the 18 built-in tiles; the click on a tile and the second show have
    // added none.
    EXPECT_EQ(renderer.renders.load(), 18);
    looks.close();
}

}  // namespace
}  // namespace qm
