#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace qm {

// The state of one destination as the operator sees it.
struct StreamState {
    enum class Kind { idle, connecting, live, reconnecting, error };

    Kind kind = Kind::idle;
    std::chrono::system_clock::time_point since{};  // live: the latest successful publish
    int attempt = 0;                                // reconnecting: 1 to 8
    std::string message;                            // error: the operator's text

    static StreamState idle() { return {}; }
    static StreamState connecting() { return {Kind::connecting, {}, 0, {}}; }
    static StreamState live(std::chrono::system_clock::time_point since) {
        return {Kind::live, since, 0, {}};
    }
    static StreamState reconnecting(int attempt) { return {Kind::reconnecting, {}, attempt, {}}; }
    static StreamState error(std::string message) {
        return {Kind::error, {}, 0, std::move(message)};
    }

    bool operator==(const StreamState&) const = default;
};

// One live destination's figures, sampled every 2 seconds.
struct StreamHealth {
    std::int64_t kbps = 0;           // averaged over the last sampling period
    std::int64_t encoderFPS = 0;     // frames per second currently sent
    std::int64_t droppedFrames = 0;  // discarded so far on the way to the server
    bool operator==(const StreamHealth&) const = default;
};

}  // namespace qm
