#pragma once

#include <string>

namespace qm {

// A failure of the sound server, with the operator-facing text and the server's own detail.
struct PulseError {
    enum class Code { connectionFailed, timedOut, operationFailed, streamFailed, noSuchDevice };
    Code code = Code::operationFailed;
    std::string detail;

    std::string message() const;
};

}  // namespace qm
