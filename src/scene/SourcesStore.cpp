/*
 * Holds the list of saved sources in memory and mirrors it to a JSON array on disk. Each edit
 * changes the list, emits savedChanged and then requests a save, so listeners hear of a change
 * before its write is requested. The save calls capture, which encodes the whole list as it stands
 * at that moment, not as it was when the save was requested.
 */
#include "scene/SourcesStore.h"

#include <algorithm>

#include "base/AppPaths.h"
#include "scene/FiniteValues.h"

namespace qm {

SourcesStore::SourcesStore()
    : file_(applicationSupportFile("sources.json")), save_([this] { return capture(); }) {
    load();
}

SourcesStore::SourcesStore(MainQueue& mainQueue, const HostClock& clock)
    : file_(applicationSupportFile("sources.json")),
      save_(mainQueue, clock, [this] { return capture(); }) {
    load();
}

void SourcesStore::load() {
    auto loaded = file_.load([](const Json& j) {
        // The array check comes before the conversion, so an object at the top level is refused
        // with a clear message.
        if (!j.is_array()) throw JsonDecodeError("Expected an array of sources.");
        return j.get<std::vector<SavedSource>>();
    });
    // When nothing was loaded the list stays empty. No signal is emitted, as load runs inside the
    // constructors, before anyone can connect.
    if (loaded) saved_ = std::move(*loaded);
}

// Returns the first match or null. The pointer goes into the vector, so it must not be kept across
// an append or a removal.
SavedSource* SourcesStore::find(const std::string& id) {
    auto it = std::find_if(saved_.begin(), saved_.end(),
                           [&](const SavedSource& s) { return s.id == id; });
    return it == saved_.end() ? nullptr : &*it;
}

void SourcesStore::publish() { emit savedChanged(); }

void SourcesStore::upsert(const SavedSource& source) {
    if (auto* existing = find(source.id)) {
        *existing = source;
    } else {
        saved_.push_back(source);
    }
    publish();
    save();
}

void SourcesStore::rename(const std::string& id, const std::string& name) {
    auto* entry = find(id);
    if (!entry || name.empty()) return;
    entry->name = name;
    publish();
    save();
}

void SourcesStore::setOverlayConfig(const std::string& id,
                                    std::optional<std::map<std::string, std::string>> config) {
    auto* entry = find(id);
    if (!entry) return;
    entry->overlayConfig = std::move(config);
    publish();
    save();
}

void SourcesStore::setTrim(const std::string& id, std::optional<double> start,
                           std::optional<double> end) {
    auto* entry = find(id);
    // An absent end counts as 0 here, which is finite, so only a value actually given can make the
    // check refuse the call.
    if (!entry || !acceptFinite("trim", start.value_or(0), end.value_or(0))) return;
    // For example, 1.5 is stored, while 0 and -2 both become nullopt.
    entry->trimStart = start && *start > 0 ? start : std::nullopt;
    publish();
    entry->trimEnd = end;
    publish();
    save();
}

void SourcesStore::remove(const std::string& id) {
    std::erase_if(saved_, [&](const SavedSource& s) { return s.id == id; });
    publish();
    save();
}

void SourcesStore::save() { save_.request(); }

CoalescedSave::Write SourcesStore::capture() {
    try {
        if (auto write = file_.deferredWrite(Json(saved_))) return [write] { (void)write(); };
    } catch (const Json::exception& e) {
        qCWarning(lcScene) << "Cannot encode the sources:" << e.what();
    }
    return {};
}

}  // namespace qm
