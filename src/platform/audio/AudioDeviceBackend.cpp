#include "platform/audio/AudioDeviceBackend.h"

namespace qm {

int AudioDeviceBackend::addChangeHandler(ChangeHandler handler) {
    std::lock_guard guard(handlersLock_);
    const int token = nextToken_++;
    handlers_.emplace(token, std::move(handler));
    return token;
}

void AudioDeviceBackend::removeChangeHandler(int token) {
    std::lock_guard guard(handlersLock_);
    handlers_.erase(token);
}

// Handlers are called outside the lock, so one may add or remove handlers.
void AudioDeviceBackend::notifyChange(Change change) {
    std::vector<ChangeHandler> handlers;
    {
        std::lock_guard guard(handlersLock_);
        for (const auto& [token, handler] : handlers_) handlers.push_back(handler);
    }
    for (const auto& handler : handlers) handler(change);
}

}  // namespace qm
