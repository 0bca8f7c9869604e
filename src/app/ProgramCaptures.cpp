/*
 * Turns rendered frames and the rolling replay into files and sources of the show. For pictures, a
 * request takes a frame from the compositor, copyRenderedFrame supplies a plain copy, and the PNG
 * work runs on the still queue. Results return through the main queue under a lifetime token, so
 * the studio's callbacks and the sources store are used there only while the object exists. A
 * replay skips that path: the buffer itself writes to a reserved file. Failures end in a log line,
 * except in programFramePNG, which hands its caller an empty result.
 */
#include "app/ProgramCaptures.h"

#include <algorithm>
#include <system_error>

#include "app/LocalTime.h"
#include "app/MediaFolders.h"
#include "app/StillPicture.h"
#include "base/MainQueue.h"
#include "base/Uuid.h"
#include "outputs/RecordingNames.h"
#include "outputs/ReplayBuffer.h"
#include "outputs/UniquePath.h"
#include "render/CompositorEngine.h"
#include "scene/SourcesStore.h"
#include "scene/StaticSource.h"

// Freezing the last rendered Program or Preview: a snapshot becomes a still of the show, a
// screenshot only a PNG in the recordings folder. Saving the rolling replay to the "Replays"
// folder as a clip of the show.

namespace qm {

namespace fs = std::filesystem;

namespace {
// The error_code overload does not throw for a file that is missing or cannot be removed, so
// cleaning up never hides the write error being reported.
void removeFile(const fs::path& file) {
    std::error_code error;
    fs::remove(file, error);
}
}  // namespace

ProgramCaptures::ProgramCaptures(Engines engines, Studio studio, Ports ports)
    : engines_(engines),
      studio_(std::move(studio)),
      ports_(ports),
      stillWriteQueue_("Quillmarrow.StillWrite", ports.idleQueues) {}

void ProgramCaptures::writeStillInBackground(
    PixelBufferRef picture, fs::path file,
    std::function<void(ProgramCaptures&, tl::expected<void, std::string>)> done) {
    // The job touches `this` only inside the guarded closure. The main queue is captured as its
    // own reference, so no member is read from the still queue.
    stillWriteQueue_.async([picture = std::move(picture), file = std::move(file),
                            done = std::move(done), alive = lifetime_.token(), this,
                            &mainQueue = ports_.mainQueue] {
        auto written = writePNG(*picture, file);
        // Clears a partly written PNG as well as the file name that screenshot reserved.
        if (!written) removeFile(file);
        mainQueue.post(alive.guard([done, written, this] { done(*this, written); }));
    });
}

void ProgramCaptures::copyRenderedFrame(
    PixelBufferRef rendered, std::function<void(ProgramCaptures&, PixelBufferRef copy)> use) {
    // Here `use` runs before this function returns, on the other path some time later, so callers
    // must not depend on either order.
    if (rendered->isReady()) {
        use(*this, copyPicture(*rendered));
        return;
    }
    stillWriteQueue_.async([rendered = std::move(rendered), use = std::move(use),
                            alive = lifetime_.token(), this, &mainQueue = ports_.mainQueue] {
        PixelBufferRef copy = copyPicture(*rendered);
        mainQueue.post(alive.guard([use, copy, this] { use(*this, copy); }));
    });
}

void ProgramCaptures::snapshot(Monitor monitor) {
    const bool program = monitor == Monitor::program;
    const std::string empty = std::string("Nothing to snapshot — the ") +
                              (program ? "Program" : "Preview") + " is empty.";
    // Holds only the text and works on the captures passed in, so it can be copied through the
    // queues and serve both monitors.
    auto keep = [empty](ProgramCaptures& captures, PixelBufferRef copy) {
        if (copy) {
            captures.addSnapshot(std::move(copy));
        } else {
            captures.studio_.log(empty);
        }
    };
    if (program) {
        const auto rendered = engines_.compositor.programPixelBuffer();
        if (!rendered) {
            studio_.log(empty);
            return;
        }
        copyRenderedFrame(rendered, keep);
        return;
    }
    // Preview is drawn at its monitors' size; a snapshot asks for one frame at canvas size.
    if (!engines_.compositor.hasLayers(EngineCanvas::preview)) {
        studio_.log(empty);
        return;
    }
    engines_.compositor.requestFullSizeFrame(
        EngineCanvas::preview,
        [keep, alive = lifetime_.token(), this, &mainQueue = ports_.mainQueue](
            const PixelBufferRef& frame, double) {
            // Moves to the main queue before any member is used. A null frame ends in the same log
            // line as an empty canvas.
            mainQueue.post(alive.guard([keep, frame, this] {
                if (frame) {
                    copyRenderedFrame(frame, keep);
                } else {
                    keep(*this, nullptr);
                }
            }));
        });
}

void ProgramCaptures::addSnapshot(PixelBufferRef copy) {
    const auto file = snapshotsFolderURL() / ("snapshot-" + Uuid::generate().toString() + ".png");
    // The id is built from the path, so the live source and its stored record share it.
    const std::string id = "image:" + file.string();
    const auto& sources = studio_.sources;
    // Counts the stills present now: with two in the show the next is "Snapshot 3". That is a
    // label only; the generated file name is what tells snapshots apart.
    const auto stills = std::count_if(sources.begin(), sources.end(), [](const auto& source) {
        return source->kind() == SourceKind::still;
    });
    const std::string name = "Snapshot " + std::to_string(stills + 1);
    // The still joins the show from memory at once, without waiting for its file.
    studio_.registerSource(std::make_shared<StaticSource>(id, name, copy));
    studio_.log("Snapshot saved as “" + name + "”.");
    writeStillInBackground(copy, file, [id, name, file](ProgramCaptures& captures, auto written) {
        // The record is stored only after the PNG is written, so a failed write adds no entry
        // pointing at a missing file; the still itself stays registered.
        if (!written) {
            captures.studio_.log("Snapshot file failed: " + written.error());
            return;
        }
        captures.engines_.sourcesStore.upsert(
            fileSourceRecord(id, SavedSource::Kind::image, name, file));
    });
}

void ProgramCaptures::screenshot() {
    const auto rendered = engines_.compositor.programPixelBuffer();
    const std::string empty = "Nothing to screenshot — the Program is empty.";
    if (!rendered) {
        studio_.log(empty);
        return;
    }
    // The file name is reserved only once a copy exists, so a failed copy leaves no file behind.
    // The timestamp is therefore taken when the copy arrives, not when the screenshot was asked
    // for.
    copyRenderedFrame(rendered, [empty](ProgramCaptures& captures, PixelBufferRef copy) {
        if (!copy) {
            captures.studio_.log(empty);
            return;
        }
        // Reserved, so two screenshots within one second never replace each other.
        const auto file = reserveUniqueFile(
            captures.studio_.recordingsFolder(),
            "Quillmarrow-shot-" + fileTimestamp(localDateTime(captures.ports_.wallClock)), ".png");
        if (!file) {
            captures.studio_.log("Screenshot failed: " + file.error());
            return;
        }
        captures.writeStillInBackground(
            copy, *file, [name = file->filename().string()](ProgramCaptures& done, auto written) {
                done.studio_.log(written ? "Screenshot saved: " + name
                                         : "Screenshot failed: " + written.error());
            });
    });
}

// Without a frame `done` runs before this returns; otherwise it runs from the main queue after
// encoding, or not at all if the captures go first.
void ProgramCaptures::programFramePNG(std::function<void(std::optional<QByteArray>)> done) {
    const auto rendered = engines_.compositor.programPixelBuffer();
    if (!rendered) {
        done(std::nullopt);
        return;
    }
    copyRenderedFrame(rendered, [done](ProgramCaptures& captures, PixelBufferRef copy) {
        if (!copy) {
            done(std::nullopt);
            return;
        }
        // Encoding is a second job on the still queue, because the copy is handed over on the main
        // thread. It needs no `this`, only the token that guards `done`.
        captures.stillWriteQueue_.async([copy = std::move(copy), done,
                                         alive = captures.lifetime_.token(),
                                         &mainQueue = captures.ports_.mainQueue] {
            auto png = encodePNG(*copy);
            mainQueue.post(alive.guard([done, png = std::move(png)] { done(png); }));
        });
    });
}

void ProgramCaptures::saveReplay() {
    if (!studio_.replayEnabled()) {
        studio_.log("Replay buffer is off — enable it in Settings → General.");
        return;
    }
    // Reserved, so two saves within one second never share a name.
    const auto file = reservePartialFile(appSupportSubfolder("Replays"),
                                         replayFileStem(localDateTime(ports_.wallClock)), ".mov");
    if (!file) {
        studio_.log("Replay save failed: " + file.error());
        return;
    }
    studio_.log("Saving replay…");
    // Guarded because the save may finish after the captures are gone; an empty path means it
    // failed.
    engines_.replay.save(*file, lifetime_.guard([this](std::optional<fs::path> saved) {
        replaySaveFinished(saved);
    }));
}

void ProgramCaptures::replaySaveFinished(const std::optional<fs::path>& file) {
    if (!file) {
        studio_.log("Replay save failed (buffer may still be filling).");
        return;
    }
    // The clip is added only now, from the path the buffer reports, so a failed save adds no
    // source.
    studio_.addClipSource(*file);
    studio_.log("Replay saved: " + file->filename().string());
}

}  // namespace qm
