/*
 * Adds each line first, then trims: the 201st append erases one from the front.
 */
#include "app/MessageLog.h"

namespace qm {

void MessageLog::append(const std::string& line) {
    lines_.push_back(line);
    if (lines_.size() > kLimit)
        lines_.erase(lines_.begin(), lines_.begin() + std::ptrdiff_t(lines_.size() - kLimit));
    emit changed();
}

}  // namespace qm
