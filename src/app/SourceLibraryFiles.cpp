/*
 * Image and movie files become registered sources here, and saved records are turned back into
 * sources. The id of an added file is built from the path importMediaFile returns, so adding the
 * same path again finds the existing source. Stills are decoded on imageDecodeQueue_ and
 * registered later on the main queue, while clips are registered at once; both then get a saved
 * record. Restoring chooses by the record's kind and reports whether a source was registered.
 */
#include <QString>

#include "app/MediaFolders.h"
#include "app/SourceLibrary.h"
#include "app/StillPicture.h"
#include "render/CompositorEngine.h"
#include "scene/SourcesStore.h"
#include "scene/StaticSource.h"
#include "sources/LoopingVideoSource.h"

// Sources made from image and movie files, the rebuilding of saved file and generated sources,
// and the media lists the pickers show.

namespace qm {

namespace fs = std::filesystem;

// The id is returned before the picture is decoded, so a lookup right after the call may find no
// source yet. If decoding fails, none is registered and no record is written.
std::string SourceLibrary::addImageSource(const fs::path& file) {
    const auto inUse = importMediaFile(file, appSupportSubfolder("Images"));
    const std::string id = "image:" + inUse.string();
    if (sourceWithID(id)) return id;
    const std::string name = importedFileDisplayName(inUse);
    imageDecodeQueue_.async(
        [this, inUse, id, name, alive = lifetime_.token(), &mainQueue = clocks_.mainQueue] {
            auto picture = decodeStill(inUse);
            if (!picture) return;
            mainQueue.post(alive.guard([this, inUse, id, name, picture = std::move(picture)] {
                // Checked again because two adds of the same file can both pass the first check
                // while the first picture is still being decoded.
                if (sourceWithID(id)) return;
                registerSource(std::make_shared<StaticSource>(id, name, picture));
                stores_.sources.upsert(fileSourceRecord(id, SavedSource::Kind::image, name, inUse));
            }));
        });
    return id;
}

std::string SourceLibrary::addClipSource(const fs::path& file) {
    const auto inUse = importMediaFile(file, clipsFolderURL());
    const std::string id = "clip:" + inUse.string();
    // The id also comes back when the file is not a regular file; no source exists for it then.
    if (sourceWithID(id) || !isRegularFile(inUse)) return id;
    const std::string name = importedFileDisplayName(inUse);
    auto clip = makeClipSource(id, name, inUse);
    watchClipTrim(*clip);
    registerSource(clip);
    stores_.sources.upsert(fileSourceRecord(id, SavedSource::Kind::clip, name, inUse));
    return id;
}

// The callback runs on the main queue and gets null when the file can't be decoded. It is not
// called once the library is gone.
void SourceLibrary::decodeImage(const fs::path& file, std::function<void(PixelBufferRef)> done) {
    imageDecodeQueue_.async(
        [file, done = std::move(done), alive = lifetime_.token(), &mainQueue = clocks_.mainQueue] {
            auto picture = decodeStill(file);
            mainQueue.post(alive.guard([done, picture = std::move(picture)] { done(picture); }));
        });
}

std::shared_ptr<LoopingVideoSource> SourceLibrary::makeClipSource(const std::string& id,
                                                                  const std::string& name,
                                                                  const fs::path& file) {
    return std::make_shared<LoopingVideoSource>(id, name, file, clocks_.host, clocks_.mainQueue);
}

void SourceLibrary::watchClipTrim(LoopingVideoSource& clip) {
    // The callback keeps the clip's id rather than the clip, so the clip does not hold a reference
    // to itself.
    clip.setOnTrimChanged(
        [this, id = clip.id(), alive = lifetime_.token()](double start, std::optional<double> end) {
            // May come from any thread; the store is written on the main queue.
            if (alive.expired()) return;
            // The test above comes before clocks_ is reached through this; the guard covers the
            // library going away while the post waits in the queue.
            clocks_.mainQueue.post(
                alive.guard([this, id, start, end] { clipTrimChanged(id, start, end); }));
        });
}

void SourceLibrary::clipTrimChanged(const std::string& id, double start,
                                    std::optional<double> end) {
    stores_.sources.setTrim(id, start, end);
}

bool SourceLibrary::restoreSavedSource(const SavedSource& saved) {
    // A registered id is left alone, so of two records with the same id only the first to succeed
    // gives a source.
    if (sourceWithID(saved.id)) return false;
    switch (saved.kind) {
        case SavedSource::Kind::image: {
            // Decoded on the calling thread, unlike in addImageSource, so the result can be
            // returned and the source is there at once.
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
            // Set before watchClipTrim, so that restoring a trim is not reported back and written
            // to the store again. With only an end saved, the start is 0; with neither, the clip
            // keeps its own initial trim.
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
        // Shapes and both kinds of text end here; a kind that the generated sources don't know
        // gives false.
        default:
            return restoreGeneratedSource(saved);
    }
}

// Lists the paths as recorded, without testing whether the files are still there.
std::vector<fs::path> SourceLibrary::savedMediaURLs(SavedSource::Kind kind) const {
    std::vector<fs::path> urls;
    for (const auto& saved : stores_.sources.saved()) {
        if (saved.kind == kind && saved.filePath) urls.emplace_back(*saved.filePath);
    }
    return urls;
}

std::vector<fs::path> SourceLibrary::recordedMediaFiles() const {
    const auto recordings = show_.recordingsFolder();
    std::vector<fs::path> folders{clipsFolderURL(), appSupportSubfolder("Replays"), recordings};
    std::error_code error;
    // Adds the folders directly inside the recordings folder, not deeper ones. With the error code
    // forms, a missing or unreadable folder ends the loop instead of throwing.
    for (fs::directory_iterator it(recordings, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        // Kept apart from the loop's error, so an entry whose type can't be read is skipped and
        // the walk goes on.
        std::error_code typeError;
        if (it->is_directory(typeError) && !typeError) folders.push_back(it->path());
    }
    // Saved clips are merged in because their files may lie outside the folders listed above.
    return mergeExistingFileURLs(listMediaFiles(folders, videoFileExtensions()),
                                 savedMediaURLs(SavedSource::Kind::clip));
}

}  // namespace qm
