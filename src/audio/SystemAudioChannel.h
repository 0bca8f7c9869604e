#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "audio/AudioTrackProcessor.h"
#include "audio/PlayingStreamMix.h"
#include "audio/SystemAudioFilter.h"
#include "platform/audio/AudioCaptureStream.h"

namespace qm {

// A channel that hears what applications play: one monitor stream per playing stream that the
// filter includes, summed by time into 1024-frame blocks. It never records an output device's
// monitor, which would feed the program back into the mix.
//
// Threads: `refreshStreams`, `start`, `stop` on the main thread; each monitor stream delivers on
// its own thread into a ring of its own, and whichever delivery thread holds the mix's turn sums
// the rings and processes the blocks as the channel's one producer (PlayingStreamMix).
class SystemAudioChannel final : public AudioTrackProcessor {
  public:
    using StreamFactory = std::function<std::unique_ptr<AudioCaptureStream>()>;

    SystemAudioChannel(std::string id, std::string name, SystemAudioFilter filter,
                       StreamFactory makeStream, const HostClock& clock);
    ~SystemAudioChannel() override;

    void setFilter(SystemAudioFilter filter) { filter_ = std::move(filter); }
    const SystemAudioFilter& filter() const { return filter_; }
    void start() override;
    void stop() override;
    // Opens monitor streams for the included streams not yet heard (or whose monitor stream
    // failed) and closes those that ended.
    void refreshStreams(const std::vector<PlayingStream>& playing);
    std::size_t monitoredStreamCount() const { return streams_.size(); }

  private:
    struct Monitored {
        std::unique_ptr<AudioCaptureStream> capture;
        std::shared_ptr<PlayingStreamMix::Stream> ring;
    };
    // Stops the monitor streams not in `kept`, then hears `kept`.
    void replaceStreams(std::map<std::uint32_t, Monitored> kept);

    SystemAudioFilter filter_;
    StreamFactory makeStream_;
    bool running_ = false;
    std::vector<PlayingStream> lastPlaying_;
    std::map<std::uint32_t, Monitored> streams_;  // main thread
    PlayingStreamMix mix_;
};

}  // namespace qm
