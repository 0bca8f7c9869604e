/*
 * Builds the text shown to the operator from a fixed sentence per error code, plus the server's
 * detail if there is one.
 */
#include "platform/audio/PulseError.h"

namespace qm {

namespace {
const char* codeText(PulseError::Code code) {
    switch (code) {
        case PulseError::Code::connectionFailed:
            return "Couldn't connect to the sound server.";
        case PulseError::Code::timedOut:
            return "The sound server did not answer in time.";
        case PulseError::Code::operationFailed:
            return "The sound server refused the request.";
        case PulseError::Code::streamFailed:
            return "Couldn't open the audio stream.";
        case PulseError::Code::noSuchDevice:
            return "The audio device is not present.";
    }
    // Reached only for a value outside the enumeration, since each enumerator returns above.
    return "";
}
}  // namespace

std::string PulseError::message() const {
    std::string text = codeText(code);
    // A `timedOut` error with the detail "Timeout" reads "The sound server did not answer in time.
    // (Timeout)".
    if (!detail.empty()) text += " (" + detail + ")";
    return text;
}

}  // namespace qm
