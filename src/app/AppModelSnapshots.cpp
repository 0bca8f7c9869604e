#include <algorithm>
#include <system_error>

#include "app/AppModel.h"
#include "app/StillPicture.h"
#include "outputs/RecordingNames.h"
#include "outputs/UniquePath.h"
#include "render/CompositorEngine.h"
#include "scene/SourcesStore.h"
#include "scene/StaticSource.h"

// Freezing the last rendered Program or Preview: a snapshot becomes a still of the show, a
// screenshot only a PNG in the recordings folder.

namespace qm {

namespace fs = std::filesystem;

namespace {
void removeFile(const fs::path& file) {
    std::error_code error;
    fs::remove(file, error);
}
}  // namespace

void AppModel::writeStillInBackground(
    PixelBufferRef picture, fs::path file,
    std::function<void(AppModel&, tl::expected<void, std::string>)> done) {
    stillWriteQueue_.async([picture = std::move(picture), file = std::move(file),
                            done = std::move(done), alive = lifetime_.token(), this,
                            &mainQueue = env_.mainQueue] {
        auto written = writePNG(*picture, file);
        if (!written) removeFile(file);
        mainQueue.post(alive.guard([done, written, this] { done(*this, written); }));
    });
}

void AppModel::snapshot(Monitor monitor) {
    const bool program = monitor == Monitor::program;
    const auto rendered = program ? engine_->programPixelBuffer() : engine_->previewPixelBuffer();
    auto copy = rendered ? copyPicture(*rendered) : nullptr;
    if (!copy) {
        appendLog(std::string("Nothing to snapshot — the ") + (program ? "Program" : "Preview") +
                  " is empty.");
        return;
    }
    const auto file = snapshotsFolderURL() / ("snapshot-" + Uuid::generate().toString() + ".png");
    const std::string id = "image:" + file.string();
    const auto stills = std::count_if(sources_.begin(), sources_.end(), [](const auto& source) {
        return source->kind() == SourceKind::still;
    });
    const std::string name = "Snapshot " + std::to_string(stills + 1);
    registerSource(std::make_shared<StaticSource>(id, name, copy));
    appendLog("Snapshot saved as “" + name + "”.");
    writeStillInBackground(copy, file, [id, name, file](AppModel& model, auto written) {
        if (!written) {
            model.appendLog("Snapshot file failed: " + written.error());
            return;
        }
        SavedSource saved;
        saved.id = id;
        saved.kind = SavedSource::Kind::image;
        saved.name = name;
        saved.filePath = file.string();
        model.sourcesStore_->upsert(saved);
    });
}

void AppModel::screenshot() {
    const auto rendered = engine_->programPixelBuffer();
    auto copy = rendered ? copyPicture(*rendered) : nullptr;
    if (!copy) {
        appendLog("Nothing to screenshot — the Program is empty.");
        return;
    }
    // Reserved, so two screenshots within one second never replace each other.
    const auto file = reserveUniqueFile(recordingsFolderURL(),
                                        "Quillmarrow-shot-" + fileTimestamp(localNow()), ".png");
    if (!file) {
        appendLog("Screenshot failed: " + file.error());
        return;
    }
    writeStillInBackground(copy, *file,
                           [name = file->filename().string()](AppModel& model, auto written) {
                               model.appendLog(written ? "Screenshot saved: " + name
                                                       : "Screenshot failed: " + written.error());
                           });
}

}  // namespace qm
