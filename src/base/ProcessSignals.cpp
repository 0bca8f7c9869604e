/*
 * Sets SIGXFSZ to be ignored across the whole process, whichever thread writes.
 */
#include "base/ProcessSignals.h"

#include <csignal>

namespace qm {

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace qm
