/*
 * Turns the studio's filter and search into the library's rows, and finds the cues that belong to
 * an asset. The filtered lists share one search key, and libraryRows arranges them either flat or
 * under section headers. Sources in the show and stored overlays come from separate stores, and an
 * overlay found in both is listed as a source only. The functions hold no state: each call reads
 * the model and the window's state afresh.
 */
#include "app/StudioLibrary.h"

#include <algorithm>
#include <cmath>

#include "app/AppModel.h"
#include "media/CueMoves.h"
#include "media/FireGraphicStore.h"
#include "outputs/TwitchAccount.h"
#include "scene/BaseSource.h"
#include "sources/OverlayStore.h"
#include "switcher/TransitionStore.h"

namespace qm {

QString CreateMode::rawValue() const {
    switch (value) {
        case overlay:
            return QStringLiteral("Overlay");
        case image:
            return QStringLiteral("Image");
        case video:
            return QStringLiteral("Video");
        case audio:
            return QStringLiteral("Audio");
    }
    return {};
}

std::optional<CreateMode> CreateMode::fromRaw(const QString& raw) {
    // Comparing with rawValue's own texts keeps both directions in step. Case counts: "Image" is
    // found, "image" gives none.
    for (Case mode : kAllCases) {
        if (CreateMode{mode}.rawValue() == raw) return CreateMode{mode};
    }
    return std::nullopt;
}

QString librarySearchKey(const QString& search) { return trimSpacesAndTabs(search).toLower(); }

bool matchesSearchKey(const QString& key, const std::string& name) {
    // Only the name is lower-cased here. The key must already come from librarySearchKey, or a key
    // such as "Cam" could never match.
    return key.isEmpty() || QString::fromStdString(name).toLower().contains(key);
}

std::vector<std::shared_ptr<BaseSource>> filteredSources(const AppModel& model,
                                                         const MediaStudioState& state) {
    const QString key = librarySearchKey(state.search);
    std::vector<std::shared_ptr<BaseSource>> kept;
    for (const auto& source : model.library().sources()) {
        // Only the kind filter narrows the list here; with any other filter the sources of every
        // kind go on to the name test.
        if (state.libFilter.which == LibFilter::Case::kind &&
            source->kind() != state.libFilter.sourceKind)
            continue;
        if (!matchesSearchKey(key, model.library().displayNameForSource(source->id()))) continue;
        kept.push_back(source);
    }
    return kept;
}

std::vector<CustomTransition> filteredTransitions(const AppModel& model,
                                                  const MediaStudioState& state) {
    const QString key = librarySearchKey(state.search);
    std::vector<CustomTransition> kept;
    for (const auto& transition : model.transitionStore().transitions()) {
        if (matchesSearchKey(key, transition.name)) kept.push_back(transition);
    }
    return kept;
}

std::vector<OverlayItem> filteredOverlays(const AppModel& model, const MediaStudioState& state) {
    const QString key = librarySearchKey(state.search);
    std::vector<OverlayItem> kept;
    for (const auto& overlay : model.overlayStore().overlays()) {
        // An overlay that is already a source is returned by filteredSources, so leaving it out
        // here keeps it from being listed twice.
        if (model.library().sourceWithID(overlaySourceID(overlay.id))) continue;
        if (matchesSearchKey(key, overlay.name)) kept.push_back(overlay);
    }
    return kept;
}

std::shared_ptr<BaseSource> selectedSource(const AppModel& model, const MediaStudioState& state) {
    if (!state.selectedID) return nullptr;
    return model.library().sourceWithID(*state.selectedID);
}

std::vector<FireGraphic> cuesUsing(const AppModel& model, const std::string& sourceID) {
    return cuesUsing(model.fireStore(), sourceID);
}

std::vector<FireGraphic> cuesUsing(const FireGraphicStore& store, const std::string& sourceID) {
    const std::optional<Uuid> overlay = overlayIDOf(sourceID);
    std::vector<FireGraphic> cues;
    for (const auto& cue : store.graphics()) {
        // An overlay asset is matched by the overlay's id alone, so its cues are found even while
        // the overlay is only stored and not yet a source.
        const bool uses = overlay ? cue.overlayID == overlay : cue.sourceID == sourceID;
        if (uses) cues.push_back(cue);
    }
    return cues;
}

std::optional<FireGraphic> cueForAsset(const AppModel& model, const MediaStudioState& state,
                                       const std::string& sourceID) {
    const auto cues = cuesUsing(model, sourceID);
    if (cues.empty()) return std::nullopt;
    // The selected cue may belong to another asset. Nothing matches then, and the first cue of
    // this asset is used, as it is when no cue is selected.
    const auto selected = std::find_if(cues.begin(), cues.end(), [&](const FireGraphic& cue) {
        return state.selectedCueID && cue.id == *state.selectedCueID;
    });
    return selected != cues.end() ? *selected : cues.front();
}

std::optional<QString> cueBadge(const AppModel& model, const std::string& sourceID) {
    const auto cues = cuesUsing(model, sourceID);
    if (cues.empty()) return std::nullopt;
    QString badge = QString::fromStdString(cues.front().name);
    // Three cues of which the first is named "Intro" give "Intro +2".
    if (cues.size() > 1) badge += QStringLiteral(" +") + QString::number(cues.size() - 1);
    return badge;
}

// The kinds rtsp, application and browser have no entry here, so these sources are reached through
// "All types", where they have sections of their own.
const std::array<LibFilterOption, 9> kLibraryFilterOptions = {{
    {"All types", LibFilter::all()},
    {"Clips", LibFilter::kind(SourceKind::clip)},
    {"Overlays", LibFilter::kind(SourceKind::overlay)},
    {"Stills & text", LibFilter::kind(SourceKind::still)},
    {"Cameras", LibFilter::kind(SourceKind::camera)},
    {"Displays", LibFilter::kind(SourceKind::display)},
    {"Windows", LibFilter::kind(SourceKind::window)},
    {"NDI", LibFilter::kind(SourceKind::ndi)},
    {"Transitions", LibFilter::transitions()},
}};

// "All types" builds its source rows from this table alone. A source whose kind has no section
// here would pass the filter and still get no row, so a new kind needs an entry.
const std::array<LibrarySection, 10> kLibrarySections = {{
    {"CLIPS", SourceKind::clip},
    {"OVERLAYS", SourceKind::overlay},
    {"STILLS & TEXT", SourceKind::still},
    {"CAMERAS", SourceKind::camera},
    {"IP CAMERAS", SourceKind::rtsp},
    {"DISPLAYS", SourceKind::display},
    {"WINDOWS", SourceKind::window},
    {"APPS", SourceKind::application},
    {"NDI", SourceKind::ndi},
    {"WEB BROWSERS", SourceKind::browser},
}};

namespace {

// Callers put the row's kind in front of the id, as in "header|CLIPS" or "source|" and the
// source's id, so that rows of different kinds cannot share an id.
LibraryRow makeRow(LibraryRow::Kind kind, std::string id, QString text = {}) {
    LibraryRow row;
    row.kind = kind;
    row.id = std::move(id);
    row.text = std::move(text);
    return row;
}

LibraryRow headerRow(const char* title) {
    return makeRow(LibraryRow::Kind::header, std::string("header|") + title,
                   QString::fromUtf8(title));
}

void addTransitionRows(std::vector<LibraryRow>& rows,
                       const std::vector<CustomTransition>& transitions) {
    for (const auto& transition : transitions) {
        LibraryRow row =
            makeRow(LibraryRow::Kind::transition, "transition|" + transition.id.toString());
        row.transition = transition;
        rows.push_back(std::move(row));
    }
}

void addSourceRow(std::vector<LibraryRow>& rows, const std::shared_ptr<BaseSource>& source) {
    LibraryRow row = makeRow(LibraryRow::Kind::source, "source|" + source->id());
    row.source = source;
    rows.push_back(std::move(row));
}

void addOverlayRows(std::vector<LibraryRow>& rows, const std::vector<OverlayItem>& overlays) {
    for (const auto& overlay : overlays) {
        LibraryRow row = makeRow(LibraryRow::Kind::overlay, "overlay|" + overlay.id.toString());
        row.overlay = overlay;
        rows.push_back(std::move(row));
    }
}

}  // namespace

// Takes one of three paths. The transitions filter lists saved transitions only, a kind filter
// gives a flat list without headers, and "All types" puts the transitions first and then each
// section that has something to show.
std::vector<LibraryRow> libraryRows(const AppModel& model, const MediaStudioState& state) {
    std::vector<LibraryRow> rows;
    const LibFilter& filter = state.libFilter;
    if (filter.which == LibFilter::Case::transitions) {
        addTransitionRows(rows, filteredTransitions(model, state));
        // Only this path puts in a text when nothing is found; the other two may return an empty
        // list.
        if (rows.empty()) {
            rows.push_back(makeRow(LibraryRow::Kind::emptyText, "empty",
                                   QString::fromUtf8(kNoTransitionsHint)));
        }
        return rows;
    }
    const auto sources = filteredSources(model, state);
    // The transitions filter has already returned, so the filter is either all or one kind here,
    // and sourceKind is read only in the latter case.
    const bool overlaysShown =
        filter.which == LibFilter::Case::all || filter.sourceKind == SourceKind::overlay;
    const auto overlays =
        overlaysShown ? filteredOverlays(model, state) : std::vector<OverlayItem>{};
    if (filter.which == LibFilter::Case::kind) {
        // The sources were already narrowed to the one kind. For overlays, those in the show come
        // first and the stored ones follow.
        for (const auto& source : sources) addSourceRow(rows, source);
        addOverlayRows(rows, overlays);
        return rows;
    }
    const auto transitions = filteredTransitions(model, state);
    if (!transitions.empty()) {
        rows.push_back(headerRow("TRANSITIONS"));
        addTransitionRows(rows, transitions);
    }
    for (const LibrarySection& section : kLibrarySections) {
        // Stored overlays alone are enough to open the overlay section, even when the show has no
        // overlay source.
        const bool withOverlays = section.kind == SourceKind::overlay && !overlays.empty();
        const auto first = std::find_if(sources.begin(), sources.end(),
                                        [&](const auto& s) { return s->kind() == section.kind; });
        if (first == sources.end() && !withOverlays) continue;
        rows.push_back(headerRow(section.title));
        // Goes through the whole list again for each section, which keeps the sources in library
        // order within it.
        for (const auto& source : sources) {
            if (source->kind() == section.kind) addSourceRow(rows, source);
        }
        if (section.kind == SourceKind::overlay) addOverlayRows(rows, overlays);
    }
    return rows;
}

QString transitionDetail(const CustomTransition& transition) {
    // QString::number formats in the C locale, so a German desktop still reads "2.0s".
    return QString::number(transition.duration, 'f', 1) + QStringLiteral("s · cut at ") +
           QString::number(transition.cutPoint * 100, 'f', 0) + QStringLiteral("%");
}

QString cueSummary(const FireGraphic& cue) {
    const auto name = [](LayerAnimation::Move move) {
        const std::string_view text = moveDisplayName(move);
        // A string_view need not end in a null character, so its length is passed along.
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    };
    // Truncated as a double: a hand-edited 1e12 would overflow an int.
    const QString duration =
        cue.durationSeconds > 0
            ? QString::number(std::trunc(cue.durationSeconds), 'f', 0) + QStringLiteral("s")
            : QStringLiteral("until toggled");
    return name(cue.enterMove) + QStringLiteral(" in · ") + name(cue.exitMove) +
           QStringLiteral(" out · ") + duration;
}

}  // namespace qm
