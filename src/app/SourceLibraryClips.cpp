/*
 * Clips are registered, duplicated and cut here, and a finished cut becomes a further clip in the
 * library. A duplicate shares the file but has its own id and trim. An export checks its range and
 * reserves a file name on the calling thread, writes the movie on trimExportQueue_, then posts the
 * outcome to the main queue, where trimExportFinished logs a failure or adds the new file as a
 * source.
 */
#include <cmath>

#include "app/LocalTime.h"
#include "app/MediaFolders.h"
#include "app/SourceLibrary.h"
#include "outputs/RecordingNames.h"
#include "outputs/TrimmedMovieExport.h"
#include "outputs/UniquePath.h"
#include "scene/SourcesStore.h"
#include "sources/LoopingVideoSource.h"
#include "switcher/SwitcherEngine.h"

// The clip tools: the clip behind the selected layer, independent duplicates of one file, and
// the export of a clip's trimmed range as a new clip.

namespace qm {

namespace fs = std::filesystem;

namespace {
// A range has to be longer than this to be exported.
constexpr double kShortestExport = 0.05;
}  // namespace

std::shared_ptr<LoopingVideoSource> SourceLibrary::registerClip(const std::string& id,
                                                                const std::string& name,
                                                                const fs::path& file) {
    auto clip = makeClipSource(id, name, file);
    watchClipTrim(*clip);
    registerSource(clip);
    stores_.sources.upsert(fileSourceRecord(id, SavedSource::Kind::clip, name, file));
    return clip;
}

// Null when nothing is selected, when the selected layer is not in the preview scene, or when that
// layer's source is not a clip.
std::shared_ptr<LoopingVideoSource> SourceLibrary::selectedClipSource() {
    auto& switcher = show_.editingSwitcher();
    const auto& selected = switcher.selectedLayerID();
    if (!selected) return nullptr;
    const auto& layers = switcher.previewScene().layers;
    const auto layer = std::find_if(layers.begin(), layers.end(),
                                    [&](const LayerState& l) { return l.id == *selected; });
    if (layer == layers.end()) return nullptr;
    return std::dynamic_pointer_cast<LoopingVideoSource>(sourceWithID(layer->sourceID));
}

std::optional<std::string> SourceLibrary::duplicateClip(const std::string& sourceID) {
    const auto clip = std::dynamic_pointer_cast<LoopingVideoSource>(sourceWithID(sourceID));
    if (!clip) return std::nullopt;
    // The id of a clip added from a file is "clip:" plus its path. The "#" and eight random
    // characters keep each duplicate apart from that id and from other duplicates of the same
    // file.
    const std::string id =
        "clip:" + clip->fileURL().string() + "#" + Uuid::generate().toString().substr(0, 8);
    const std::string name = displayNameForSource(sourceID) + " copy";
    // Registered before its trim is set: by then the trim is being watched and the record it is
    // written to exists.
    const auto duplicate = registerClip(id, name, clip->fileURL());
    // Reported through the trim callback, so the saved record takes it too.
    duplicate->setTrim(clip->trimStart(), clip->trimEnd());
    log("Duplicated as “" + name + "” — an independent cut of the same file.");
    return id;
}

void SourceLibrary::exportTrimmedClip(LoopingVideoSource& clip) {
    const double start = clip.trimStart();
    // NAN stands for an unknown length, which the isfinite tests below tell apart from a real one.
    const double length = clip.player().hasItem() ? clip.player().duration() : NAN;
    // A trim end of 12 on a clip of length 10 becomes 10, and without a trim end the length is
    // used. With neither known, end stays 0 and the range counts as empty.
    double end = 0;
    if (const auto trimEnd = clip.trimEnd()) {
        end = std::isfinite(length) ? std::min(*trimEnd, length) : *trimEnd;
    } else if (std::isfinite(length)) {
        end = length;
    }
    // From start 2 to end 2.03 is refused, as 2.05 is not below 2.03. The negated comparison also
    // refuses a NaN, for which a plain "end is too small" test would be false.
    if (!(start + kShortestExport < end)) {
        log("Trim export: the range is empty.");
        return;
    }
    // The display name is the operator's text: cleaned, and reserved so no file is replaced.
    const auto file = reservePartialFile(clipsFolderURL(),
                                         cleanedTrackName(clip.displayName(), "clip") + " trim " +
                                             fileTimeOfDay(localDateTime(clocks_.wall)),
                                         ".mov");
    if (!file) {
        log("Trim export failed: " + file.error());
        return;
    }
    log("Exporting trimmed clip…");
    // File, start and end are copied, so trimming the clip further during the export does not
    // alter it. The job uses this only inside the guarded post, since the library may be gone when
    // the export ends.
    trimExportQueue_.async([source = clip.fileURL(), file = *file, start, end, this,
                            alive = lifetime_.token(), &mainQueue = clocks_.mainQueue] {
        // The movie is written to the partial file and published only after a complete export. A
        // failed publish is turned into a TrimExportError, so both steps share one failure path.
        auto exported = exportTrimmedMovie(source, file.partial, start, end)
                            .and_then([&]() -> tl::expected<fs::path, TrimExportError> {
                                auto published = publishPartialFile(file);
                                if (!published)
                                    return tl::unexpected(TrimExportError{
                                        TrimExportError::Code::failed, published.error()});
                                return *published;
                            });
        // Removes what a failed export or publish left behind. The error code overload keeps a
        // failed removal from throwing on the queue, and the export's own error is still the one
        // reported.
        if (!exported) {
            std::error_code ignored;
            fs::remove(file.partial, ignored);
        }
        mainQueue.post(alive.guard([this, exported] { trimExportFinished(exported); }));
    });
}

void SourceLibrary::trimExportFinished(const tl::expected<fs::path, TrimExportError>& exported) {
    if (!exported) {
        switch (exported.error().code) {
            case TrimExportError::Code::cannotRead:
                log("Trim export failed: can't read the clip.");
                break;
            case TrimExportError::Code::pastTheEnd:
                log("Trim export failed: the range lies past the end of the clip.");
                break;
            case TrimExportError::Code::failed:
                log("Trim export failed: " + exported.error().reason);
                break;
        }
        return;
    }
    // The published file goes through the same path as any added clip, so it gets its own id,
    // record and trim watch.
    addClipSource(*exported);
    log("Trimmed clip saved to the media library: " + exported->filename().string());
}

}  // namespace qm
