/*
 * Keeps one JSON document as settings text, using the same readability test for both directions:
 * reading turns a failure into none, and writing uses it to decide whether the old value must be
 * set aside.
 */
#include "audio/StoredJsonSetting.h"

#include "base/JsonFile.h"
#include "base/Log.h"
#include "base/Settings.h"

namespace qm {

StoredJsonSetting::StoredJsonSetting(Settings& settings, std::string key,
                                     std::function<bool(const Json&)> decodes)
    : settings_(settings), key_(std::move(key)), decodes_(std::move(decodes)) {}

std::optional<Json> StoredJsonSetting::read() const {
    const auto text = settings_.stringValue(key_);
    if (!text) return std::nullopt;
    auto parsed = parseStoredJson(*text);
    // The order matters: `decodes_` is handed a document only after parsing succeeded.
    if (!parsed || !decodes_(*parsed)) return std::nullopt;
    return std::move(*parsed);
}

void StoredJsonSetting::write(const Json& document) {
    // `contains` separates a missing key, which needs no copy, from a value that `read` rejects.
    // The copy is made before the key is overwritten below.
    if (settings_.contains(key_) && !read()) {
        // Text as stored, or the JSON form of a value of another type.
        const auto text = settings_.stringValue(key_);
        const auto value = settings_.jsonValue(key_);
        const std::string kept = text ? *text : (value ? value->dump() : std::string());
        settings_.setString(key_ + ".unreadable", kept);
        qCWarning(lcAudio).noquote() << QString::fromStdString(
            "AudioMixer: unreadable \"" + key_ + "\" kept as \"" + key_ + ".unreadable\"");
    }
    settings_.setString(key_, document.dump());
}

}  // namespace qm
