#pragma once

namespace qm {

// Called once at start. Past a file-size limit (`ulimit -f`) the kernel would end the process
// with SIGXFSZ; ignored, the write fails with EFBIG and is reported like a full disk.
void ignoreFileSizeSignal();

}  // namespace qm
