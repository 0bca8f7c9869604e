/*
 * Turns per-channel PCM blocks into one WAV file per channel. A block passes from appendAudio,
 * which filters and copies it, through the serial queue to write, which opens the channel's file
 * on its first block and appends to it from then on. start and stop bracket a recording and number
 * it, so that a block still queued when its recording was closed does not land in the next one's
 * files.
 */
#include "outputs/MultiTrackAudioRecorder.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "outputs/TrackFileNames.h"

namespace qm {

MultiTrackAudioRecorder::MultiTrackAudioRecorder(std::uint64_t rf64Threshold)
    : rf64Threshold_(rf64Threshold) {}

MultiTrackAudioRecorder::~MultiTrackAudioRecorder() { stop(); }

void MultiTrackAudioRecorder::start(const std::filesystem::path& folder,
                                    const ChannelList& channels, double startTime) {
    stop();  // a running recording is finished first
    std::map<std::string, std::filesystem::path> paths;
    for (auto& [id, path] : TrackFileNames(folder, "audio-", ".wav", "track").assign(channels)) {
        paths[id] = std::move(path);
    }

    {
        std::lock_guard guard(lock_);
        paths_ = std::move(paths);
        folder_ = folder;
        startTime_ = startTime;
        isRecording_ = true;
        ++recording_;
    }
}

void MultiTrackAudioRecorder::appendAudio(const std::string& channelId, const PcmBuffer& block,
                                          double hostTime) {
    std::uint64_t recording;
    {
        std::lock_guard guard(lock_);
        if (!isRecording_ || !folder_ || !paths_.contains(channelId)) return;
        // The block carries the number of the recording it was taken in, because another one may
        // be running by the time the queue reaches it.
        recording = recording_;
    }
    auto copy = std::make_shared<PcmBuffer>(block);  // the tap reuses its block
    queue_.async([this, recording, channelId, copy = std::move(copy), hostTime] {
        write(recording, channelId, *copy, hostTime);
    });
}

void MultiTrackAudioRecorder::write(std::uint64_t recording, const std::string& channelId,
                                    const PcmBuffer& block, double hostTime) {
    std::shared_ptr<WavFileWriter> file;
    {
        std::lock_guard guard(lock_);
        if (recording <= closedRecording_) return;  // queued after its recording stopped
        if (auto found = files_.find(channelId); found != files_.end()) file = found->second;
    }
    // Files open lazily: a channel that never delivers a block gets no writer, though filePaths
    // still lists it.
    if (!file) file = openFile(channelId, block, hostTime);
    if (file) file->write(block);
}

std::shared_ptr<WavFileWriter> MultiTrackAudioRecorder::openFile(const std::string& channelId,
                                                                 const PcmBuffer& block,
                                                                 double hostTime) {
    std::filesystem::path path;
    double startTime = 0;
    {
        std::lock_guard guard(lock_);
        auto found = paths_.find(channelId);
        if (found == paths_.end()) return nullptr;
        path = found->second;
        startTime = startTime_;
    }
    // The channel's first block fixes the sample rate and channel count of its file.
    const AudioFormat& format = block.format();
    auto created = WavFileWriter::create(path, static_cast<int>(format.sampleRate),
                                         format.channelCount, rf64Threshold_);
    if (!created) {
        // The next block of the channel tries again.
        qCWarning(lcOutputs) << "Cannot create" << path.c_str()
                             << created.error().message().c_str();
        return nullptr;
    }
    std::shared_ptr<WavFileWriter> file = std::move(*created);
    // Silence from the start of the recording up to the channel's first block.
    const double offset = std::max(hostTime - startTime, 0.0);
    // A first block at 12.5 s in a recording started at 10 s gives 2.5 * 48000 = 120000 samples of
    // silence per channel at 48 kHz. A block from before the start gives 0 and is written whole.
    // Later gaps are not filled, as write adds blocks back to back.
    file->writeSilence(static_cast<std::uint64_t>(offset * format.sampleRate));
    std::lock_guard guard(lock_);
    files_[channelId] = file;
    return file;
}

void MultiTrackAudioRecorder::stop() {
    {
        std::lock_guard guard(lock_);
        // Makes stop a no-op on an idle recorder, which start and the destructor rely on.
        if (!isRecording_ && files_.empty()) return;
        isRecording_ = false;
    }
    // Blocks taken before the stop are still written: the queue drains before the files close.
    queue_.sync([] {});
    std::map<std::string, std::shared_ptr<WavFileWriter>> files;
    {
        std::lock_guard guard(lock_);
        closedRecording_ = recording_;
        // Taken out under the lock so that closing the files runs without it.
        files = std::move(files_);
        files_.clear();
    }
    for (auto& [id, file] : files) {
        if (!file->close()) qCWarning(lcOutputs) << "Cannot finish the audio file of" << id.c_str();
    }
}

bool MultiTrackAudioRecorder::isRecording() const {
    std::lock_guard guard(lock_);
    return isRecording_;
}

// Still lists the last recording's files after stop, since only start replaces paths_.
std::map<std::string, std::filesystem::path> MultiTrackAudioRecorder::filePaths() const {
    std::lock_guard guard(lock_);
    return paths_;
}

}  // namespace qm
