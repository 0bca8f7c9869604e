/*
 * Runs the person segmenter on a known photograph at each quality and checks mean mask values
 * inside regions that are clearly person or clearly background. Regions are given in fractions of
 * the picture, so the same ones fit masks of different shapes. A second test gives it unusable
 * model files and expects an error value.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "TempDir.h"
#include "base/PixelBuffer.h"
#include "render/ModelPersonSegmenter.h"

namespace qm {
namespace {

bool modelsInstalled() {
    return std::filesystem::exists(segmentationModelDirectory() / "selfie_segmentation.tflite") &&
           std::filesystem::exists(segmentationModelDirectory() /
                                   "selfie_segmentation_landscape.tflite");
}

// Returns null when the image cannot be read, which the caller asserts on.
PixelBufferRef loadPicture(const std::filesystem::path& path) {
    QImage image(QString::fromStdString(path.string()));
    if (image.isNull()) return nullptr;
    image = image.convertToFormat(QImage::Format_ARGB32);  // BGRA bytes in memory
    auto buffer = PixelBuffer::create(image.width(), image.height());
    // Copied row by row because the two buffers may space their rows differently; only the pixels
    // of each row are taken.
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(buffer->row(y), image.constScanLine(y),
                    static_cast<std::size_t>(image.width()) * 4);
    }
    return buffer;
}

// Mean mask value (0..1) over a rectangle given in fractions of the picture.
double meanOver(const MaskBuffer& mask, double x0, double y0, double x1, double y1) {
    double sum = 0;
    int count = 0;
    // Edges truncate to whole pixels and the far edge is left out: 0.38 to 0.50 of a width of 256
    // covers columns 97 to 127. The rectangle must hold at least one pixel, or the mean divides
    // zero by zero.
    for (int y = int(y0 * mask.height()); y < int(y1 * mask.height()); ++y)
        for (int x = int(x0 * mask.width()); x < int(x1 * mask.width()); ++x, ++count)
            sum += mask.at(x, y);
    return sum / count / 255.0;
}

TEST(ModelPersonSegmenter, MaskCoversThePersonAndNotTheBackground) {
    if (!modelsInstalled()) GTEST_SKIP() << "segmentation models missing: run tools/fetch-models";
    auto picture = loadPicture(test::testDataDir() / "effects" / "astronaut.png");
    ASSERT_TRUE(picture);

    // The mask size depends on the quality and not on the picture: fast gives a wide mask, the
    // other two a square one.
    struct Case {
        SegmentationQuality quality;
        int width, height;
    };
    for (const Case& c :
         {Case{SegmentationQuality::fast, 256, 144}, Case{SegmentationQuality::balanced, 256, 256},
          Case{SegmentationQuality::accurate, 256, 256}}) {
        SCOPED_TRACE(static_cast<int>(c.quality));
        // A new segmenter for each case, so no state carries over from the last quality.
        auto segmenter = makeModelPersonSegmenter();
        segmenter->setQuality(c.quality);
        auto mask = segmenter->segment(*picture);
        ASSERT_TRUE(mask) << segmentationErrorMessage(mask.error());
        EXPECT_EQ(mask->width(), c.width);
        EXPECT_EQ(mask->height(), c.height);
        EXPECT_GT(meanOver(*mask, 0.38, 0.14, 0.50, 0.30), 0.8);   // face
        EXPECT_GT(meanOver(*mask, 0.15, 0.70, 0.40, 0.90), 0.8);   // suit
        EXPECT_LT(meanOver(*mask, 0.80, 0.02, 0.98, 0.15), 0.15);  // backdrop behind the model
        EXPECT_LT(meanOver(*mask, 0.00, 0.05, 0.10, 0.25), 0.15);  // flag
    }
}

TEST(ModelPersonSegmenter, MissingOrDamagedModelIsAnErrorNotACrash) {
    test::TempDir dir;
    // One model name holds plain text and the other has no file, so both kinds of failure are at
    // hand.
    test::writeFile(dir / "selfie_segmentation.tflite", "not a model at all");
    auto segmenter = makeModelPersonSegmenter(dir.path());
    auto frame = PixelBuffer::create(64, 36);
    // The same segmenter is asked again after it has failed, and must report the same error after
    // a change of quality.
    for (auto quality : {SegmentationQuality::balanced, SegmentationQuality::fast}) {
        segmenter->setQuality(quality);
        auto mask = segmenter->segment(*frame);
        ASSERT_FALSE(mask);
        EXPECT_EQ(mask.error(), SegmentationError::modelUnavailable);
    }
}

}  // namespace
}  // namespace qm
