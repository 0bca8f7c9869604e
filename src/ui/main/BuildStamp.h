#pragma once

#include <QString>

namespace qm {

// When the file was last modified, "yyyy-MM-dd HH:mm" in local time, or "unknown".
QString buildStamp(const QString& executablePath);
// The stamp of the running executable: which build this is.
QString buildStamp();

}  // namespace qm
