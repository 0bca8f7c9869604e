#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/PcmBuffer.h"
#include "base/SerialQueue.h"
#include "outputs/WavFileWriter.h"

namespace qm {

// Records each selected mixer channel into its own 24-bit WAV file "audio-" + cleaned name +
// ".wav" in the recording's folder, aligned to the moment recording started. Blocks arrive on
// the channels' record-tap threads and are written on the "Quillmarrow.ISOAudio" queue; `lock_`
// guards the maps and flags and is never held while a file is written.
class MultiTrackAudioRecorder {
  public:
    using ChannelList = std::vector<std::pair<std::string, std::string>>;  // (identifier, name)

    explicit MultiTrackAudioRecorder(std::uint64_t rf64Threshold = WavFileWriter::plainWavLimit);
    ~MultiTrackAudioRecorder();
    MultiTrackAudioRecorder(const MultiTrackAudioRecorder&) = delete;
    MultiTrackAudioRecorder& operator=(const MultiTrackAudioRecorder&) = delete;

    // A later pair with the same identifier wins; an empty list still starts recording.
    void start(const std::filesystem::path& folder, const ChannelList& channels, double startTime);
    void appendAudio(const std::string& channelId, const PcmBuffer& block, double hostTime);
    // Ends the recording: blocks already taken are written, then every file is closed before it
    // returns.
    void stop();

    bool isRecording() const;
    // The file each channel of the running (or last) recording writes to.
    std::map<std::string, std::filesystem::path> filePaths() const;

  private:
    void write(std::uint64_t recording, const std::string& channelId, const PcmBuffer& block,
               double hostTime);
    std::shared_ptr<WavFileWriter> openFile(const std::string& channelId, const PcmBuffer& block,
                                            double hostTime);

    const std::uint64_t rf64Threshold_;
    mutable std::mutex lock_;
    std::map<std::string, std::shared_ptr<WavFileWriter>> files_;  // guarded by lock_
    std::map<std::string, std::filesystem::path> paths_;           // guarded by lock_
    std::optional<std::filesystem::path> folder_;                  // guarded by lock_
    double startTime_ = 0;                                         // guarded by lock_
    bool isRecording_ = false;                                     // guarded by lock_
    std::uint64_t recording_ = 0;                // counts starts; guarded by lock_
    std::uint64_t closedRecording_ = 0;          // the last recording whose files closed; by lock_
    SerialQueue queue_{"Quillmarrow.ISOAudio"};  // last: destroyed first
};

}  // namespace qm
