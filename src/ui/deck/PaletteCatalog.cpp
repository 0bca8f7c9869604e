/*
 * Builds the palette's list of addable tiles and decides which titles pass its filter. One
 * function makes each section, either from fixed rows or by walking a store reached through the
 * DeckReadView, and paletteSections puts them in display order. A row pairs its title and icon
 * with a ready DeckAction, which carries an id or text where the action needs a target. Nothing is
 * cached, so a changed store shows up only after another call.
 */
#include "ui/deck/PaletteCatalog.h"

#include <QRegularExpression>
#include <QString>

#include "app/DeckReadView.h"
#include "app/LayoutStore.h"
#include "audio/AudioMixerEngine.h"
#include "media/FireGraphicStore.h"
#include "media/SFXStore.h"
#include "outputs/StreamDestinationStore.h"
#include "switcher/TransitionStore.h"

namespace qm {

namespace {

using Case = DeckAction::Case;

// Makes a row whose action needs no target, just its kind.
PaletteRow plain(std::string title, std::string symbol, Case kind) {
    return {std::move(title), std::move(symbol), DeckAction::plain(kind)};
}

PaletteSection switching() {
    // The braces fill title, rows, groups and note in that order; the two empty ones mean no
    // channel groups and no note.
    return {
        "Switching",
        {plain("TAKE", "arrow.right.square.fill", Case::take), plain("CUT", "scissors", Case::cut),
         plain("Punch to Black", "moon.fill", Case::punchBlack),
         plain("BRB card", "cup.and.saucer.fill", Case::punchBRB)},
        {},
        {}};
}

PaletteSection scenes(const DeckReadView& deck) {
    PaletteSection section{"Scenes", {}, {}, {}};
    const auto& layouts = deck.layouts.layouts();
    // The note stands in for the missing rows; false puts it before the place where rows would be.
    if (layouts.empty()) section.note = PaletteText{"No saved scenes yet.", false};
    for (const auto& scene : layouts) {
        // A scene counts as portrait only if it has a vertical layout and no ordinary layers. One
        // with both, or with neither, gets the landscape icon.
        const bool portrait = scene.layers.empty() && scene.verticalLayers.has_value();
        // The action carries the scene's id and the name is only for show. Two scenes with the
        // same name and icon load separately but share a PaletteRow key, and so a check mark.
        section.rows.push_back({scene.name, portrait ? "rectangle.portrait" : "rectangle.3.group",
                                DeckAction::withID(Case::loadLayout, scene.id)});
    }
    return section;
}

PaletteSection presenter() {
    return {"Presenter",
            {plain("Presenter toolbar (zoom + annotate)", "pencil.and.outline", Case::presenterBar),
             plain("Zoom back to 1×", "1.magnifyingglass", Case::presenterZoomReset),
             plain("Clear all ink", "trash", Case::presenterClearInk)},
            {},
            {}};
}

PaletteSection recordingAndStreaming(const DeckReadView& deck) {
    PaletteSection section{
        "Recording & streaming",
        {plain("Record start/stop", "record.circle", Case::toggleRecord),
         plain("Save Replay", "arrow.counterclockwise.circle.fill", Case::saveReplay),
         plain("Screenshot program (PNG)", "camera.fill", Case::programScreenshot)},
        {},
        {}};
    // The prefix is part of the title and so of what the filter reads: typing "go live" leaves
    // every destination listed.
    for (const auto& destination : deck.streamStore.destinations())
        section.rows.push_back({"Go live: " + destination.name, "dot.radiowaves.left.and.right",
                                DeckAction::withID(Case::toggleStream, destination.id)});
    return section;
}

PaletteSection audioOutputs(const DeckReadView& deck) {
    // The master fader is addressed by the fixed text "program", the monitors below by their own
    // ids; the action kind is the same.
    PaletteSection section{"Audio outputs",
                           {{"Program out (master fader + mute)", "dot.radiowaves.left.and.right",
                             DeckAction::withText(Case::masterStrip, "program")}},
                           {},
                           {}};
    for (const auto& monitor : deck.audioMixer.monitors())
        section.rows.push_back({monitor.name + " out (fader + mute)", "headphones",
                                DeckAction::withText(Case::masterStrip, monitor.id)});
    // Appended after the loop so that it stays below however many monitors there are.
    section.rows.push_back(
        plain("Restart audio engines", "arrow.clockwise.circle", Case::restartAudio));
    return section;
}

PaletteSection audioMixer(const DeckReadView& deck) {
    PaletteSection section{"Audio mixer", {}, {}, {}};
    for (const auto& channel : deck.audioMixer.channels()) {
        const std::string& name = channel.name;
        const std::string& id = channel.id;
        // Channels go into groups instead of rows, keyed by the channel id. Each of the six titles
        // starts with the channel's name, so for a channel "Mic" the filter "mic" finds all six
        // and "mic cue" just the CUE row. The four route rows differ only in their ChannelRoute,
        // while the fader and the full strip pass the id as text.
        section.groups.push_back(
            {id,
             name,
             {{name + " AIR (on-air mute)", "speaker.wave.2.fill",
               DeckAction::channelRoute(id, ChannelRoute::air)},
              {name + " CUE (solo in headphones)", "headphones",
               DeckAction::channelRoute(id, ChannelRoute::cue)},
              {name + " MON (monitor)", "hifispeaker",
               DeckAction::channelRoute(id, ChannelRoute::monitor)},
              {name + " AFV (audio follows video)", "waveform.badge.magnifyingglass",
               DeckAction::channelRoute(id, ChannelRoute::afv)},
              {name + " level fader", "slider.horizontal.3",
               DeckAction::withText(Case::channelFader, id)},
              {name + " FULL STRIP (meter + fader + routes)", "slider.vertical.3",
               DeckAction::withText(Case::channelStrip, id)}}});
    }
    return section;
}

PaletteSection graphics(const DeckReadView& deck) {
    PaletteSection section{"Graphics", {}, {}, {}};
    // The rows come from the fire store's graphics; the note explains how to make one and appears
    // only while there are none.
    const auto& cues = deck.fireStore.graphics();
    if (cues.empty())
        section.note = PaletteText{
            "Make deck cues in the Media Studio — stage any media, then “Make deck cue”.", false};
    for (const auto& cue : cues)
        section.rows.push_back(
            {cue.name, "sparkles.tv", DeckAction::withID(Case::fireGraphic, cue.id)});
    return section;
}

PaletteSection transitions(const DeckReadView& deck) {
    PaletteSection section{"Transitions (fire over program)", {}, {}, {}};
    const auto& saved = deck.transitionStore.transitions();
    // Only an empty store gets this note, as with scenes and graphics. Saved transitions are fired
    // by id, so their names may repeat.
    if (saved.empty())
        section.note = PaletteText{
            "Build transitions in the Media Studio — multi-layer animations (lower thirds!) fire "
            "straight over whatever is on air. Mark a stage “Hold here” to park until a second "
            "press.",
            false};
    for (const auto& transition : saved)
        section.rows.push_back({transition.name, "arrow.triangle.2.circlepath",
                                DeckAction::withID(Case::fireTransition, transition.id)});
    return section;
}

PaletteSection sounds(const DeckReadView& deck) {
    // Unlike the other notes this one is there with or without sounds, and its true flag places it
    // after the rows. "Stop Sounds" is in the initial list and so stays above the sounds.
    PaletteSection section{"Sounds",
                           {plain("Stop Sounds", "stop.circle.fill", Case::stopSounds)},
                           {},
                           PaletteText{"Right-click a sound tile on the deck to choose what a "
                                       "second press does: restart, stop, or loop.",
                                       true}};
    for (const auto& sound : deck.sfxStore.sounds())
        section.rows.push_back(
            {sound.name, "music.note", DeckAction::withID(Case::playSound, sound.id)});
    return section;
}

PaletteSection outputs() {
    return {"Outputs",
            {plain("Virtual camera on/off", "web.camera.fill", Case::toggleVirtualCamera),
             plain("NDI output on/off", "network", Case::toggleNDI)},
            {},
            {}};
}

}  // namespace

// The order of this list is the order of the sections. Titles are copied into the rows, so they
// stay valid when the stores change later.
std::vector<PaletteSection> paletteSections(const DeckReadView& deck) {
    return {switching(),        scenes(deck),     presenter(),    recordingAndStreaming(deck),
            audioOutputs(deck), audioMixer(deck), graphics(deck), transitions(deck),
            sounds(deck),       outputs()};
}

bool paletteMatches(const std::string& filter, const std::string& title) {
    // The pattern matches a run of blanks or tabs at either end, and remove() takes out both;
    // blanks inside stay. "  Cut " becomes "cut" and finds "CUT".
    const QString query = QString::fromStdString(filter)
                              .remove(QRegularExpression(QStringLiteral("^[ \\t]+|[ \\t]+$")))
                              .toLower();
    // A filter of blanks alone is empty by now and matches everything. The rest is looked for as
    // one piece, not word by word: "black punch" doesn't find "Punch to Black".
    return query.isEmpty() || QString::fromStdString(title).toLower().contains(query);
}

}  // namespace qm
