/*
 * Tests the mixer panel over an engine and a fake model: its arrangements, header, strips, filter
 * chips, drag and drop, menus, dialogs and saving. A test changes the engine or the view flags, or
 * operates a widget, then calls settle so that the panel catches up, and compares both sides.
 * Delays run on queue_, which the tests advance by hand, so limits such as the three seconds for
 * confirming a removal are hit exactly. The panel is built on first use, which lets a test prepare
 * channels, flags and devices beforehand.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "FakeMixerModel.h"
#include "FolderWrites.h"
#include "GoldenImage.h"
#include "MixerEngineHarness.h"
#include "MixerTestViews.h"
#include "QtEvents.h"
#include "SliderHandle.h"
#include "WavFile.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ViewSettings.h"
#include "ui/mixer/AudioMixer.h"
#include "ui/mixer/ChannelStrip.h"
#include "ui/mixer/DisconnectedBadge.h"
#include "ui/mixer/FilterEditor.h"
#include "ui/mixer/MixerHeader.h"
#include "ui/mixer/MixerPanelActions.h"
#include "ui/mixer/MonitorRow.h"
#include "ui/mixer/OutputColumns.h"
#include "ui/mixer/ProgramRow.h"
#include "ui/mixer/RoutePill.h"
#include "ui/mixer/StripControls.h"
#include "ui/mixer/StripHeader.h"
#include "ui/mixer/StripMuteLabel.h"
#include "ui/mixer/ValueSlider.h"
#include "ui/mixer/VerticalFader.h"

namespace qm {
namespace {

// Settings key of the stored channel order, read directly to see that a removed channel leaves no
// id behind.
constexpr const char* orderKey = "Quillmarrow.channelOrder";

// Object names give the kind of each piece and not its identity, so two channel rows both read
// "ChannelRow".
std::vector<std::string> names(const std::vector<QWidget*>& widgets) {
    std::vector<std::string> out;
    for (const QWidget* widget : widgets) out.push_back(widget->objectName().toStdString());
    return out;
}

// Separators become "--", so a comparison covers the grouping as well as the entries. A submenu
// counts as one entry with its title.
std::vector<std::string> menuTexts(const QMenu& menu) {
    std::vector<std::string> out;
    for (const QAction* action : menu.actions())
        out.push_back(action->isSeparator() ? "--" : action->text().toStdString());
    return out;
}

// First entry with exactly this text, or null. Ampersands count as they are stored in the action,
// so a doubled one has to be searched for doubled.
QAction* findAction(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text) return action;
    return nullptr;
}

class AudioMixerTest : public test::MixerEngineHarness {
  protected:
    // The panel over the engine, as the audio tab makes it.
    AudioMixer& panel() {
        // Created at the first call and then kept. It is not shown here, so tests that ask for
        // isVisible() have to call show() themselves.
        if (!panel_) {
            panel_ = std::make_unique<AudioMixer>(engine(), model_, actions_);
            panel_->resize(1200, 700);
        }
        return *panel_;
    }
    // Lets the panel draw what was published.
    void settle() {
        // The second pass gives a turn to work that was queued during the first.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    ChannelStrip& strip(const std::string& id) {
        settle();
        // Settling first means that a channel added just before already has its strip. Tests that
        // expect no strip ask the panel directly instead.
        ChannelStrip* found = panel().strip(id);
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }
    // Drops `text` on the column of `target`; returns whether the drop was accepted.
    bool drop(const std::string& target, const QString& text) {
        ChannelStrip& column = strip(target);
        QMimeData mime;
        mime.setText(text);
        // Hand-made events replace a real drag, which would need the platform's drag loop. As in
        // Qt itself, a column that refuses the enter event never gets the drop.
        QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&column, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&column, &dropped);
        return dropped.isAccepted();
    }
    std::vector<std::string> order() {
        std::vector<std::string> ids;
        // The sound-effect channel is left out because it is always there and the tests do not
        // rearrange it.
        for (const auto& row : engine().channels())
            if (row.id != AudioMixerEngine::sfxID) ids.push_back(row.id);
        return ids;
    }

    // The order of these members matters: actions_ is built from model_ and views_, so it follows
    // them, and panel_ comes last so that it is destroyed before all it refers to.
    test::FakeMixerModel model_;
    ViewSettings views_{*settings_};
    MixerPanelActions actions_{engine(), model_, views_, queue_, hostClock_};
    std::unique_ptr<AudioMixer> panel_;
};

// The engine always holds its sound-effect channel: the fewest channels a panel shows is one.
TEST_F(AudioMixerTest, ArrangementsShowTheirPiecesInOrder) {
    struct Case {
        const char* name;
        bool collapsed, vertical, mic;
        std::vector<std::string> pieces;
    };
    // Collapsed wins over vertical, as the second case shows. Without "mic" the single ChannelRow
    // or ChannelColumn belongs to the sound-effect channel, and with it there are two. The
    // collapsed form drops the channels and the button for adding outputs.
    const Case cases[] = {
        {"collapsed", true, false, true, {"ProgramRow", "MonitorRow"}},
        {"collapsed, vertical held", true, true, true, {"ProgramRow", "MonitorRow"}},
        {"horizontal",
         false,
         false,
         false,
         {"ChannelRow", "ChannelsDivider", "ProgramRow", "MonitorRow", "AddMonitorButton"}},
        {"horizontal, two channels",
         false,
         false,
         true,
         {"ChannelRow", "ChannelRow", "ChannelsDivider", "ProgramRow", "MonitorRow",
          "AddMonitorButton"}},
        {"vertical",
         false,
         true,
         false,
         {"ChannelColumn", "OutputsSeparator", "ProgramColumn", "MonitorColumn", "AddOutputTile"}},
        {"vertical, two channels",
         false,
         true,
         true,
         {"ChannelColumn", "ChannelColumn", "OutputsSeparator", "ProgramColumn", "MonitorColumn",
          "AddOutputTile"}},
    };
    EXPECT_EQ(panel().arrangement(), MixerArrangement::horizontal);  // first start
    panel().show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one engine, so the channel is added only when an earlier case has not
        // left it there.
        if (c.mic && !engine().channelIndex("mic")) addPushed("mic");
        if (!c.mic) engine().removeChannel("mic");
        views_.setFlag(ViewFlag::audioMixerCollapsed, c.collapsed);
        views_.setFlag(ViewFlag::audioMixerVertical, c.vertical);
        panel().refreshNow();
        const auto pieces = panel().pieces();
        EXPECT_EQ(names(pieces), c.pieces);
        // Laid out in that order under the header.
        QCoreApplication::processEvents();
        // Columns are compared from left to right, rows from top to bottom. A collapsed panel
        // stacks rows even while the vertical flag is set. Mapping to the window makes positions
        // comparable between pieces that have different parents.
        const auto place = [&c](const QWidget* widget) {
            const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
            return c.vertical && !c.collapsed ? at.x() : at.y();
        };
        for (std::size_t i = 1; i < pieces.size(); ++i)
            EXPECT_LT(place(pieces[i - 1]), place(pieces[i])) << i;
        EXPECT_LT(panel().header().y(), pieces.front()->mapTo(&panel(), QPoint(0, 0)).y());
    }
}

// The program is muted through its button and the monitor through the engine, so the tint is
// checked for both ways in.
TEST_F(AudioMixerTest, MutedOutputsTintTheirRows) {
    const auto booth = engine().addMonitorOutput("Booth");
    settle();
    ProgramRow& program = *panel().programRow();
    MonitorRow& row = *panel().monitorRow(booth);
    // Samples one pixel near the left edge at half height. The fixed size keeps that pixel at the
    // same spot for each reading, and grab() draws the widget even though the panel is not shown.
    const auto redAt = [](QWidget& widget) {
        widget.resize(600, 40);
        return QColor(widget.grab().toImage().pixel(2, 20)).red();
    };
    const int plainProgram = redAt(program), plainRow = redAt(row);
    program.muteButton().click();
    engine().setMonitorMuted(booth, true);
    settle();
    // A margin of 10 out of 255 asks for a visible tint without fixing the exact colour.
    EXPECT_GT(redAt(program), plainProgram + 10);
    EXPECT_GT(redAt(row), plainRow + 10);
    program.muteButton().click();
    engine().setMonitorMuted(booth, false);
    settle();
    // Exact equality is fair here, since the same pixel is drawn again in the same size and state.
    EXPECT_EQ(redAt(program), plainProgram);
    EXPECT_EQ(redAt(row), plainRow);
}

// Walks one panel through collapsing, expanding and cueing, so each block starts from the state
// the previous one left.
TEST_F(AudioMixerTest, HeaderFollowsTheFlagsAndTheCues) {
    MixerHeader& header = panel().header();
    panel().show();
    settle();
    EXPECT_EQ(header.note().text(), "Monitoring: monitor mix");
    EXPECT_FALSE(header.clearCueButton().isVisible());
    EXPECT_EQ(header.collapseButton().toolTip(), "Hide channel faders");

    header.collapseButton().click();
    settle();
    EXPECT_EQ(panel().arrangement(), MixerArrangement::collapsed);
    EXPECT_EQ(header.collapseButton().toolTip(), "Show channel faders");
    EXPECT_TRUE(header.sourceCount().isVisible());
    // The one source is the engine's sound-effect channel. The word stays plural for a count of
    // one.
    EXPECT_EQ(header.sourceCount().text(), "1 sources");
    EXPECT_FALSE(header.addSourceButton().isVisible());
    EXPECT_FALSE(header.layoutSwitch().isVisible());
    EXPECT_TRUE(header.restartButton().isVisible());
    EXPECT_TRUE(header.note().isVisible());

    header.collapseButton().click();
    settle();
    addPushed("A");
    addPushed("B");
    engine().setCue(true, "A");
    engine().setCue(true, "B");
    settle();
    // Cued channels are listed by display name, and the harness names a channel "Name " plus its
    // id.
    EXPECT_EQ(header.note().text(), "SOLO — soloing Name A, Name B");
    EXPECT_EQ(header.note().palette().color(QPalette::WindowText), themeColor(ThemeColor::blue));
    ASSERT_TRUE(header.clearCueButton().isVisible());
    header.clearCueButton().click();
    settle();
    EXPECT_FALSE(engine().anyCued());
    EXPECT_FALSE(header.clearCueButton().isVisible());

    header.layoutSwitch().click();
    header.collapseButton().click();
    settle();
    settings_->sync();
    // A second Settings object on the same file sees only what was written out, so this proves
    // that the flags outlive the session. The sync before it is needed because writes may still be
    // pending.
    Settings reread(file_);
    ViewSettings fresh(reread);
    EXPECT_TRUE(fresh.flag(ViewFlag::audioMixerCollapsed));
    EXPECT_TRUE(fresh.flag(ViewFlag::audioMixerVertical));
}

TEST_F(AudioMixerTest, StripsShowTheirRows) {
    addPushed("mic");
    struct Readout {
        float level;
        const char* text;
    };
    // Levels are shown as 20·log10 in whole decibels. 0.001 is -60 dB and already reads as −∞,
    // while 0.0011 is about -59.2 and gives "-59 dB". 0.97 is about -0.26, which rounds to zero
    // but keeps its minus sign, and 2.0 is about 6.02.
    for (const auto& c : {Readout{0.001f, "−∞"}, Readout{0.0011f, "-59 dB"},
                          Readout{0.97f, "-0 dB"}, Readout{2.0f, "+6 dB"}}) {
        SCOPED_TRACE(c.text);
        engine().setLevel("mic", c.level);
        EXPECT_EQ(strip("mic").readout().text().toStdString(), c.text);
    }
    struct Dim {
        bool air, cue, monitor, dimmed;
    };
    // A meter is bright while its channel is on air or cued. Being sent to the monitor alone does
    // not count, so the third case is dimmed like the last one with nothing set.
    for (const auto& c : {Dim{true, false, false, false}, Dim{false, true, false, false},
                          Dim{false, false, true, true}, Dim{false, false, false, true}}) {
        // All three switches are set each time, so that no case inherits a value from the one
        // before.
        engine().setAir(c.air, "mic");
        engine().setCue(c.cue, "mic");
        engine().setMonitor(c.monitor, "mic");
        EXPECT_EQ(strip("mic").meterDimmed(), c.dimmed) << c.air << c.cue << c.monitor;
    }
    // While a channel is cued every MON pill is faded with the bypass tip and still toggles.
    addPushed("other");
    engine().setCue(true, "mic");
    for (const char* id : {"mic", "other"}) {
        RoutePill& monitor = strip(id).pill(ChannelRoute::monitor);
        EXPECT_TRUE(monitor.isBypassed()) << id;
        EXPECT_TRUE(monitor.toolTip().startsWith("Bypassed while a channel is cued")) << id;
    }
    const bool before = strip("other").row().monitor;
    strip("other").pill(ChannelRoute::monitor).click();
    EXPECT_EQ(strip("other").row().monitor, !before);

    // The badge follows the offline channels.
    engine().addInput({1, "usb-mic", "USB Mic", 48000, 2});
    // From here on the badge is asked for isVisible(), which is false in Qt as long as a parent
    // window is hidden.
    panel().show();
    EXPECT_FALSE(strip("usb-mic").badge().isVisible());
    // An empty device list takes the microphone offline but keeps its channel and strip. Listing
    // the same id again brings it back.
    engine().syncDeviceChannels({});
    EXPECT_TRUE(strip("usb-mic").badge().isVisible());
    engine().syncDeviceChannels({{1, "usb-mic", "USB Mic", 48000, 2}});
    EXPECT_FALSE(strip("usb-mic").badge().isVisible());
}

// The sound-effect strip ends in a stop button and cannot be removed, while an added channel has a
// remove button. The context menus follow the same split.
TEST_F(AudioMixerTest, TrailingControlsAndMenusFollowTheChannel) {
    addPushed("fixed");
    panel().show();
    ChannelStrip& sfx = strip(AudioMixerEngine::sfxID);
    EXPECT_TRUE(sfx.stopButton().isVisible());
    EXPECT_FALSE(sfx.stopButton().isEnabled());
    EXPECT_FALSE(sfx.removeButton().isVisible());
    test::ScopedDataDir sounds;
    const auto beep = sounds.path() / "beep.wav";
    // One second of mono sound at a constant 0.2, long enough to be still playing when the button
    // is checked.
    test::writeWav(beep, 48000, 1, 48000, [](std::uint32_t) { return 0.2f; });
    engine().playSoundEffect(beep, 1.0f, 0, 0);
    ASSERT_TRUE(engine().sfxPlaying());
    EXPECT_TRUE(strip(AudioMixerEngine::sfxID).stopButton().isEnabled());
    strip(AudioMixerEngine::sfxID).stopButton().click();
    EXPECT_FALSE(engine().sfxPlaying());

    QMenu sfxMenu;
    // The strip fills a menu it is handed, so its entries can be read without opening a popup.
    sfx.fillContextMenu(sfxMenu);
    EXPECT_EQ(menuTexts(sfxMenu), (std::vector<std::string>{"Rename…"}));
    EXPECT_TRUE(strip(AudioMixerEngine::sfxID).stopButton().isVisible());

    ChannelStrip& removable = strip("fixed");
    EXPECT_TRUE(removable.removeButton().isVisible());
    QMenu removableMenu;
    removable.fillContextMenu(removableMenu);
    EXPECT_EQ(menuTexts(removableMenu), (std::vector<std::string>{"Rename…", "Remove source"}));

    engine().addSystemAudioChannel("sysaudio", "System Audio", {});
    engine().addSystemAudioChannel("appaudio:org.example.player", "Player", {});
    // Both channels capture system audio and differ in their ids: "sysaudio" gets the list of
    // excluded applications, whereas the capture of a single application has nothing to exclude.
    for (const auto& [id, offered] :
         {std::pair{"sysaudio", true}, std::pair{"appaudio:org.example.player", false}}) {
        QMenu menu;
        strip(id).fillContextMenu(menu);
        EXPECT_EQ(findAction(menu, "Excluded apps") != nullptr, offered) << id;
    }
}

// The first click only arms the button, and a second click within three seconds removes the
// channel. The queue's clock is moved by hand to land just inside the limit and then exactly on
// it.
TEST_F(AudioMixerTest, RemoveButtonArmsThenRemovesOnTheManualClock) {
    addPushed("A");
    addPushed("B");
    addPushed("C");
    settle();
    strip("A").removeButton().click();
    settle();
    EXPECT_EQ(strip("A").removeButton().text(), "Sure?");
    // 2.9 is still within the limit, so this second click removes the channel.
    queue_.advance(2.9);
    strip("A").removeButton().click();
    settle();
    EXPECT_FALSE(engine().channelIndex("A"));
    EXPECT_EQ(panel().strip("A"), nullptr);
    // The key may never have been written, in which case an empty list stands in and the count is
    // still 0.
    const auto stored = settings_->stringArrayValue(orderKey).value_or(std::vector<std::string>{});
    EXPECT_EQ(std::count(stored.begin(), stored.end(), "A"), 0);

    strip("B").removeButton().click();
    // At exactly 3.0 the confirmation has lapsed: the label is empty again and the next click
    // starts over.
    queue_.advance(3.0);
    settle();
    EXPECT_FALSE(actions_.confirmDeleteID());
    EXPECT_EQ(strip("B").removeButton().text(), "");
    strip("B").removeButton().click();  // armed again, not removed
    EXPECT_TRUE(engine().channelIndex("B"));

    // B is still armed at this point. Only one id can await confirmation, so arming C replaces it.
    strip("C").removeButton().click();
    EXPECT_EQ(actions_.confirmDeleteID(), "C");

    QMenu menu;
    strip("B").fillContextMenu(menu);
    // The menu entry removes the channel at once, without the confirmation the button asks for.
    findAction(menu, "Remove source")->trigger();
    EXPECT_FALSE(engine().channelIndex("B"));
}

// Filters are added through the menu, and the chips then appear in the order of adding. Chips are
// fetched anew after each change instead of being reused from an earlier list.
TEST_F(AudioMixerTest, FilterChipsFollowTheChainAndOpenOneEditor) {
    addPushed("mic");
    panel().show();
    FilterChips& chips = strip("mic").filters();
    EXPECT_TRUE(chips.chips().empty());
    EXPECT_TRUE(chips.addButton().isVisible());
    // The entries are triggered by position below, so a changed count or order of filter kinds has
    // to be carried over to those indices.
    ASSERT_EQ(chips.addButton().menu()->actions().size(), 5);

    chips.addButton().menu()->actions()[0]->trigger();  // Equaliser
    chips.addButton().menu()->actions()[1]->trigger();  // Compressor
    chips.addButton().menu()->actions()[3]->trigger();  // Noise gate
    settle();
    auto shown = chips.chips();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0]->filter().kind, AudioFilterKind::eq);
    EXPECT_EQ(shown[1]->filter().kind, AudioFilterKind::compressor);
    EXPECT_EQ(shown[2]->toolTip(), "Noise gate");

    QMenu enabledMenu;
    chips.fillChipMenu(enabledMenu, shown[0]->filter());
    EXPECT_EQ(menuTexts(enabledMenu), (std::vector<std::string>{"Bypass", "Remove"}));
    // Bypassing keeps the filter and its chip and clears only its enabled state. The same menu
    // position then offers "Enable".
    enabledMenu.actions()[0]->trigger();
    settle();
    EXPECT_FALSE(chips.chips()[0]->filter().enabled);
    QMenu bypassedMenu;
    chips.fillChipMenu(bypassedMenu, chips.chips()[0]->filter());
    EXPECT_EQ(menuTexts(bypassedMenu), (std::vector<std::string>{"Enable", "Remove"}));

    chips.chips()[0]->click();
    settle();
    ASSERT_NE(chips.popover(), nullptr);
    EXPECT_EQ(chips.popover()->filterID(), chips.chips()[0]->filter().id);
    EXPECT_TRUE(chips.popover()->isVisible());
    // Clicking another chip while an editor is open leaves one editor, now on the second filter.
    // The filter's id tells them apart.
    chips.chips()[1]->click();
    settle();
    ASSERT_NE(chips.popover(), nullptr);
    EXPECT_EQ(chips.popover()->filterID(), chips.chips()[1]->filter().id);

    QMenu removeMenu;
    chips.fillChipMenu(removeMenu, chips.chips()[1]->filter());
    // The editor is open on exactly this filter, so removing the filter must close the editor too.
    removeMenu.actions()[1]->trigger();
    settle();
    EXPECT_EQ(chips.chips().size(), 2u);
    EXPECT_EQ(chips.popover(), nullptr);
}

TEST_F(AudioMixerTest, ColumnDropsPutTheDraggedChannelInFront) {
    views_.setFlag(ViewFlag::audioMixerVertical, true);
    struct Case {
        const char* name;
        std::string target;
        QString text;
        bool accepted;
        std::vector<std::string> order;
    };
    // The dragged channel is taken out and put back directly in front of the target. For "A onto
    // C", A, B, C becomes B, C without A, then B, A, C. Text that names no channel is accepted but
    // moves nothing, of several lines only the first counts, and empty text is refused at once.
    const Case cases[] = {
        {"C onto A", "A", "C", true, {"C", "A", "B"}},
        {"A onto C", "C", "A", true, {"B", "A", "C"}},
        {"onto itself", "B", "B", true, {"A", "B", "C"}},
        {"foreign text", "A", "hello from elsewhere", true, {"A", "B", "C"}},
        {"two lines", "A", "C\nB", true, {"C", "A", "B"}},
        {"empty", "A", "", false, {"A", "B", "C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing all three before adding them again wipes the places left by the previous case,
        // so each case starts from A, B, C.
        for (const char* id : {"A", "B", "C"}) engine().removeChannel(id);
        for (const char* id : {"A", "B", "C"}) addPushed(id);
        EXPECT_EQ(drop(c.target, c.text), c.accepted);
        EXPECT_EQ(order(), c.order);
    }
    // A drag from a column hands over the id as text, which another column takes.
    const std::unique_ptr<QMimeData> dragged(strip("C").makeDragData());
    EXPECT_EQ(dragged->text(), "C");
    // The order holds in the horizontal arrangement and for a new engine on the same file.
    ASSERT_TRUE(drop("A", "C"));
    // The last case left A, B, C, and the drop above turned it into C, A, B. That order is what
    // the rows and the second engine are compared with.
    views_.setFlag(ViewFlag::audioMixerVertical, false);
    settle();
    EXPECT_EQ(names(panel().pieces())[0], "ChannelRow");
    const auto pieces = panel().pieces();
    // Position of the channel's strip among the pieces. A strip that is missing there yields the
    // number of pieces, which is past each valid place.
    const auto at = [&pieces, this](const char* id) {
        return std::find(pieces.begin(), pieces.end(), panel().strip(id)) - pieces.begin();
    };
    EXPECT_LT(at("C"), at("A"));
    EXPECT_LT(at("A"), at("B"));
    // The panel is dropped before the engine it was built on, and the settings are synced before a
    // new engine is made on them.
    panel_.reset();
    engine_.reset();
    settings_->sync();
    makeEngine();
    // Added as A, B, C again, so the expected C, A, B can come only from the stored order.
    for (const char* id : {"A", "B", "C"}) addPushed(id);
    EXPECT_EQ(order(), (std::vector<std::string>{"C", "A", "B"}));
}

TEST_F(AudioMixerTest, OutputColumnsShowGainMuteAndRemoval) {
    views_.setFlag(ViewFlag::audioMixerVertical, true);
    panel().show();
    settle();
    ProgramColumn& program = *panel().programColumn();
    // Gains follow the same decibel rule as the strips: 0.5 is about -6.02 dB, 1.0 is zero and
    // carries a plus sign, and 0 has no logarithm and shows as −∞.
    for (const auto& [gain, text] :
         {std::pair{0.0f, "−∞"}, std::pair{0.5f, "-6 dB"}, std::pair{1.0f, "+0 dB"}}) {
        engine().setProgramMasterGain(gain);
        settle();
        EXPECT_EQ(program.readout().text().toStdString(), text);
    }
    program.muteButton().click();
    settle();
    EXPECT_EQ(program.muteButton().text(), "Muted");
    // The signal stands in for a drag of the fader. Engine and readout are checked without
    // settling, so both have to follow within the signal itself.
    emit program.controls().fader().valueMoved(0.5f);
    EXPECT_FLOAT_EQ(engine().programMasterGain(), 0.5f);
    EXPECT_EQ(program.readout().text(), "-6 dB");

    MonitorColumn& headphones = *panel().monitorColumn("monitor.headphones");
    // isVisibleTo asks whether the button would show if its column did, so the answer does not
    // depend on the column being visible. The headphones output offers no removal, an added output
    // does.
    EXPECT_FALSE(headphones.removeButton().isVisibleTo(&headphones));
    const auto booth = engine().addMonitorOutput("Booth");
    settle();
    MonitorColumn& added = *panel().monitorColumn(booth);
    EXPECT_TRUE(added.removeButton().isVisibleTo(&added));

    // The program has a fixed name, so a double click on its header opens nothing. The same
    // gesture on an added output opens the dialog.
    QTest::mouseDClick(&program.header(), Qt::LeftButton);
    settle();
    EXPECT_EQ(panel().renameDialog(), nullptr);
    QTest::mouseDClick(&added.header(), Qt::LeftButton);
    settle();
    ASSERT_NE(panel().renameDialog(), nullptr);
    EXPECT_EQ(panel().renameDialog()->windowTitle(), "Rename output");
    auto* field = panel().renameDialog()->findChild<QLineEdit*>("Name");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "Booth");
    field->setText("Back room");
    // Return confirms the dialog and closes it, and the column keeps its object and takes the new
    // name.
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(panel().renameDialog(), nullptr);
    EXPECT_EQ(added.row().name, "Back room");

    // One click is enough here. Unlike a channel's remove button, this one asks for no
    // confirmation.
    added.removeButton().click();
    settle();
    EXPECT_EQ(panel().monitorColumn(booth), nullptr);
}

TEST_F(AudioMixerTest, RenameDialogOpensWithTheChannelsNameAndCancels) {
    addPushed("mic");
    panel().show();
    QTest::mouseDClick(&strip("mic").nameLabel(), Qt::LeftButton);
    settle();
    ASSERT_NE(panel().renameDialog(), nullptr);
    EXPECT_EQ(panel().renameDialog()->windowTitle(), "Rename source");
    EXPECT_EQ(panel().renameDialog()->findChild<QLineEdit*>("Name")->text(), "Name mic");
    // Escape has to clear the pending rename in the actions as well as close the dialog, since the
    // two are tracked separately.
    QTest::keyClick(panel().renameDialog(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(panel().renameDialog(), nullptr);
    EXPECT_FALSE(actions_.renamingID());
}

// Plays the menu through two states of the fake model: first no display, no applications and no
// routing, then routed audio with one application. The fake records calls instead of touching any
// device.
TEST_F(AudioMixerTest, AddSourceMenuOffersDevicesRoutingAndApplications) {
    // The ampersand is deliberate. Qt reads a single one in a menu text as the mark of a shortcut
    // key, so the entry has to carry it doubled to show it.
    model_.inputs = {{"desk", "Desk & Mic", {7, "desk", "Desk & Mic", 48000, 1}}};
    panel().show();
    QMenu& menu = panel().header().addSourceMenu();
    emit menu.aboutToShow();
    EXPECT_EQ(menuTexts(menu),
              (std::vector<std::string>{"Desk && Mic", "--", "Desktop Audio → Mixer", "--",
                                        "System Audio (default output)", "Application Audio"}));
    QMenu* apps = findAction(menu, "Application Audio")->menu();
    EXPECT_EQ(menuTexts(*apps), (std::vector<std::string>{"No apps (needs a display)."}));
    findAction(menu, "System Audio (default output)")->trigger();
    EXPECT_EQ(model_.log, (std::vector<std::string>{"System audio needs a display."}));

    model_.routedDefault = true;
    model_.targets.applications = {{"org.example.player", "Player", 42}};
    // Entries are made when the menu is about to show, so the changed model becomes visible only
    // after the signal is sent again.
    emit menu.aboutToShow();
    ASSERT_NE(findAction(menu, "Release Desktop Audio (restore output)"), nullptr);
    EXPECT_EQ(findAction(menu, "Desktop Audio → Mixer"), nullptr);
    findAction(menu, "Release Desktop Audio (restore output)")->trigger();
    EXPECT_EQ(model_.restored, 1);
    // The submenu is looked up again, because the pointer from the first opening may belong to
    // entries that have been replaced.
    apps = findAction(menu, "Application Audio")->menu();
    ASSERT_EQ(menuTexts(*apps), (std::vector<std::string>{"Player"}));
    apps->actions()[0]->trigger();
    EXPECT_EQ(model_.appChannels, (std::vector<std::string>{"org.example.player"}));
}

TEST_F(AudioMixerTest, MeterTicksReachNeitherTheHeaderNorTheLayout) {
    addPushed("mic");
    panel().show();
    settle();
    // Counting starts after the panel has settled, so the first paints of the header are not
    // included.
    test::PaintCounter headerPaints(panel().header());
    ChannelStrip* before = panel().strip("mic");
    auto& mic = *engine().channel("mic");
    for (int tick = 0; tick < 15; ++tick) {
        // The amplitude climbs from 0.1 to 0.8 over the 15 ticks, so the meter has a new level to
        // show each time and a needless repaint would be noticed.
        mic.ingestPCMBuffer(test::makeBlock(3200, test::sine(440, 0.1 + 0.05 * tick)));
        engine().meterTick();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(headerPaints.count, 0);
    // The same object means that the ticks did not rebuild the strips.
    EXPECT_EQ(panel().strip("mic"), before);
}

// The console scrolls sideways only, and a vertical wheel moves it.
TEST_F(AudioMixerTest, AVerticalWheelScrollsTheConsoleSideways) {
    // Eight channels plus the sound effects and the outputs do not fit into a width of 700, so
    // there is something to scroll. The ASSERT on the maximum below makes sure of it.
    for (int c = 0; c < 8; ++c) addPushed("ch" + std::to_string(c));
    views_.setFlag(ViewFlag::audioMixerVertical, true);
    panel().resize(700, 600);
    panel().show();
    test::processEventsFor(0.05);
    QScrollArea* console = panel().console();
    ASSERT_NE(console, nullptr);
    // The bars are hidden, yet they still hold the range and position of the view, which is why
    // the test can read them.
    EXPECT_EQ(console->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(console->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    ASSERT_GT(console->horizontalScrollBar()->maximum(), 0);
    // An angle delta of -120 is one notch of a common wheel turned towards the user. It moves the
    // console 120 pixels to the right.
    QWheelEvent wheel(QPointF(50, 50), console->viewport()->mapToGlobal(QPointF(50, 50)), {},
                      QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(console->viewport(), &wheel);
    EXPECT_EQ(console->horizontalScrollBar()->value(), 120);
}

// The three arrangements over fixed data.
TEST_F(AudioMixerTest, ArrangementsMatchTheirGoldens) {
    // Puts as many states as possible into one picture: a cued channel, two filters, a device gone
    // offline, a playing sound effect and a muted output.
    addPushed("mic");
    engine().setCue(true, "mic");
    engine().addFilter(AudioFilterKind::eq, "mic");
    engine().addFilter(AudioFilterKind::compressor, "mic");
    engine().addInput({1, "usb-mic", "USB Mic", 48000, 2});
    engine().syncDeviceChannels({});
    test::ScopedDataDir sounds;
    const auto beep = sounds.path() / "beep.wav";
    test::writeWav(beep, 48000, 1, 48000, [](std::uint32_t) { return 0.2f; });
    engine().playSoundEffect(beep, 1.0f, 0, 0);
    engine().setMonitorMuted(engine().addMonitorOutput("Booth"), true);
    struct Case {
        const char* name;
        bool collapsed, vertical;
    };
    for (const auto& c :
         {Case{"mixer_collapsed", true, false}, Case{"mixer_horizontal", false, false},
          Case{"mixer_vertical", false, true}}) {
        SCOPED_TRACE(c.name);
        views_.setFlag(ViewFlag::audioMixerCollapsed, c.collapsed);
        views_.setFlag(ViewFlag::audioMixerVertical, c.vertical);
        panel().show();
        settle();
        // The width is fixed and the height follows the arrangement just chosen, so this has to
        // come after settling.
        panel().resize(1100, panel().sizeHint().height());
        QWidget host;
        // The host paints the window background behind the panel, so the picture does not depend
        // on what a bare grab would leave there.
        host.setAutoFillBackground(true);
        panel().setParent(&host);
        panel().move(0, 0);
        host.resize(panel().size());
        host.show();
        // The pickers size themselves to their entries over a few turns of the event loop.
        test::processEventsFor(0.1);
        // Whichever control the window gave the focus to draws a focus frame.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        EXPECT_TRUE(test::matchesGolden(
            host.grab().toImage().convertToFormat(QImage::Format_ARGB32), c.name));
        // Must happen before `host` goes out of scope. A QWidget deletes its children, and the
        // panel is already owned by panel_.
        panel().setParent(nullptr);
    }
}

// Two seconds of dragging at 60 steps a second: the engine follows every step, the file is
// written a few times a second, and the strip under the mouse stays the same object.
TEST_F(AudioMixerTest, FaderDragsSaveAFewTimesASecond) {
    addPushed("mic");
    const auto booth = engine().addMonitorOutput("Booth");
    test::FolderWrites writes(file_.parent_path(), "preferences.json");
    ASSERT_TRUE(writes.valid());
    struct Case {
        const char* name;
        bool vertical;
        // A function and not a reference, because switching the arrangement replaces the faders.
        // It is called only after the flag is set and the panel has settled.
        std::function<QSlider&()> fader;
        std::function<float()> value;
    };
    const Case cases[] = {
        {"row fader", false, [this]() -> QSlider& { return strip("mic").fader(); },
         [this] { return engine().channels().at(*engine().channelIndex("mic")).level; }},
        {"column fader", true, [this]() -> QSlider& { return strip("mic").fader(); },
         [this] { return engine().channels().at(*engine().channelIndex("mic")).level; }},
        {"monitor column fader", true,
         [this, booth]() -> QSlider& { return panel().monitorColumn(booth)->controls().fader(); },
         [this, booth] { return engine().monitorBus(booth)->gain; }},
    };
    panel().show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        views_.setFlag(ViewFlag::audioMixerVertical, c.vertical);
        settle();
        QSlider& fader = c.fader();
        ChannelStrip* const under = panel().strip("mic");
        // Flushes what the setup and the change of arrangement still had to save and discards
        // those writes, so that only the drag is counted.
        settings_->sync();
        queue_.advance(1.0);
        writes.take();
        // The press has to land on the handle so that the slider is dragged from its current
        // place.
        const QPoint start = test::handleCentre(fader);
        const bool vertical = fader.orientation() == Qt::Vertical;
        // Length of the fader less 20 pixels, a rough measure of how far the handle can go.
        const int travel = (vertical ? fader.height() : fader.width()) - 20;
        QTest::mousePress(&fader, Qt::LeftButton, {}, start);
        QPoint at = start;
        int followed = 0;
        for (int step = 1; step <= 120; ++step) {
            // The sine swings the handle by up to 40% of the travel to either side. With a travel
            // of 200, step 31 gives sin(1.55) ≈ 1 and an offset of 80, and step 120 ends at sin(6)
            // ≈ -0.28, or -22.
            const int offset = int(std::lround(travel * 0.4 * std::sin(step * 0.05)));
            // Screen y grows downwards, so subtracting moves a vertical fader up for a positive
            // offset.
            at = vertical ? start - QPoint(0, offset) : start + QPoint(offset, 0);
            QTest::mouseMove(&fader, at);
            queue_.advance(1.0 / 60);
            settle();
            // Adds 1 for each step at which the engine's value matches the slider's position. The
            // total must reach 120, so a value that catches up only later is a failure.
            followed += std::fabs(c.value() -
                                  float(static_cast<ValueSlider&>(fader).positionValue())) < 1e-4f;
        }
        QTest::mouseRelease(&fader, Qt::LeftButton, {}, at);
        EXPECT_EQ(followed, 120);
        EXPECT_EQ(panel().strip("mic"), under);
        // 120 steps cover two seconds on the queue's clock, so 10 writes mean at most five a
        // second, or one for every twelve steps.
        EXPECT_LE(writes.waitForOne(), 10);
    }
}

}  // namespace
}  // namespace qm
