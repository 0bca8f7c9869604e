#pragma once

namespace qm::test {

// The one Qt GUI application of a test process (fonts, QPainter text, the model's threads), made
// on first use and deleted once the tests are done.
void ensureGuiApplication();

}  // namespace qm::test
