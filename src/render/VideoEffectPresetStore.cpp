/*
 * Keeps the saved looks in a vector that is filled from a JSON file at construction and written
 * back after an edit. `add`, `rename` and `remove` change the vector first, then emit
 * `presetsChanged`, then save, so a directly connected listener sees the new list but runs before
 * the file is written.
 */
#include "render/VideoEffectPresetStore.h"

#include <algorithm>

#include "base/AppPaths.h"

namespace qm {

namespace {

std::string trimmed(const std::string& text) {
    const char* space = " \t\n\r\f\v";
    auto first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    // For "  ab " the first kept index is 2 and the last is 3, which gives a length of 2.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

VideoEffectPresetStore::VideoEffectPresetStore()
    : file_(applicationSupportFile("videoEffectPresets.json")) {
    auto loaded = file_.load([](const Json& j) {
        if (!j.is_array()) throw JsonDecodeError("Expected an array of looks.");
        return j.get<std::vector<VideoEffectPreset>>();
    });
    if (loaded) presets_ = std::move(*loaded);
}

VideoEffectPreset VideoEffectPresetStore::add(const std::string& name,
                                              std::vector<VideoFilterConfig> filters) {
    std::string finalName = trimmed(name);
    // The number is the current count plus one: with two looks saved, the next is "My look 3". It
    // can repeat after a removal, as looks are told apart by id.
    if (finalName.empty()) finalName = "My look " + std::to_string(presets_.size() + 1);
    VideoEffectPreset preset{Uuid::generate(), finalName, "star.fill", std::move(filters)};
    presets_.push_back(preset);
    emit presetsChanged();
    save();
    return preset;
}

void VideoEffectPresetStore::rename(const Uuid& id, const std::string& name) {
    std::string finalName = trimmed(name);
    if (finalName.empty()) return;
    auto it = std::find_if(presets_.begin(), presets_.end(),
                           [&](const VideoEffectPreset& p) { return p.id == id; });
    if (it == presets_.end()) return;
    it->name = finalName;
    emit presetsChanged();
    save();
}

void VideoEffectPresetStore::remove(const Uuid& id) {
    // Unlike `rename`, this signals and saves even when no look has the id.
    std::erase_if(presets_, [&](const VideoEffectPreset& p) { return p.id == id; });
    emit presetsChanged();
    save();
}

tl::expected<void, std::string> VideoEffectPresetStore::save() {
    try {
        return file_.write(Json(presets_));
    } catch (const Json::exception& e) {
        qCWarning(lcRender) << "Cannot encode the looks:" << e.what();
        return tl::unexpected(std::string("Cannot encode the looks: ") + e.what());
    }
}

}  // namespace qm
