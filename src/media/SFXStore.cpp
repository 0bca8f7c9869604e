/*
 * Keeps the sound list, its index and the files in the folder in step. Importing, renaming,
 * removing and appending each edit `sounds_`, save the index and then emit soundsChanged. After
 * loading, a posted check compares the built-ins with the synthesiser's presets, renders what
 * lacks an entry or a file on the render queue, and posts the written names back to be listed.
 * Pointers from find() last only until the list next changes, because sorting and erasing move
 * entries.
 */
#include "media/SFXStore.h"

#include <QCollator>
#include <QString>
#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "base/AppPaths.h"
#include "base/BareFileName.h"
#include "base/MainQueue.h"
#include "base/SerialQueue.h"
#include "media/SFXSynth.h"

namespace qm {
namespace {

std::filesystem::path libraryFolder() {
    auto dir = applicationSupportDirectory() / "SFX";
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return dir;
}

bool isBlank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

QString qText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The name is the key that ties a preset to its entry and file: "Double Beep" becomes
// "builtin-double-beep.wav". Changing this rule would make every stored starter look absent.
std::string SFXStore::builtinFileName(std::string_view presetName) {
    std::string slug;
    for (char c : presetName)
        slug += c == ' ' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
    return "builtin-" + slug + ".wav";
}

// `index_` takes its path from `dir_`, so `dir_` must stay declared before it in the class.
SFXStore::SFXStore(MainQueue& mainQueue)
    : mainQueue_(mainQueue),
      dir_(libraryFolder()),
      index_(dir_ / "index.json"),
      renderQueue_(std::make_unique<SerialQueue>("Quillmarrow.SFX")) {
    bool categoryReplaced = false;
    auto loaded = index_.load([&](const Json& j) {
        if (!j.is_array()) throw JsonDecodeError("Expected an array of sounds.");
        std::vector<SFXItem> items;
        for (const Json& element : j) {
            auto decoded = decodeSFXItem(element);
            categoryReplaced = categoryReplaced || decoded.categoryReplaced;
            items.push_back(std::move(decoded.item));
        }
        return items;
    });
    if (loaded) sounds_ = std::move(*loaded);
    // An unknown category would be saved as "effect"; keep the index as it was first.
    if (categoryReplaced) index_.markUnreadable("a sound has an unknown category");
    // The guard turns the check into nothing if the store is gone before the queue reaches it.
    mainQueue_.post(lifetime_.guard([this] { ensureBuiltins(); }));
}

SFXStore::~SFXStore() {
    // Must come before the queue is reset: the render looks at the lifetime between sounds, and
    // otherwise the wait would last until every remaining sound was written.
    lifetime_.end();
    renderQueue_.reset();  // waits for a render under way, which stops at its next sound
}

const SFXItem* SFXStore::find(const Uuid& id) const {
    auto it =
        std::find_if(sounds_.begin(), sounds_.end(), [&](const SFXItem& s) { return s.id == id; });
    return it == sounds_.end() ? nullptr : &*it;
}

std::optional<std::filesystem::path> SFXStore::fileFor(const SFXItem& item) const {
    if (!isBareFileName(item.fileName)) return std::nullopt;
    return dir_ / item.fileName;
}

// Built-ins are matched by file name, so a renamed starter is still the one item of its file.
void SFXStore::ensureBuiltins() {
    // `present` holds the file names that have an entry, `missing` those whose entry has no file
    // behind it.
    std::set<std::string> present, missing;
    for (const auto& item : sounds_) {
        if (!item.builtin) continue;
        present.insert(item.fileName);
        const auto file = fileFor(item);
        std::error_code error;
        // A name that is not bare and a failed existence test both count as missing.
        if (!file || !std::filesystem::exists(*file, error)) missing.insert(item.fileName);
    }
    std::vector<SFXSynth::Preset> toWrite;
    for (const auto& preset : SFXSynth::presets()) {
        const auto fileName = builtinFileName(preset.name);
        // Either lack leads to a render: no entry at all, or an entry without its file. With both
        // in place the file is left as it is.
        if (!present.contains(fileName) || missing.contains(fileName)) toWrite.push_back(preset);
    }
    if (toWrite.empty()) return;

    // The folder and the presets are captured by value, so the job reads no member of the store
    // from its own thread. `this` is used only inside the guarded call on the main queue, which
    // must itself outlive the render.
    renderQueue_->async(
        [&queue = mainQueue_, dir = dir_, toWrite, alive = lifetime_.token(), this] {
            std::vector<std::string> written;
            for (const auto& preset : toWrite) {
                if (alive.expired()) return;
                const auto fileName = builtinFileName(preset.name);
                // A failed write leaves its name out, so no entry is made for it here and the next
                // launch's check tries again.
                if (SFXSynth::writeWAV(preset.name, preset.make, dir / fileName))
                    written.push_back(fileName);
            }
            queue.post(alive.guard([this, written] { addWrittenBuiltins(written); }));
        });
}

void SFXStore::addWrittenBuiltins(const std::vector<std::string>& fileNames) {
    for (const auto& fileName : fileNames) {
        const bool listed = std::any_of(sounds_.begin(), sounds_.end(), [&](const SFXItem& s) {
            return s.builtin && s.fileName == fileName;
        });
        // A starter rendered again because its file had gone keeps its entry, with its id and any
        // new name.
        if (listed) continue;
        // The names were built from these same presets in ensureBuiltins(), so the search finds
        // one.
        const auto preset =
            std::find_if(SFXSynth::presets().begin(), SFXSynth::presets().end(),
                         [&](const auto& p) { return builtinFileName(p.name) == fileName; });
        sounds_.push_back(SFXItem{Uuid::generate(), std::string(preset->name), fileName, true,
                                  SFXCategory::effect});
    }
    sortSounds();
    saveIndex();
    emit soundsChanged();
}

std::optional<SFXItem> SFXStore::importSound(const std::filesystem::path& url) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(url, error)) return std::nullopt;
    const auto extension = url.extension().empty() ? std::string(".wav") : url.extension().string();
    // The display name is the source's stem, while the stored name comes from the fresh id:
    // "Bell.mp3" is listed as "Bell" but saved as "user-<id>.mp3", so two imports of the same file
    // do not collide.
    SFXItem item{Uuid::generate(), url.stem().string(), "", false, SFXCategory::effect};
    item.fileName = "user-" + item.id.toString() + extension;

    // Copied under a temporary name first, so a failed copy leaves no file that looks imported.
    const auto temporary = dir_ / (".import-" + item.id.toString());
    const auto target = dir_ / item.fileName;
    std::filesystem::copy_file(url, temporary, error);
    // Both paths lie in the same folder, so this is a plain rename and not a second copy.
    if (!error) std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return std::nullopt;
    }
    sounds_.push_back(item);
    sortSounds();
    saveIndex();
    emit soundsChanged();
    // A copy is returned because sorting may have moved the entry within the list.
    return item;
}

void SFXStore::rename(const Uuid& id, const std::string& newName) {
    auto it =
        std::find_if(sounds_.begin(), sounds_.end(), [&](const SFXItem& s) { return s.id == id; });
    if (it == sounds_.end() || isBlank(newName)) return;
    // Only the label changes; the file name stays, which keeps a built-in matched to its preset.
    it->name = newName;
    sortSounds();
    saveIndex();
    emit soundsChanged();
}

void SFXStore::remove(const Uuid& id) {
    auto it =
        std::find_if(sounds_.begin(), sounds_.end(), [&](const SFXItem& s) { return s.id == id; });
    if (it == sounds_.end() || it->builtin) return;
    // A name that is not a bare file name would reach outside the folder: drop only the entry.
    if (const auto file = fileFor(*it)) {
        std::error_code ignored;
        // A file that is already gone or cannot be deleted does not stop the entry from being
        // removed.
        std::filesystem::remove(*file, ignored);
    }
    sounds_.erase(it);
    saveIndex();
    emit soundsChanged();
}

// Only lists the sound; its file must already be in the folder under `item.fileName`.
void SFXStore::appendGenerated(SFXItem item) {
    sounds_.push_back(std::move(item));
    sortSounds();
    saveIndex();
    emit soundsChanged();
}

void SFXStore::sortSounds() {
    std::map<std::string_view, int> position;
    int next = 0;
    for (const auto& preset : SFXSynth::presets()) position.emplace(preset.name, next++);
    auto positionOf = [&](const SFXItem& item) {
        auto found = position.find(item.name);
        return found == position.end() ? 0 : found->second;
    };
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(sounds_.begin(), sounds_.end(), [&](const SFXItem& a, const SFXItem& b) {
        // Differing flags settle the order at once, so the next two comparisons see items of the
        // same kind.
        if (a.builtin != b.builtin) return a.builtin;
        if (a.builtin) return positionOf(a) < positionOf(b);
        return collator.compare(qText(a.name), qText(b.name)) < 0;
    });
}

void SFXStore::saveIndex() {
    OrderedJson items = OrderedJson::array();
    for (const auto& item : sounds_) items.push_back(encodeSFXItem(item));
    index_.write(items);
}

}  // namespace qm
