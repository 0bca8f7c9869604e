/*
 * Logs the warning shared by the finite-value helpers; the length is passed because `what` need
 * not be null-terminated.
 */
#include "scene/FiniteValues.h"

#include "base/Log.h"

namespace qm {

void logRejectedNonFinite(std::string_view what) {
    qCWarning(lcScene).noquote() << "Ignored a value that is not a finite number for"
                                 << QString::fromUtf8(what.data(), qsizetype(what.size()));
}

}  // namespace qm
