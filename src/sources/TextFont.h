#pragma once

#include <QFont>
#include <string>

namespace qm {

// The font of a text source: the installed family named `family` (the system font when no
// installed family has that name), at `pointSize`. Bold and italic take a real face of the family
// with exactly those traits; when the family has none, the plain font is used (never a
// synthesised face).
QFont resolveTextFont(const std::string& family, double pointSize, bool bold, bool italic);

}  // namespace qm
