/*
 * Formats an executable's modification time as a minute-precise local stamp; an empty path, a
 * missing file or an invalid time gives "unknown", so callers have no error to handle.
 */
#include "ui/main/BuildStamp.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

namespace qm {

QString buildStamp(const QString& executablePath) {
    const QFileInfo file(executablePath);
    if (executablePath.isEmpty() || !file.exists()) return QStringLiteral("unknown");
    const QDateTime modified = file.lastModified();
    if (!modified.isValid()) return QStringLiteral("unknown");
    return modified.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString buildStamp() { return buildStamp(QCoreApplication::applicationFilePath()); }

}  // namespace qm
