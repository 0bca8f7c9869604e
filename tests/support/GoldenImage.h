#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <string>

namespace qm::test {

// Compares `actual` with tests/<area>/data/golden/<name>.png. Pixels whose channels differ by
// more than `channelTolerance` count as different; up to `maxDifferentPixels` may. A failure
// writes <name>.actual.png and <name>.diff.png into "golden-failures" in the build folder.
// QM_UPDATE_GOLDENS=1 rewrites the golden instead, on purpose only.
testing::AssertionResult matchesGolden(const QImage& actual, const std::string& name,
                                       int channelTolerance = 24, int maxDifferentPixels = 8);

}  // namespace qm::test
