#pragma once

#include <functional>
#include <optional>

#include "base/MainQueue.h"

namespace qm {

// Runs `work` once, `delay` seconds after the last of a burst of `trigger` calls. Main thread
// only; destroying it cancels the pending run.
class Debouncer {
  public:
    Debouncer(MainQueue& mainQueue, double delay, std::function<void()> work);
    ~Debouncer();
    Debouncer(const Debouncer&) = delete;
    Debouncer& operator=(const Debouncer&) = delete;

    void trigger();
    // Runs the pending work now, if any.
    void flush();
    bool isPending() const { return pending_.has_value(); }

  private:
    MainQueue& mainQueue_;
    const double delay_;
    std::function<void()> work_;
    std::optional<MainQueue::Token> pending_;
};

// Remembers the last value seen, so a handler acts only on a real change.
template <class T>
class ChangeFilter {
  public:
    // True when `value` differs from the last one (always for the first).
    bool changed(const T& value) {
        if (last_ && *last_ == value) return false;
        last_ = value;
        return true;
    }

  private:
    std::optional<T> last_;
};

}  // namespace qm
