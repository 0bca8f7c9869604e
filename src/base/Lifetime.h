#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace qm {

// Lets deferred work (queued posts, timers, completions) outlive its owner harmlessly: an object
// holds a `Lifetime` member, and a callable made by `guard` does nothing once that member is gone
// or `end` was called. The check says only whether the owner had ended when the call began; it
// does not keep the owner alive while the call runs, so guarded work that touches the owner must
// run on the thread that destroys it.
class Lifetime {
  public:
    // The owner seen weakly, for work that checks part-way through a longer body. A token, unlike
    // the `Lifetime` itself, may be copied and checked on any thread.
    class Token {
      public:
        Token() = default;
        bool expired() const { return owner_.expired(); }

        // A callable that runs `work(args...)` while the owner lives and does nothing afterwards.
        template <class Work>
        auto guard(Work&& work) const {
            return [owner = *this, work = std::forward<Work>(work)](auto&&... args) mutable {
                if (!owner.expired()) std::invoke(work, std::forward<decltype(args)>(args)...);
            };
        }

      private:
        friend class Lifetime;
        explicit Token(std::weak_ptr<const int> owner) : owner_(std::move(owner)) {}
        std::weak_ptr<const int> owner_;
    };

    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    Token token() const { return Token(owner_); }

    template <class Work>
    auto guard(Work&& work) const {
        return token().guard(std::forward<Work>(work));
    }

    // Ends the lifetime before the owner's other members go, for owners whose destructor still
    // does work that pending callbacks must not see.
    void end() { owner_.reset(); }

  private:
    std::shared_ptr<const int> owner_ = std::make_shared<const int>(0);
};

}  // namespace qm
