/*
 * Exercises StaticSource as an image loader and as a source with one unchanging frame.
 * fittedSize() picks the target size, and makePixelBuffer() turns a path or a QImage into a
 * premultiplied BGRA buffer of that size; for paths, the error separates too large from
 * unreadable. Test images are written to a TempDir, some as bare headers that declare sizes no
 * pixels back up. Qt's allocation limit is shared by the whole process, so it is lowered through a
 * scoped object that puts it back.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include "TempDir.h"
#include "scene/StaticSource.h"

namespace qm {
namespace {

QString pathOf(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// QImage::save() picks the format from the file suffix, so the name decides which decoder a test
// meets. The save is checked with EXPECT because ASSERT works just in functions that return void.
QString writeImage(const test::TempDir& dir, const std::string& name, QSize size,
                   QColor color = Qt::red) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    const QString path = pathOf(dir / name);
    EXPECT_TRUE(image.save(path));
    return path;
}

TEST(StaticSource, FittedSizeFitsWithin1080pWithoutEnlarging) {
    // The scale is the smaller of 1920 / width and 1080 / height, but at most 1. For 1000x4000 it
    // is 0.27, which gives 270x1080. Each side is then at least 2: 100000x1 would come out 0.02
    // high and becomes 1920x2, and 1x1 grows to 2x2.
    const struct {
        QSize image;
        QSize expected;
    } cases[] = {
        {{3840, 2160}, {1920, 1080}}, {{4000, 1000}, {1920, 480}},
        {{640, 480}, {640, 480}},     {{1, 1}, {2, 2}},
        {{1000, 4000}, {270, 1080}},  {{100000, 1}, {1920, 2}},
        {{1920, 1080}, {1920, 1080}}, {{3, 5000}, {2, 1080}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image.width());
        EXPECT_EQ(StaticSource::fittedSize(c.image), c.expected);
    }
}

TEST(StaticSource, MakePixelBufferDecodesFilesAtTheirFittedSize) {
    test::TempDir dir;
    const struct {
        std::string name;
        QSize size;
        QSize expected;
    } cases[] = {
        {"wide.png", {4000, 1000}, {1920, 480}},
        {"dot.png", {1, 1}, {2, 2}},
        {"vga.jpg", {640, 480}, {640, 480}},
        {"uhd.jpg", {3840, 2160}, {1920, 1080}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = StaticSource::makePixelBuffer(writeImage(dir, c.name, c.size));
        ASSERT_TRUE(buffer) << message(buffer.error());
        EXPECT_EQ((*buffer)->width(), c.expected.width());
        EXPECT_EQ((*buffer)->height(), c.expected.height());
        // Opaque red in BGRA memory order.
        const std::uint8_t* pixel = (*buffer)->row(c.expected.height() / 2);
        EXPECT_NEAR(pixel[2], 255, 2);
        EXPECT_NEAR(pixel[1], 0, 2);
        EXPECT_EQ(pixel[3], 255);
    }
}

// Qt's decoder refuses any image whose buffer is over its allocation limit; the limit is lowered
// here so that a small file stands for a huge one.
class ScopedAllocationLimit {
  public:
    // The old limit is read in the initializer, before the body overwrites it.
    explicit ScopedAllocationLimit(int megabytes) : previous_(QImageReader::allocationLimit()) {
        QImageReader::setAllocationLimit(megabytes);
    }
    // Runs as well when a failed ASSERT leaves the test early, so the low limit cannot spill into
    // later tests.
    ~ScopedAllocationLimit() { QImageReader::setAllocationLimit(previous_); }

  private:
    int previous_;
};

TEST(StaticSource, HugeImagesAreDecodedAtTheFittedSizeInsteadOfRefused) {
    test::TempDir dir;
    const struct {
        std::string name;
        int ceiling;
        bool decodes;
    } cases[] = {
        {"huge.png", StaticSource::kDecodeCeilingMegabytes, true},
        {"huge.jpg", StaticSource::kDecodeCeilingMegabytes, true},
        // BMP cannot decode at a reduced size: it is decoded whole below the ceiling.
        {"huge.bmp", StaticSource::kDecodeCeilingMegabytes, true},
        {"huge.bmp", 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.ceiling));
        const QString path = writeImage(dir, c.name, {4000, 1000});  // 16 MB decoded whole
        const ScopedAllocationLimit limit(4);                        // 1920x480 needs 3.7 MB
        // The same BMP goes both ways: its 16 MB pass under the default ceiling and fail under one
        // of 8.
        const auto buffer = StaticSource::makePixelBuffer(path, c.ceiling);
        // Whatever the call does to the limit in order to decode, the value has to be 4 again
        // afterwards, on refusal too.
        EXPECT_EQ(QImageReader::allocationLimit(), 4);
        if (c.decodes) {
            ASSERT_TRUE(buffer) << message(buffer.error());
            EXPECT_EQ((*buffer)->width(), 1920);
            EXPECT_EQ((*buffer)->height(), 480);
        } else {
            ASSERT_FALSE(buffer);
            EXPECT_EQ(buffer.error(), StillImageError::tooLarge);
            EXPECT_FALSE(message(buffer.error()).empty());
        }
    }
}

// A BMP file's headers declaring `width` × `height` (negative: rows top down) at 32 bits, with
// no pixels after them.
void writeBmpHeader(const std::filesystem::path& path, qint32 width, qint32 height,
                    bool os2 = false) {
    QByteArray bytes("BM");
    const auto put32 = [&](quint32 value) {
        // BMP numbers are little-endian, so the low byte goes first: 40 becomes 28 00 00 00 in
        // hex. A negative height arrives here as its two's complement bits.
        for (int i = 0; i < 4; ++i) bytes.append(char(value >> (8 * i)));
    };
    const auto put16 = [&](quint16 value) {
        bytes.append(char(value));
        bytes.append(char(value >> 8));
    };
    // The 12-byte OS/2 header stores width and height in 16 bits each, the 40-byte one in 32 bits.
    // A top-down image with its negative height therefore needs the longer form.
    const quint32 infoSize = os2 ? 12 : 40;
    put32(0);  // file size: unknown
    put32(0);
    // Offset of the pixels: the 14-byte file header plus the info header, so 54 or 26. The file
    // ends exactly there.
    put32(14 + infoSize);
    put32(infoSize);
    if (os2) {
        put16(quint16(width));
        put16(quint16(height));
        put16(1);
        put16(32);
    } else {
        put32(quint32(width));
        put32(quint32(height));
        // One colour plane, then 32 bits per pixel.
        put16(1);
        put16(32);
        // Six zero fields fill the header up: 16 bytes are written so far, and 24 more make 40.
        // The first of them declares the pixels uncompressed.
        for (int i = 0; i < 6; ++i) put32(0);
    }
    test::writeFile(path, bytes.toStdString());
}

TEST(StaticSource, ImagesOverTheCeilingAreTooLargeEvenWhenTheReaderRefusesThem) {
    test::TempDir dir;
    // No file here has pixels, so all of them fail and the point is which error comes out. The
    // declared size has to be judged first, and a negative height counts by its magnitude.
    // 16384x16384 at 4 bytes a pixel is exactly 1 GiB and is already too large. A zero width makes
    // the file unreadable, however tall it claims to be.
    const struct {
        const char* name;
        qint32 width, height;
        bool os2;
        StillImageError error;
    } cases[] = {
        {"20000 square", 20000, 20000, false, StillImageError::tooLarge},
        {"one row over 16384 square", 16384, 16385, false, StillImageError::tooLarge},
        {"16384 square, at the ceiling", 16384, 16384, false, StillImageError::tooLarge},
        {"top down", 20000, -20000, false, StillImageError::tooLarge},
        {"OS/2 header", 20000, 20000, true, StillImageError::tooLarge},
        {"small but without pixels", 64, 64, false, StillImageError::unreadable},
        {"no width", 0, 20000, false, StillImageError::unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / (std::string(c.name) + ".bmp");
        writeBmpHeader(path, c.width, c.height, c.os2);
        const auto buffer = StaticSource::makePixelBuffer(pathOf(path));
        ASSERT_FALSE(buffer);
        EXPECT_EQ(buffer.error(), c.error);
    }
    EXPECT_EQ(message(StillImageError::tooLarge), "The image is too large to open.");
}

TEST(StaticSource, UnreadableFilesGiveAClearError) {
    test::TempDir dir;
    test::writeFile(dir / "empty.png", "");
    // The last path is a directory, which exists but holds no image data; it has to give the same
    // error as a missing file.
    const std::filesystem::path paths[] = {
        test::testDataDir() / "not-an-image.png",
        test::testDataDir() / "truncated.png",
        dir / "missing.png",
        dir / "empty.png",
        dir.path(),
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.string());
        auto buffer = StaticSource::makePixelBuffer(pathOf(path));
        ASSERT_FALSE(buffer);
        EXPECT_EQ(buffer.error(), StillImageError::unreadable);
        EXPECT_FALSE(message(buffer.error()).empty());
    }
}

TEST(StaticSource, DrawsAnImageIntoAPremultipliedBgraBuffer) {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixelColor(0, 0, QColor(0, 0, 255, 255));
    image.setPixelColor(1, 0, QColor(255, 255, 255, 128));
    // scaled() takes the nearest pixel by default, so nothing is blended: columns 0 and 1 are
    // blue, 2 and 3 half-transparent white.
    const auto buffer = StaticSource::makePixelBuffer(image.scaled(4, 2));
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->width(), 4);
    const std::uint8_t* p = buffer->row(0);
    EXPECT_EQ(p[0], 255);  // blue first
    EXPECT_EQ(p[2], 0);
    // Byte 12 starts the fourth pixel. White at alpha 128 is stored as 255 * 128 / 255 = 128 in
    // each colour, with a tolerance of 1 for rounding.
    EXPECT_NEAR(p[12 + 0], 128, 1);  // premultiplied white at half alpha
    EXPECT_NEAR(p[12 + 3], 128, 1);
    EXPECT_FALSE(StaticSource::makePixelBuffer(QImage()));
}

// A still is opaque when its image has no alpha channel, even scaled down to its fitted size; an
// image with one may be transparent, whatever its pixels.
TEST(StaticSource, ImagesWithoutAnAlphaChannelGiveOpaquePictures) {
    struct Case {
        QImage::Format format;
        bool opaque;
    };
    for (const Case c : {Case{QImage::Format_RGB32, true}, Case{QImage::Format_RGB888, true},
                         Case{QImage::Format_Grayscale8, true}, Case{QImage::Format_ARGB32, false},
                         Case{QImage::Format_ARGB32_Premultiplied, false}}) {
        SCOPED_TRACE(c.format);
        // The scale is 1920 / 2500 = 0.768, which puts the height at a fractional 768.768. Smooth
        // scaling could then let transparency in along the edge, so the alpha of each pixel is
        // checked and not just a sample.
        QImage image(2500, 1001, c.format);
        image.fill(QColor(40, 120, 200));
        const auto buffer = StaticSource::makePixelBuffer(image);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->width(), 1920);
        EXPECT_EQ(c.opaque, buffer->opaque());
        if (!c.opaque) continue;
        for (int y = 0; y < buffer->height(); ++y) {
            // ASSERT stops at the first wrong pixel; EXPECT could print over a million failures.
            for (int x = 0; x < buffer->width(); ++x) ASSERT_EQ(255, buffer->row(y)[4 * x + 3]);
        }
    }
}

TEST(StaticSource, PublishesItsPictureAtOnceAndKeepsIt) {
    auto picture = PixelBuffer::create(2, 2);
    StaticSource still("still-1", "Black", picture);
    EXPECT_EQ(still.kind(), SourceKind::still);
    EXPECT_FALSE(still.isRunning());
    // The frame is there before start(), so a still can be shown while it is not running.
    ASSERT_TRUE(still.latestFrame());
    // Compares the buffer handles: the frame carries the very buffer passed in, not a copy.
    EXPECT_EQ(still.latestFrame()->pixelBuffer, picture);
    EXPECT_EQ(still.latestFrame()->presentationTime, 0);
    // The presentation time stays 0, but the arrival time is set, so the two must not be mixed up.
    EXPECT_GT(still.lastFrameAt(), 0);

    ASSERT_TRUE(still.start());
    EXPECT_TRUE(still.isRunning());
    still.stop();
    // Stopping does not discard the picture: a second start() succeeds and the same buffer is
    // still the latest.
    ASSERT_TRUE(still.start());
    EXPECT_EQ(still.latestPixelBuffer(), picture);

    // A null picture is accepted and gives a source without a frame, whose arrival time stays 0.
    const StaticSource empty("still-2", "Nothing", nullptr);
    EXPECT_FALSE(empty.latestFrame());
    EXPECT_EQ(empty.lastFrameAt(), 0);
}

}  // namespace
}  // namespace qm
