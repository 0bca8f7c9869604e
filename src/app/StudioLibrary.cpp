#include "app/StudioLibrary.h"

#include <algorithm>

#include "app/AppModel.h"
#include "media/FireGraphicStore.h"
#include "outputs/TwitchAccount.h"
#include "scene/BaseSource.h"
#include "sources/OverlayItem.h"
#include "sources/OverlayStore.h"
#include "switcher/CustomTransition.h"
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
    for (Case mode : kAllCases) {
        if (CreateMode{mode}.rawValue() == raw) return CreateMode{mode};
    }
    return std::nullopt;
}

QString librarySearchKey(const QString& search) { return trimSpacesAndTabs(search).toLower(); }

bool matchesSearchKey(const QString& key, const std::string& name) {
    return key.isEmpty() || QString::fromStdString(name).toLower().contains(key);
}

std::vector<std::shared_ptr<BaseSource>> filteredSources(const AppModel& model,
                                                         const MediaStudioState& state) {
    const QString key = librarySearchKey(state.search);
    std::vector<std::shared_ptr<BaseSource>> kept;
    for (const auto& source : model.sources()) {
        if (state.libFilter.which == LibFilter::Case::kind &&
            source->kind() != state.libFilter.sourceKind)
            continue;
        if (!matchesSearchKey(key, model.displayNameForSource(source->id()))) continue;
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
        if (model.sourceWithID(overlaySourceID(overlay.id))) continue;
        if (matchesSearchKey(key, overlay.name)) kept.push_back(overlay);
    }
    return kept;
}

std::shared_ptr<BaseSource> selectedSource(const AppModel& model, const MediaStudioState& state) {
    if (!state.selectedID) return nullptr;
    return model.sourceWithID(*state.selectedID);
}

std::vector<FireGraphic> cuesUsing(const AppModel& model, const std::string& sourceID) {
    const std::optional<Uuid> overlay = overlayIDOf(sourceID);
    std::vector<FireGraphic> cues;
    for (const auto& cue : model.fireStore().graphics()) {
        const bool uses = overlay ? cue.overlayID == overlay : cue.sourceID == sourceID;
        if (uses) cues.push_back(cue);
    }
    return cues;
}

std::optional<FireGraphic> cueForAsset(const AppModel& model, const MediaStudioState& state,
                                       const std::string& sourceID) {
    const auto cues = cuesUsing(model, sourceID);
    if (cues.empty()) return std::nullopt;
    const auto selected = std::find_if(cues.begin(), cues.end(), [&](const FireGraphic& cue) {
        return state.selectedCueID && cue.id == *state.selectedCueID;
    });
    return selected != cues.end() ? *selected : cues.front();
}

std::optional<QString> cueBadge(const AppModel& model, const std::string& sourceID) {
    const auto cues = cuesUsing(model, sourceID);
    if (cues.empty()) return std::nullopt;
    QString badge = QString::fromStdString(cues.front().name);
    if (cues.size() > 1) badge += QStringLiteral(" +") + QString::number(cues.size() - 1);
    return badge;
}

}  // namespace qm
