#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Uuid.h"
#include "media/FireGraphic.h"
#include "scene/SourceKind.h"
#include "sources/OverlayItem.h"
#include "switcher/CustomTransition.h"

namespace qm {

class AppModel;
class BaseSource;
class FireGraphicStore;

// The lower pane under the studio's stage.
enum class StudioPane { none, builder, create };

// The medium of the studio's create pane, known by its raw text.
struct CreateMode {
    enum Case { overlay, image, video, audio };
    Case value = overlay;

    static constexpr std::array<Case, 4> kAllCases = {overlay, image, video, audio};
    QString rawValue() const;
    // None for any text that is not exactly one of the raw texts.
    static std::optional<CreateMode> fromRaw(const QString& raw);
    bool operator==(const CreateMode&) const = default;
};

// What the studio's library lists: everything, the sources of one kind, or the transitions.
struct LibFilter {
    enum class Case { all, kind, transitions };

    static LibFilter all() { return {}; }
    static LibFilter kind(SourceKind kind) { return LibFilter{Case::kind, kind}; }
    static LibFilter transitions() { return LibFilter{Case::transitions, SourceKind::camera}; }

    Case which = Case::all;
    SourceKind sourceKind = SourceKind::camera;  // read only for `kind`

    bool operator==(const LibFilter& other) const {
        return which == other.which && (which != Case::kind || sourceKind == other.sourceKind);
    }
};

// One studio window's state, fresh for every window view.
struct MediaStudioState {
    QString search;
    std::optional<std::string> selectedID;
    std::optional<std::string> renamingID;
    QString renameText;
    std::optional<std::string> deletingID;
    std::optional<Uuid> deletingOverlayID;
    std::vector<std::string> deletingUsages;
    std::optional<Uuid> selectedCueID;
    StudioPane pane = StudioPane::none;
    CreateMode createMode;
    double builderHeight = 320;
    std::optional<double> builderDragStart;
    bool showImagePicker = false;
    bool showClipPicker = false;
    bool showRTSPSheet = false;
    LibFilter libFilter;
};

// The library search: `search` trimmed of spaces and tabs (not line breaks) and lower-cased; an
// empty key matches every name, any other a name that holds it.
QString librarySearchKey(const QString& search);
bool matchesSearchKey(const QString& key, const std::string& name);

// The library's lists and the lookups the studio finds its asset and cues by.
std::vector<std::shared_ptr<BaseSource>> filteredSources(const AppModel& model,
                                                         const MediaStudioState& state);
std::vector<CustomTransition> filteredTransitions(const AppModel& model,
                                                  const MediaStudioState& state);
// The stored overlays not yet in the show.
std::vector<OverlayItem> filteredOverlays(const AppModel& model, const MediaStudioState& state);
std::shared_ptr<BaseSource> selectedSource(const AppModel& model, const MediaStudioState& state);
// The cues of an asset in store order: by overlay for "overlay:" + UUID, else by source id.
std::vector<FireGraphic> cuesUsing(const AppModel& model, const std::string& sourceID);
std::vector<FireGraphic> cuesUsing(const FireGraphicStore& store, const std::string& sourceID);
// The selected cue among them, else the first.
std::optional<FireGraphic> cueForAsset(const AppModel& model, const MediaStudioState& state,
                                       const std::string& sourceID);
// The first cue's name, with " +" and the count of the others when there are more.
std::optional<QString> cueBadge(const AppModel& model, const std::string& sourceID);

// The library filter's entries in menu order, each known by its label.
struct LibFilterOption {
    const char* label;
    LibFilter filter;
};
extern const std::array<LibFilterOption, 9> kLibraryFilterOptions;

// The sections of "All types", in display order.
struct LibrarySection {
    const char* title;
    SourceKind kind;
};
extern const std::array<LibrarySection, 10> kLibrarySections;

inline constexpr const char* kNoTransitionsHint =
    "No saved transitions yet — build one with the Transition builder.";

// One row of the library as shown: a section header, a saved transition, a source, a stored
// overlay not yet in the show, or the empty text. `id` stays the same for the same row over
// rebuilds and differs between any two rows of one list.
struct LibraryRow {
    enum class Kind { header, transition, source, overlay, emptyText };
    Kind kind = Kind::header;
    std::string id;
    QString text;  // a header's title or the empty text
    std::shared_ptr<BaseSource> source;
    std::optional<CustomTransition> transition;
    std::optional<OverlayItem> overlay;
};

// What the library lists for the state's filter and search, top to bottom.
std::vector<LibraryRow> libraryRows(const AppModel& model, const MediaStudioState& state);

// "2.0s · cut at 45%", whatever the locale.
QString transitionDetail(const CustomTransition& transition);
// "Pop (scale) in · Fade out · 8s", or "… · until toggled" for a cue without an auto-hide.
QString cueSummary(const FireGraphic& cue);

}  // namespace qm

template <>
struct std::hash<qm::LibFilter> {
    std::size_t operator()(const qm::LibFilter& filter) const noexcept {
        std::size_t seed = std::hash<int>{}(static_cast<int>(filter.which));
        if (filter.which == qm::LibFilter::Case::kind) {
            seed ^= std::hash<int>{}(static_cast<int>(filter.sourceKind)) + 0x9e3779b9 +
                    (seed << 6) + (seed >> 2);
        }
        return seed;
    }
};
