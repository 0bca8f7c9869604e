/*
 * Drives a set of movie tracks, one per source, from a shared tick. start builds the tracks,
 * appendFrames asks the provider for each source's frame and hands it to the track, and stop asks
 * the tracks to finish without waiting for them. Stopped tracks move from tracks_ to finishing_,
 * which keeps them alive while their files close, until a later start collects the finished ones
 * or the destructor lets go of the rest.
 */
#include "outputs/MultiTrackVideoRecorder.h"

#include <algorithm>
#include <atomic>

#include "outputs/FinishedWriters.h"
#include "outputs/TrackFileNames.h"

namespace qm {

namespace {

// Counts finished tracks and reports the complete files when the last one is done.
struct StopTally {
    explicit StopTally(std::size_t count, MultiTrackVideoRecorder::StopCompletion completion)
        : remaining(count), completion(std::move(completion)) {}
    void trackDone(const std::filesystem::path& url, bool written) {
        {
            std::lock_guard guard(lock);
            if (written) saved.push_back(url);
        }
        // fetch_sub returns the value before the subtraction: with three tracks the calls see 3, 2
        // and 1, so just the last one reports. A track adds its path before it counts down, so the
        // list is complete by then and can be moved without the lock.
        if (remaining.fetch_sub(1) == 1 && completion) completion(std::move(saved));
    }
    std::atomic<std::size_t> remaining;
    MultiTrackVideoRecorder::StopCompletion completion;
    std::mutex lock;
    std::vector<std::filesystem::path> saved;
};

}  // namespace

MultiTrackVideoRecorder::MultiTrackVideoRecorder(int maxPendingFrames)
    : maxPendingFrames_(maxPendingFrames) {}

MultiTrackVideoRecorder::~MultiTrackVideoRecorder() {
    stop(nullptr);
    std::vector<std::shared_ptr<ISOVideoTrack>> finishing;
    {
        std::lock_guard guard(lock_);
        finishing = std::move(finishing_);
    }
    // The last references: each track's writer closes its file as it goes.
}

void MultiTrackVideoRecorder::start(const std::filesystem::path& folder, const SourceList& sources,
                                    std::int32_t frameRate, RecordingQuality quality,
                                    FrameProvider frameProvider) {
    stop(nullptr);
    std::map<std::string, std::shared_ptr<ISOVideoTrack>> tracks;
    for (auto& [id, path] : TrackFileNames(folder, "video-", ".mov", "source").assign(sources)) {
        tracks[id] =
            std::make_shared<ISOVideoTrack>(std::move(path), frameRate, quality, maxPendingFrames_);
    }
    // Declared before the guard, so the collected tracks are destroyed after the lock is released.
    std::vector<std::shared_ptr<ISOVideoTrack>> finished;
    std::lock_guard guard(lock_);
    finished = takeFinished(finishing_);
    tracks_ = std::move(tracks);
    frameProvider_ = std::move(frameProvider);
    isRecording_ = true;
}

void MultiTrackVideoRecorder::appendFrames(double hostTime) {
    std::map<std::string, std::shared_ptr<ISOVideoTrack>> tracks;
    FrameProvider provider;
    {
        std::lock_guard guard(lock_);
        if (!isRecording_ || !frameProvider_) return;
        // Working on copies lets the provider and the tracks run without lock_, and the shared
        // pointers keep a track alive if stop runs during the tick.
        tracks = tracks_;
        provider = frameProvider_;
    }
    for (const auto& [sourceId, track] : tracks) {
        if (PixelBufferRef frame = provider(sourceId)) track->append(*frame, hostTime);
    }
}

void MultiTrackVideoRecorder::stop(StopCompletion completion) {
    std::map<std::string, std::shared_ptr<ISOVideoTrack>> tracks;
    {
        std::lock_guard guard(lock_);
        if (isRecording_) {
            isRecording_ = false;
            tracks = std::move(tracks_);
            tracks_.clear();
            frameProvider_ = nullptr;
            for (const auto& [id, track] : tracks) finishing_.push_back(track);
        }
    }
    // Also the case for a recording that was started with no sources.
    if (tracks.empty()) {
        if (completion) completion({});
        return;
    }
    // The full count is set before the first finish call, so a track that finishes early cannot
    // trigger the completion.
    auto tally = std::make_shared<StopTally>(tracks.size(), std::move(completion));
    for (const auto& [id, track] : tracks) {
        track->finish(
            [tally, url = track->url()](bool written) { tally->trackDone(url, written); });
    }
}

bool MultiTrackVideoRecorder::isRecording() const {
    std::lock_guard guard(lock_);
    return isRecording_;
}

std::map<std::string, std::filesystem::path> MultiTrackVideoRecorder::filePaths() const {
    std::lock_guard guard(lock_);
    std::map<std::string, std::filesystem::path> paths;
    // Empty after stop, because the tracks have left tracks_; callers that need the paths must
    // read them before.
    for (const auto& [id, track] : tracks_) paths[id] = track->url();
    return paths;
}

}  // namespace qm
