/*
 * Keeps the list of custom transitions in memory and mirrors it to a JSON file. The constructor
 * fills the list from the file; later changes go through `setTransitions` or `upsert`, which edit
 * the list, emit `transitionsChanged` and then write the whole list with `save`.
 */
#include "switcher/TransitionStore.h"

#include <algorithm>

#include "base/AppPaths.h"

namespace qm {

TransitionStore::TransitionStore() : file_(applicationSupportFile("transitions.json")) {
    auto loaded = file_.load([](const Json& j) {
        if (!j.is_array()) throw JsonDecodeError("Expected an array of transitions.");
        return j.get<std::vector<CustomTransition>>();
    });
    // With nothing loaded the list stays empty.
    if (loaded) transitions_ = std::move(*loaded);
}

void TransitionStore::setTransitions(std::vector<CustomTransition> transitions) {
    transitions_ = std::move(transitions);
    emit transitionsChanged();
    save();
}

tl::expected<void, std::string> TransitionStore::upsert(const CustomTransition& transition) {
    auto it = std::find_if(transitions_.begin(), transitions_.end(),
                           [&](const CustomTransition& t) { return t.id == transition.id; });
    if (it != transitions_.end()) {
        *it = transition;
    } else {
        transitions_.push_back(transition);
    }
    // Listeners hear of the change before the write, so they see the new list whether or not
    // saving succeeds.
    emit transitionsChanged();
    return save();
}

std::optional<CustomTransition> TransitionStore::find(const Uuid& id) const {
    auto it = std::find_if(transitions_.begin(), transitions_.end(),
                           [&](const CustomTransition& t) { return t.id == id; });
    if (it == transitions_.end()) return std::nullopt;
    // A copy, so it stays valid when the list is replaced or grows.
    return *it;
}

tl::expected<void, std::string> TransitionStore::save() {
    try {
        return file_.write(Json(transitions_));
    } catch (const Json::exception& e) {
        qCWarning(lcSwitcher) << "Cannot encode the custom transitions:" << e.what();
        return tl::unexpected(std::string("Cannot encode the custom transitions: ") + e.what());
    }
}

}  // namespace qm
