/*
 * Source names are looked up and changed here, and the source list is filtered by kind for the
 * pickers. A name in mediaNames_ wins over the source's own display name, and the id stands in
 * when neither is found. A rename therefore updates the map, the saved record and the live source
 * before it signals the change.
 */
#include "app/DisplayNames.h"
#include "app/SourceLibrary.h"
#include "scene/BaseSource.h"
#include "scene/SourcesStore.h"

// The names the pickers show for sources, and the lists they pick from.

namespace qm {

namespace {
bool isLiveInput(SourceKind kind) {
    // A kind not listed here is left out of the live inputs, and so is a new one until it is
    // added.
    switch (kind) {
        case SourceKind::camera:
        case SourceKind::display:
        case SourceKind::window:
        case SourceKind::application:
        case SourceKind::ndi:
            return true;
        default:
            return false;
    }
}

bool isMediaLibraryItem(SourceKind kind) {
    return kind == SourceKind::still || kind == SourceKind::clip || kind == SourceKind::overlay;
}
}  // namespace

std::string SourceLibrary::displayNameForSource(const std::string& id) const {
    if (const auto named = mediaNames_.find(id); named != mediaNames_.end()) return named->second;
    for (const auto& source : sources_) {
        if (source->id() == id) return source->displayName();
    }
    return id;
}

void SourceLibrary::renameSource(const std::string& id, const std::string& name) {
    const auto trimmed = trimSpacesAndTabs(name);
    // A blank name leaves the old one in place and sends no signal.
    if (trimmed.empty()) return;
    mediaNames_[id] = trimmed;
    stores_.sources.rename(id, trimmed);
    for (const auto& source : sources_) {
        if (source->id() != id) continue;
        source->setDisplayName(trimmed);
        break;
    }
    // Sent last, so listeners that ask for the name again get the new one.
    emit mediaNamesChanged();
    emit sourcesChanged();
}

std::vector<std::shared_ptr<BaseSource>> SourceLibrary::liveInputSources() const {
    std::vector<std::shared_ptr<BaseSource>> found;
    // Keeps the order of sources_; the result shares ownership of the sources.
    std::copy_if(sources_.begin(), sources_.end(), std::back_inserter(found),
                 [](const auto& source) { return isLiveInput(source->kind()); });
    return found;
}

std::vector<std::shared_ptr<BaseSource>> SourceLibrary::mediaLibrarySources() const {
    std::vector<std::shared_ptr<BaseSource>> found;
    std::copy_if(sources_.begin(), sources_.end(), std::back_inserter(found),
                 [](const auto& source) { return isMediaLibraryItem(source->kind()); });
    return found;
}

}  // namespace qm
