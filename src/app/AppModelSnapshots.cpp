/*
 * Copies a rendered frame, writes it as PNG on a background queue and brings the outcome back to
 * the main queue. Both entry points use copyRenderedFrame for the picture and
 * writeStillInBackground for the file, and both helpers share one queue. A snapshot joins the
 * library before its file is written and reaches the sources store only after the write succeeds.
 * A screenshot reserves its file name first and leaves only the file.
 */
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
// The error_code overload keeps a failed removal from throwing on the write queue; the error
// itself is dropped.
void removeFile(const fs::path& file) {
    std::error_code error;
    fs::remove(file, error);
}
}  // namespace

void AppModel::writeStillInBackground(
    PixelBufferRef picture, fs::path file,
    std::function<void(AppModel&, tl::expected<void, std::string>)> done) {
    // The worker uses only what it captured and leaves this to the guarded callback, which runs on
    // the main queue. That is why mainQueue is captured by reference instead of being reached
    // through this.
    stillWriteQueue_.async([picture = std::move(picture), file = std::move(file),
                            done = std::move(done), alive = lifetime_.token(), this,
                            &mainQueue = env_.mainQueue] {
        auto written = writePNG(*picture, file);
        // Runs before the failure is reported. It removes whatever lies at that path, so callers
        // must pass a path that belongs to this picture alone.
        if (!written) removeFile(file);
        mainQueue.post(alive.guard([done, written, this] { done(*this, written); }));
    });
}

void AppModel::copyRenderedFrame(PixelBufferRef rendered,
                                 std::function<void(AppModel&, PixelBufferRef copy)> use) {
    // A ready frame is copied here and use runs before the method returns; any other frame is
    // copied on the write queue and use runs later. Callers must work with either order, and with
    // a null copy.
    if (rendered->isReady()) {
        use(*this, copyPicture(*rendered));
        return;
    }
    stillWriteQueue_.async([rendered = std::move(rendered), use = std::move(use),
                            alive = lifetime_.token(), this, &mainQueue = env_.mainQueue] {
        PixelBufferRef copy = copyPicture(*rendered);
        mainQueue.post(alive.guard([use, copy, this] { use(*this, copy); }));
    });
}

void AppModel::snapshot(Monitor monitor) {
    const bool program = monitor == Monitor::program;
    const std::string empty = std::string("Nothing to snapshot — the ") +
                              (program ? "Program" : "Preview") + " is empty.";
    // Shared by both monitors; a null copy ends in the same message as an empty canvas.
    auto keep = [empty](AppModel& model, PixelBufferRef copy) {
        if (copy) {
            model.addSnapshot(std::move(copy));
        } else {
            model.appendLog(empty);
        }
    };
    if (program) {
        const auto rendered = engine_->programPixelBuffer();
        // Must be tested here, because copyRenderedFrame dereferences the frame without a check.
        if (!rendered) {
            appendLog(empty);
            return;
        }
        copyRenderedFrame(rendered, keep);
        return;
    }
    // Preview is drawn at its monitors' size; a snapshot asks for one frame at canvas size.
    if (!engine_->hasLayers(EngineCanvas::preview)) {
        appendLog(empty);
        return;
    }
    engine_->requestFullSizeFrame(
        EngineCanvas::preview, [keep, alive = lifetime_.token(), this, &mainQueue = env_.mainQueue](
                                   const PixelBufferRef& frame, double) {
            // The library and the log are touched only after the hop to the main queue.
            mainQueue.post(alive.guard([keep, frame, this] {
                if (frame) {
                    copyRenderedFrame(frame, keep);
                } else {
                    // Passing null straight to keep reports the empty canvas and avoids the
                    // dereference in copyRenderedFrame.
                    keep(*this, nullptr);
                }
            }));
        });
}

void AppModel::addSnapshot(PixelBufferRef copy) {
    // The path doubles as the source id, so the fresh UUID keeps both apart from those of earlier
    // snapshots.
    const auto file = snapshotsFolderURL() / ("snapshot-" + Uuid::generate().toString() + ".png");
    const std::string id = "image:" + file.string();
    const auto& sources = library_->sources();
    const auto stills = std::count_if(sources.begin(), sources.end(), [](const auto& source) {
        return source->kind() == SourceKind::still;
    });
    // Only a label: with two stills in the library the next one is "Snapshot 3", and a number can
    // return after a removal. The id tells them apart.
    const std::string name = "Snapshot " + std::to_string(stills + 1);
    // Registered before the write, so the still can be used at once. If the write fails it stays
    // in the library but is not saved.
    library_->registerSource(std::make_shared<StaticSource>(id, name, copy));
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
    const std::string empty = "Nothing to screenshot — the Program is empty.";
    if (!rendered) {
        appendLog(empty);
        return;
    }
    copyRenderedFrame(rendered, [empty](AppModel& model, PixelBufferRef copy) {
        if (!copy) {
            model.appendLog(empty);
            return;
        }
        // Reserved, so two screenshots within one second never replace each other.
        const auto file =
            reserveUniqueFile(model.recording().recordingsFolderURL(),
                              "Quillmarrow-shot-" + fileTimestamp(model.localNow()), ".png");
        if (!file) {
            model.appendLog("Screenshot failed: " + file.error());
            return;
        }
        model.writeStillInBackground(
            copy, *file, [name = file->filename().string()](AppModel& done, auto written) {
                done.appendLog(written ? "Screenshot saved: " + name
                                       : "Screenshot failed: " + written.error());
            });
    });
}

}  // namespace qm
