/*
 * Sends UTF-8 text to Qt's categorised logging as an unquoted warning.
 */
#include "sources/SourceLog.h"

#include <QString>

#include "base/Log.h"

namespace qm {

void logSourceWarning(std::string_view line) {
    qCWarning(lcSources).noquote() << QString::fromUtf8(line.data(), qsizetype(line.size()));
}

}  // namespace qm
