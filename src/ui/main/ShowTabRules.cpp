/*
 * Holds the page's decisions as plain functions of their inputs, without touching widgets.
 */
#include "ui/main/ShowTabRules.h"

#include "app/StudioLibrary.h"
#include "scene/BaseSource.h"

namespace qm {

std::vector<std::shared_ptr<BaseSource>> filteredMedia(
    const std::vector<std::shared_ptr<BaseSource>>& media,
    const std::map<std::string, std::string>& mediaNames, const QString& search) {
    // The key is made once for the whole loop; matches keep the order of the given list.
    const QString query = librarySearchKey(search);
    if (query.isEmpty()) return media;
    std::vector<std::shared_ptr<BaseSource>> kept;
    for (const auto& source : media) {
        const auto named = mediaNames.find(source->id());
        const std::string& name = named != mediaNames.end() ? named->second : source->displayName();
        if (matchesSearchKey(query, name)) kept.push_back(source);
    }
    return kept;
}

std::optional<std::string> previewHighlight(const MixerScene& preview) {
    // Taking the front of an empty list is undefined, so an empty Preview gives no highlight.
    if (preview.layers.empty()) return std::nullopt;
    return preview.layers.front().sourceID;
}

QString noMediaMatchText(const QString& search) {
    return QStringLiteral("No media matches “") + search + QStringLiteral("”.");
}

}  // namespace qm
