/*
 * Keeps the unfinished tail of a line between reads and passes each completed line, stripped of
 * its break, to the callback.
 */
#include "ai/EventStreamLines.h"

namespace qm {

bool EventStreamLines::feed(const QByteArray& bytes, const Line& line) {
    for (const char byte : bytes) {
        if (afterCR_) {
            afterCR_ = false;
            if (byte == '\n') continue;
        }
        if (byte == '\r' || byte == '\n') {
            afterCR_ = byte == '\r';
            line(pending_);
            pending_.clear();
            continue;
        }
        // Checked before appending, so a line of exactly the maximum length still passes.
        if (pending_.size() >= maxLineBytes_) return false;
        pending_.append(byte);
    }
    return true;
}

void EventStreamLines::finish(const Line& line) {
    if (!pending_.isEmpty()) line(pending_);
    pending_.clear();
}

}  // namespace qm
