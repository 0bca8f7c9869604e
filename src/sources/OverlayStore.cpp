/*
 * Keeps the overlay list in memory and mirrors it to a folder of page files and an index. add
 * writes the page before listing it, and remove deletes the page before dropping the entry; both
 * then emit overlaysChanged and save, so directly connected slots run before the index is written.
 * params needs no store object: it reads a page, cuts out its parameter block and decodes it.
 */
#include "sources/OverlayStore.h"

#include <algorithm>
#include <fstream>

#include "base/AppPaths.h"
#include "base/BareFileName.h"
#include "sources/SourceLog.h"

namespace qm {

namespace {

// Matched as exact text, double quotes included; overlayPage writes the same.
constexpr std::string_view kBlockMarker = R"(id="qm-params")";
constexpr std::string_view kBlockEnd = "</script>";

// The page whose parameters are asked for on the main thread: a regular file, read only when it
// is at most `kMaxParamsPageBytes` long.
std::optional<std::string> readParamsPage(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // One byte more than the limit is asked for: a page of exactly 4194304 bytes passes, while a
    // longer one fills the extra byte and is refused without reading the rest.
    std::string text(OverlayStore::kMaxParamsPageBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A page shorter than the buffer sets eof and fail, which is normal here; bad is what marks a
    // read error.
    if (in.bad()) return std::nullopt;
    const auto length = static_cast<std::size_t>(in.gcount());
    if (length > OverlayStore::kMaxParamsPageBytes) return std::nullopt;
    text.resize(length);
    return text;
}

}  // namespace

OverlayStore::OverlayStore()
    : dir_(applicationSupportDirectory() / "Overlays"), index_(dir_ / "index.json") {
    std::error_code ignored;
    std::filesystem::create_directories(dir_, ignored);
    auto loaded = index_.load([](const Json& j) {
        if (!j.is_array()) throw JsonDecodeError("Expected an array of overlays.");
        return j.get<std::vector<OverlayItem>>();
    });
    if (loaded) overlays_ = std::move(*loaded);
}

std::optional<std::filesystem::path> OverlayStore::pageURL(const OverlayItem& item) const {
    // The name can come from the index file, so it is checked before it is joined to the folder.
    if (!isBareFileName(item.fileName)) return std::nullopt;
    return dir_ / item.fileName;
}

std::optional<OverlayItem> OverlayStore::add(const std::string& name, const std::string& html) {
    const Uuid id = Uuid::generate();
    // Naming the file by UUID lets two overlays share a display name.
    OverlayItem item{id, name, id.toString() + ".html"};
    if (auto written = writeFileAtomically(dir_ / item.fileName, html); !written) {
        logSourceWarning("Cannot write the overlay page \"" + item.fileName +
                         "\": " + written.error());
        return std::nullopt;
    }
    overlays_.push_back(item);
    emit overlaysChanged();
    save();
    return item;
}

void OverlayStore::remove(const Uuid& id) {
    auto it = std::find_if(overlays_.begin(), overlays_.end(),
                           [&](const OverlayItem& item) { return item.id == id; });
    if (it == overlays_.end()) return;
    if (auto page = pageURL(*it)) {
        std::error_code ignored;  // the page may already be gone
        std::filesystem::remove(*page, ignored);
    } else {
        logSourceWarning("The overlay \"" + it->name +
                         "\" names a page outside the overlays folder; the page is left alone.");
    }
    overlays_.erase(it);
    emit overlaysChanged();
    save();
}

void OverlayStore::save() {
    try {
        (void)index_.write(Json(overlays_));
    } catch (const Json::exception& e) {
        logSourceWarning(std::string("Cannot encode the overlay index: ") + e.what());
    }
}

std::vector<OverlayParam> OverlayStore::params(const std::filesystem::path& url) {
    const auto text = readParamsPage(url);
    if (!text) return {};
    const auto marker = text->find(kBlockMarker);
    if (marker == std::string::npos) return {};
    // Other attributes may follow the id, so the block starts after the tag's closing bracket.
    const auto tagEnd = text->find('>', marker + kBlockMarker.size());
    if (tagEnd == std::string::npos) return {};
    const auto close = text->find(kBlockEnd, tagEnd + 1);
    if (close == std::string::npos) return {};
    // With tagEnd at 50 and close at 60, the block is the 9 characters 51 to 59.
    auto json = parseStoredJson(std::string_view(*text).substr(tagEnd + 1, close - tagEnd - 1));
    if (!json || !json->is_array()) return {};
    try {
        return json->get<std::vector<OverlayParam>>();
    } catch (const Json::exception&) {
        return {};
    }
}

}  // namespace qm
