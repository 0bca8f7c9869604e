#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/PublishedSnapshot.h"
#include "audio/dsp/AudioDSP.h"
#include "audio/dsp/AudioFilterConfig.h"

namespace qm {

// A channel's ordered insert filters. The main thread prepares each new list of blocks and
// publishes it whole; the channel's producer thread takes the newest list at the top of every
// `process` and runs it, taking no lock and freeing nothing (replaced lists are retired on the
// main thread). New parameters for a block already running travel with the list and reach the
// block at that same point, so the main thread never touches a block the producer may be
// running.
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

    // Main thread. Replaces every block by a new one prepared for a stream of this format.
    void prepare(double sampleRate, int channels);
    // Main thread.
    void setConfigs(const std::vector<AudioFilterConfig>& configs);
    // Producer thread.
    void process(PcmBuffer& buffer);

    // Main thread: the entries last published, for inspection.
    std::vector<Entry> entries() const;

  private:
    struct Running {
        Entry entry;
        FilterParams params;  // resolved; the block takes them when the list goes live
    };
    struct List {
        std::vector<Running> entries;
        std::uint64_t generation = 0;
    };
    void publish(std::vector<Running> entries);
    static std::shared_ptr<AudioDSP> makePrepared(AudioFilterKind kind, double sampleRate,
                                                  int channels, const FilterParams& params);

    PublishedSnapshot<List> list_;
    double sampleRate_ = 48000;            // main thread
    int channels_ = 2;                     // main thread
    std::uint64_t appliedGeneration_ = 0;  // producer thread
};

}  // namespace qm
