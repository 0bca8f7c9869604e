#pragma once

#include <atomic>
#include <memory>
#include <vector>

namespace qm {

// An immutable value that one thread replaces whole and audio threads read. A reader takes its
// reference without a lock that the publisher could hold and without allocating; a replaced value
// stays here until no reader holds it any more and is then freed by the publisher, so a reader
// never frees one.
//
// Threads: `publish`, `current` and `releaseRetired` on the publishing thread (one at a time);
// `load` on any thread.
template <class T>
class PublishedSnapshot {
  public:
    explicit PublishedSnapshot(std::shared_ptr<const T> initial)
        : current_(initial), published_(std::move(initial)) {}
    PublishedSnapshot() : PublishedSnapshot(std::make_shared<const T>()) {}
    PublishedSnapshot(const PublishedSnapshot&) = delete;
    PublishedSnapshot& operator=(const PublishedSnapshot&) = delete;

    std::shared_ptr<const T> load() const { return published_.load(std::memory_order_acquire); }

    // The last value published, as the publisher sees it.
    const std::shared_ptr<const T>& current() const { return current_; }

    void publish(std::shared_ptr<const T> next) {
        published_.store(next, std::memory_order_release);
        retired_.push_back(std::move(current_));
        current_ = std::move(next);
        releaseRetired();
    }

    // Frees the replaced values that no reader holds now; a reader cannot take one again.
    void releaseRetired() {
        std::erase_if(retired_,
                      [](const std::shared_ptr<const T>& value) { return value.use_count() <= 1; });
    }
    std::size_t retiredCount() const { return retired_.size(); }

  private:
    std::shared_ptr<const T> current_;
    std::vector<std::shared_ptr<const T>> retired_;
    std::atomic<std::shared_ptr<const T>> published_;
};

}  // namespace qm
