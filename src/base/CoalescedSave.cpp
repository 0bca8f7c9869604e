/*
 * Spaces out writes: a request writes at once, joins the write already scheduled, or schedules
 * one. `writeNow` captures on the calling thread and passes the work to the writer queue.
 */
#include "base/CoalescedSave.h"

namespace qm {

CoalescedSave::CoalescedSave(MainQueue& mainQueue, const HostClock& clock, Capture capture)
    : mainQueue_(&mainQueue),
      clock_(&clock),
      capture_(std::move(capture)),
      writer_(std::make_unique<SerialQueue>("Quillmarrow.Save")) {}

CoalescedSave::CoalescedSave(Capture capture) : capture_(std::move(capture)) {}

CoalescedSave::~CoalescedSave() { flush(); }

void CoalescedSave::request() {
    if (!writer_) {
        if (auto write = capture_()) write();
        return;
    }
    if (scheduled_) return;
    const double now = clock_->now();
    if (!lastWrite_ || now - *lastWrite_ >= kInterval) {
        writeNow();
        return;
    }
    // With a last write at 10.0, a request at 10.1 waits 0.15 and runs at 10.25.
    scheduled_ = mainQueue_->postAfter(*lastWrite_ + kInterval - now, [this] {
        scheduled_.reset();
        writeNow();
    });
}

void CoalescedSave::flush() {
    if (!writer_) return;
    // The scheduled callback holds `this`, so the destructor relies on this cancel.
    if (scheduled_) {
        mainQueue_->cancel(*scheduled_);
        scheduled_.reset();
        writeNow();
    }
    writer_->sync([] {});
}

void CoalescedSave::writeNow() {
    // Set even when the capture comes back empty, which therefore also starts a new interval.
    lastWrite_ = clock_->now();
    if (auto write = capture_()) writer_->async(std::move(write));
}

}  // namespace qm
