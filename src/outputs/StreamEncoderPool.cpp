/*
 * Lets streams with equal video settings share one encoder. The pool holds weak references while
 * each subscription holds a strong one, so the pool never keeps an encoder alive. The lock spans
 * search, opening and insertion, so simultaneous requests cannot open duplicates.
 */
#include "outputs/StreamEncoderPool.h"

#include <algorithm>

namespace qm {

tl::expected<std::unique_ptr<SharedVideoEncoder::Subscription>, std::string>
StreamEncoderPool::subscribe(const StreamVideoSettings& settings) {
    std::lock_guard guard(lock_);
    std::erase_if(encoders_, [](const auto& entry) { return entry.second.expired(); });
    for (const auto& [key, weak] : encoders_) {
        if (key != settings) continue;
        // An encoder can still expire after the purge above; a new one is then opened.
        if (auto encoder = weak.lock()) return encoder->subscribe();
    }
    auto opened = SharedVideoEncoder::open(settings);
    if (!opened) return tl::unexpected(opened.error());
    encoders_.emplace_back(settings, *opened);
    return (*opened)->subscribe();
}

int StreamEncoderPool::encoderCount() const {
    std::lock_guard guard(lock_);
    return static_cast<int>(
        std::count_if(encoders_.begin(), encoders_.end(),
                      [](const auto& entry) { return !entry.second.expired(); }));
}

}  // namespace qm
