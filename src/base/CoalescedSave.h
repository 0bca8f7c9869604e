#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "base/SerialQueue.h"

namespace qm {

// Saves a document often changed in bursts (a slider's every step) at most once per `kInterval`:
// a request writes at once when the last write is at least that old, otherwise one write is
// scheduled `kInterval` after the last. The document is captured on the main thread when a write
// starts, so what the owner holds in memory is always the truth; the file is written on a writer
// thread of its own. Main thread only; destroying it flushes.
//
// Built without a main queue it writes every request at once on the calling thread, for owners
// whose file tests or tools read back while the owner lives.
class CoalescedSave {
  public:
    // Runs on the writer thread and puts the captured bytes on disk.
    using Write = std::function<void()>;
    // Runs on the main thread when a write starts; an empty result writes nothing.
    using Capture = std::function<Write()>;

    static constexpr double kInterval = 0.25;

    CoalescedSave(MainQueue& mainQueue, const HostClock& clock, Capture capture);
    explicit CoalescedSave(Capture capture);
    ~CoalescedSave();
    CoalescedSave(const CoalescedSave&) = delete;
    CoalescedSave& operator=(const CoalescedSave&) = delete;

    void request();
    // Writes a pending save now and returns once everything requested so far is on disk.
    void flush();
    bool isPending() const { return scheduled_.has_value(); }

  private:
    void writeNow();

    MainQueue* mainQueue_ = nullptr;
    const HostClock* clock_ = nullptr;
    Capture capture_;
    std::optional<double> lastWrite_;
    std::optional<MainQueue::Token> scheduled_;
    std::unique_ptr<SerialQueue> writer_;
};

}  // namespace qm
