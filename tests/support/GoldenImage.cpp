/*
 * Compares a rendered image with a stored PNG, pixel by pixel, and reports the outcome as a gtest
 * result. The environment is looked at first, so in update mode nothing is compared and the golden
 * is simply overwritten. Otherwise both images are brought to one pixel format and their differing
 * pixels counted, and on failure the actual image and a difference map are written out for
 * inspection.
 */
#include "GoldenImage.h"

#include <QColor>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "TempDir.h"

namespace qm::test {
namespace {

QString qPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// The largest of the four channel gaps, not their sum: (10, 20, 30, 255) against (10, 50, 25, 255)
// gives 30.
int channelDifference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

}  // namespace

testing::AssertionResult matchesGolden(const QImage& actualImage, const std::string& name,
                                       int channelTolerance, int maxDifferentPixels) {
    const auto goldenPath = testDataDir() / "golden" / (name + ".png");
    const QImage actual = actualImage.convertToFormat(QImage::Format_ARGB32);
    const char* update = std::getenv("QM_UPDATE_GOLDENS");
    // Only the exact value 1 switches to rewriting; unset or anything else compares.
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(goldenPath.parent_path());
        if (!actual.save(qPath(goldenPath)))
            return testing::AssertionFailure() << "could not write " << goldenPath;
        return testing::AssertionSuccess() << "rewrote " << goldenPath;
    }
    const QImage golden(qPath(goldenPath));
    if (golden.isNull())
        return testing::AssertionFailure()
               << "no golden " << goldenPath << " (make one with QM_UPDATE_GOLDENS=1)";
    const QImage expected = golden.convertToFormat(QImage::Format_ARGB32);

    int different = 0;
    QImage diff(actual.size(), QImage::Format_ARGB32);
    diff.fill(Qt::black);
    // Images of unequal size skip the count, so they fail whatever the tolerances, with an
    // all-black diff.
    if (expected.size() == actual.size()) {
        for (int y = 0; y < actual.height(); ++y)
            for (int x = 0; x < actual.width(); ++x)
                if (channelDifference(actual.pixel(x, y), expected.pixel(x, y)) >
                    channelTolerance) {
                    ++different;
                    diff.setPixel(x, y, qRgb(255, 0, 255));
                }
        // With the default limits a gap of 24 is still equal and 25 counts; 8 such pixels pass and
        // 9 fail.
        if (different <= maxDifferentPixels) return testing::AssertionSuccess();
    }

    const auto failures = std::filesystem::current_path() / "golden-failures";
    std::filesystem::create_directories(failures);
    actual.save(qPath(failures / (name + ".actual.png")));
    diff.save(qPath(failures / (name + ".diff.png")));
    auto failure = testing::AssertionFailure() << name << " differs from " << goldenPath << ": ";
    if (expected.size() != actual.size())
        failure << "size " << actual.width() << "x" << actual.height() << " instead of "
                << expected.width() << "x" << expected.height();
    else
        failure << different << " pixels differ";
    return failure << " (see " << failures << ")";
}

}  // namespace qm::test
