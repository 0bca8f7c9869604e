#pragma once

class QApplication;

namespace qm::test {

// The offscreen application with the studio's theme and font, made once for the test binary.
QApplication& kitApplication();

}  // namespace qm::test
