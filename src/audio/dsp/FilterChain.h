#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "audio/dsp/AudioDSP.h"
#include "audio/dsp/AudioFilterConfig.h"

namespace qm {

// A channel's ordered insert filters. Settings changes come from the main thread, processing
// runs on the channel's producer thread; `lock_` guards the entries and every block.
//
// A block that stays in the list keeps its running state (filter memories, envelopes, learned
// noise) and only takes its new parameters, so tuning a filter on air never clicks or restarts
// the noise reduction; only new blocks, and every block on a format change, are prepared.
class FilterChain {
  public:
    struct Entry {
        Uuid id;
        AudioFilterKind kind;
        bool enabled;
        std::shared_ptr<AudioDSP> dsp;
    };

    // Re-prepares every block for a stream of this format.
    void prepare(double sampleRate, int channels);
    void setConfigs(const std::vector<AudioFilterConfig>& configs);
    void process(PcmBuffer& buffer);

    // The current entries, for inspection.
    std::vector<Entry> entries() const;

  private:
    mutable std::mutex lock_;
    std::vector<Entry> entries_;  // guarded by lock_
    double sampleRate_ = 48000;   // guarded by lock_
    int channels_ = 2;            // guarded by lock_
};

}  // namespace qm
