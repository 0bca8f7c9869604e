/*
 * Turns image and movie files into registered sources and rebuilds sources from saved records.
 * Adding a file imports it, derives the source id from the imported path, registers the source and
 * stores a record under that id. Images are decoded on a background queue and registered later on
 * the main queue, whereas clips are registered immediately. Restoring uses the saved id and writes
 * no new record, and clips report trim changes back to the store in both cases.
 */
#include <QString>

#include "app/AppModel.h"
#include "app/MediaFolders.h"
#include "app/StillPicture.h"
#include "render/CompositorEngine.h"
#include "scene/SourcesStore.h"
#include "scene/StaticSource.h"
#include "sources/LoopingVideoSource.h"

// Sources made from image and movie files, and the rebuilding of saved file and generated
// sources.

namespace qm {

namespace fs = std::filesystem;

namespace {
SavedSource fileRecord(const std::string& id, SavedSource::Kind kind, const std::string& name,
                       const fs::path& file) {
    SavedSource saved;
    saved.id = id;
    saved.kind = kind;
    saved.name = name;
    saved.filePath = file.string();
    return saved;
}
}  // namespace

std::string AppModel::addImageSource(const fs::path& file) {
    // The id comes from the path returned by the import, not the one passed in, so the record and
    // the source refer to the file actually in use.
    const auto inUse = importMediaFile(file, appSupportSubfolderURL("Images"));
    const std::string id = "image:" + inUse.string();
    if (sourceWithID(id)) return id;
    const std::string name = importedFileDisplayName(inUse);
    // The caller gets the id before the source exists, and if decoding fails no source or record
    // ever appears under it. The main queue is captured by itself so that the worker can post
    // without reaching through the model, which may be gone by then; the guard covers the part
    // that uses it.
    imageDecodeQueue_.async(
        [this, inUse, id, name, alive = lifetime_.token(), &mainQueue = env_.mainQueue] {
            auto picture = decodeStill(inUse);
            if (!picture) return;
            mainQueue.post(alive.guard([this, inUse, id, name, picture = std::move(picture)] {
                // Checked again because two requests for the same file can both pass the first
                // check before either picture is decoded.
                if (sourceWithID(id)) return;
                registerSource(std::make_shared<StaticSource>(id, name, picture));
                sourcesStore_->upsert(fileRecord(id, SavedSource::Kind::image, name, inUse));
            }));
        });
    return id;
}

std::string AppModel::addClipSource(const fs::path& file) {
    const auto inUse = importMediaFile(file, clipsFolderURL());
    const std::string id = "clip:" + inUse.string();
    // The id is returned even when the file is absent, so a returned id does not prove that a
    // source was registered.
    if (sourceWithID(id) || !isRegularFile(inUse)) return id;
    const std::string name = importedFileDisplayName(inUse);
    auto clip = makeClipSource(id, name, inUse);
    watchClipTrim(*clip);
    registerSource(clip);
    sourcesStore_->upsert(fileRecord(id, SavedSource::Kind::clip, name, inUse));
    return id;
}

std::shared_ptr<LoopingVideoSource> AppModel::makeClipSource(const std::string& id,
                                                             const std::string& name,
                                                             const fs::path& file) {
    return std::make_shared<LoopingVideoSource>(id, name, file, env_.hostClock, env_.mainQueue);
}

void AppModel::watchClipTrim(LoopingVideoSource& clip) {
    clip.setOnTrimChanged(
        [this, id = clip.id(), alive = lifetime_.token()](double start, std::optional<double> end) {
            // May come from any thread; the store is written on the main queue.
            if (alive.expired()) return;
            // The guard tests the model's lifetime again when the task runs, since it can end
            // between posting and running.
            env_.mainQueue.post(
                alive.guard([this, id, start, end] { clipTrimChanged(id, start, end); }));
        });
}

void AppModel::clipTrimChanged(const std::string& id, double start, std::optional<double> end) {
    sourcesStore_->setTrim(id, start, end);
}

// Returns true only if this call registered a source. An id already in use gives false, as does a
// missing or unreadable file, and the saved record is left alone.
bool AppModel::restoreSavedSource(const SavedSource& saved) {
    if (sourceWithID(saved.id)) return false;
    switch (saved.kind) {
        case SavedSource::Kind::image: {
            // Decoded directly on the calling thread, unlike in addImageSource, so the result is
            // known on return.
            auto picture = saved.filePath ? decodeStill(*saved.filePath) : nullptr;
            if (!picture) return false;
            registerSource(std::make_shared<StaticSource>(saved.id, saved.name, picture));
            return true;
        }
        case SavedSource::Kind::black:
            return registerBlackStill(saved.id, saved.name);
        case SavedSource::Kind::clip: {
            if (!saved.filePath || !isRegularFile(*saved.filePath)) return false;
            auto clip = makeClipSource(saved.id, saved.name, *saved.filePath);
            // Applied before the trim callback is attached, so restoring does not write the same
            // values back to the store. A missing start counts as 0: a saved end of 12.5 alone
            // gives setTrim(0, 12.5).
            if (saved.trimStart || saved.trimEnd)
                clip->setTrim(saved.trimStart.value_or(0), saved.trimEnd);
            watchClipTrim(*clip);
            registerSource(clip);
            return true;
        }
        case SavedSource::Kind::overlay:
            return restoreOverlaySource(saved);
        case SavedSource::Kind::rtsp:
            return restoreRTSPSource(saved);
        case SavedSource::Kind::browser:
            return restoreBrowserSource(saved);
        default:
            return restoreGeneratedSource(saved);
    }
}

}  // namespace qm
