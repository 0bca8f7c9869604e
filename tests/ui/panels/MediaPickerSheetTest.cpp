/*
 * Opens the media picker sheet on real files in a temporary folder and checks its tiles, its ways
 * of closing and the stills it decodes for movies. The open() helper wires a sheet to the fixture:
 * picks land in a vector, the disk browser is replaced by a function with a fixed answer, and
 * stills come from one cache shared by all sheets of a test. Image and clip loading finishes later
 * than the call to show the sheet, so tests wait on a condition with a deadline before reading
 * pictures. Decode counts from the shared cache show which tiles did work and when an earlier
 * result was reused.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstring>

#include "GoldenImage.h"
#include "IndexedClip.h"
#include "KitApplication.h"
#include "TempDir.h"
#include "sources/MovieStill.h"
#include "ui/panels/ClipStillCache.h"
#include "ui/panels/ClipThumbnail.h"
#include "ui/panels/MediaPickerSheet.h"
#include "ui/panels/MediaPickerTile.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using Kind = MediaPickerSheet::Kind;

// ASSERT_TRUE returns from this helper alone, so after a failed save the calling test is marked
// failed but keeps running.
void writePNG(const fs::path& file, QColor color) {
    QImage image(64, 36, QImage::Format_ARGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string())));
}

// Gives the first button with exactly this text, or null. The empty state carries two buttons with
// the same label, so that test walks over all of them instead.
QPushButton* button(const QWidget& parent, const QString& text) {
    for (QPushButton* b : parent.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

class MediaPicker : public testing::Test {
  protected:
    void SetUp() override { test::kitApplication(); }

    // The answer of the disk browser is copied into the callback, so each sheet keeps its own. The
    // default nullopt plays a cancelled file panel. The callbacks write into the fixture, which
    // outlives the returned sheet.
    std::unique_ptr<MediaPickerSheet> open(Kind kind, std::vector<fs::path> files,
                                           std::optional<fs::path> browsed = std::nullopt) {
        auto sheet = std::make_unique<MediaPickerSheet>(
            kind, std::move(files), [this](const fs::path& file) { picks.push_back(file); }, stills,
            nullptr,
            [this, browsed](QWidget&, Kind) {
                ++browses;
                return browsed;
            });
        sheet->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        return sheet;
    }

    // Every clip tile's thumbnail, once all of them have their still (or none).
    static bool allFinished(const MediaPickerSheet& sheet) {
        // True at once for a sheet without tiles. Each tile's thumbnail is dereferenced unchecked,
        // so this is for sheets of kind clip. A failed decode counts as finished too, which keeps
        // unreadable movies from running into the deadline.
        return std::all_of(sheet.tiles().begin(), sheet.tiles().end(),
                           [](MediaPickerTile* t) { return t->clipThumbnail()->finished(); });
    }

    // Lives as long as the fixture, so stills and decodeCount() carry over from one sheet to the
    // next within a test, while googletest builds a new fixture, and with it a new count, for each
    // test.
    ClipStillCache stills;
    test::TempDir folder;
    std::vector<fs::path> picks;
    int browses = 0;
};

TEST_F(MediaPicker, AnEmptyListShowsTheEmptyStateWithItsOwnBrowseButton) {
    struct Case {
        Kind kind;
        const char* title;
        const char* emptyText;
    };
    for (const Case& c :
         {Case{Kind::image, "Add image", "Nothing in your image library yet."},
          Case{Kind::clip, "Add video clip", "Nothing in your clip library yet."}}) {
        SCOPED_TRACE(c.title);
        // Both recorders are cleared per case; otherwise the second kind would see the browse
        // calls of the first.
        picks.clear();
        browses = 0;
        auto sheet = open(c.kind, {});
        EXPECT_EQ(sheet->windowTitle(), c.title);
        EXPECT_EQ(sheet->size(), QSize(600, 460));
        EXPECT_TRUE(sheet->tiles().empty());
        bool saysEmpty = false;
        for (const QLabel* label : sheet->findChildren<QLabel*>())
            saysEmpty = saysEmpty || label->text() == c.emptyText;
        EXPECT_TRUE(saysEmpty);
        int browseButtons = 0;
        // Two buttons share this label in the empty state. Clicking each one shows that both lead
        // to the same browse callback, giving two calls.
        for (QPushButton* b : sheet->findChildren<QPushButton*>())
            if (b->text() == "Browse disk…") {
                ++browseButtons;
                b->click();
            }
        EXPECT_EQ(browseButtons, 2);
        // The panel was cancelled both times: nothing picked, the sheet stays open.
        EXPECT_EQ(browses, 2);
        EXPECT_TRUE(picks.empty());
        EXPECT_TRUE(sheet->isVisible());
    }
}

TEST_F(MediaPicker, ImageTilesLoadTheirFilesAndAnUndecodableOneKeepsItsProgress) {
    const fs::path red = folder / "red.png";
    const fs::path longName =
        folder / "a very long name of a picture taken at the studio on a sunny day end.png";
    const fs::path broken = folder / "broken.png";
    writePNG(red, Qt::red);
    writePNG(longName, Qt::blue);
    // Has the extension of a picture but no image data, so decoding has to fail on the content.
    test::writeFile(broken, "not a picture");
    auto sheet = open(Kind::image, {red, longName, broken});
    ASSERT_EQ(sheet->tiles().size(), 3u);
    EXPECT_EQ(sheet->columnCount(), 4);
    // Lets pending layout events run before the tile widths are read.
    QCoreApplication::processEvents();
    for (MediaPickerTile* tile : sheet->tiles()) {
        EXPECT_LT(tile->width(), MediaPickerSheet::kWidth / 4) << "three tiles fill no more than "
                                                                  "three of the four columns";
    }
    // Tiles must follow the order of the list passed in, whatever order their files finish loading
    // in.
    const fs::path inOrder[] = {red, longName, broken};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(sheet->tiles()[i]->file(), inOrder[i]);

    MediaPickerTile& first = *sheet->tiles()[0];
    MediaPickerTile& second = *sheet->tiles()[1];
    MediaPickerTile& third = *sheet->tiles()[2];
    // Pictures arrive while the event loop runs, so the test waits for both good files, for ten
    // seconds at most, before reading pixels.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first.image().isNull() && !second.image().isNull(); },
                                10000));
    EXPECT_EQ(first.image().pixelColor(10, 10), QColor(Qt::red));
    EXPECT_FALSE(first.showsProgress());
    // Gives the broken file further time to be handled; checking straight away could pass merely
    // because it had not been tried yet.
    QTest::qWait(200);
    EXPECT_TRUE(third.image().isNull());
    EXPECT_TRUE(third.showsProgress());

    // The label drops the extension while the tooltip keeps the full file name, so a shortened
    // name can still be read in full.
    EXPECT_EQ(first.nameLabel().text(), "red");
    EXPECT_EQ(first.toolTip(), "red.png");
    EXPECT_EQ(second.toolTip(), QString::fromStdString(longName.filename().string()));
    const QString shortened = second.nameLabel().text();
    // The cut is made in the middle: the beginning and the end both survive around U+2026, the
    // ellipsis character. The end is "day end" because ".png" has gone before shortening.
    EXPECT_TRUE(shortened.startsWith("a very")) << shortened.toStdString();
    EXPECT_TRUE(shortened.endsWith("day end")) << shortened.toStdString();
    EXPECT_TRUE(shortened.contains(QChar(0x2026)));
}

TEST_F(MediaPicker, APickCallsOnceAndClosesWhileCancelClosesWithNothing) {
    const fs::path red = folder / "red.png";
    // No file is written at this path. The browsed path is expected in picks exactly as the
    // callback returned it.
    const fs::path fromDisk = folder / "elsewhere.png";
    writePNG(red, Qt::red);

    auto sheet = open(Kind::image, {red});
    QTest::mouseClick(sheet->tiles()[0], Qt::LeftButton);
    // The sheet is closed by the first click but still alive in the unique_ptr, so the tile can
    // receive a second one. It must not add another pick, as a fast double click would otherwise
    // insert the media twice.
    QTest::mouseClick(sheet->tiles()[0], Qt::LeftButton);
    EXPECT_EQ(picks, std::vector<fs::path>{red});
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);

    picks.clear();
    // The new sheet is opened before the assignment destroys the previous one, so the two exist
    // side by side for a moment.
    sheet = open(Kind::image, {red}, fromDisk);
    button(*sheet, "Browse disk…")->click();
    EXPECT_EQ(picks, std::vector<fs::path>{fromDisk});
    EXPECT_FALSE(sheet->isVisible());

    picks.clear();
    sheet = open(Kind::image, {red});
    button(*sheet, "Cancel")->click();
    EXPECT_FALSE(sheet->isVisible());
    sheet = open(Kind::clip, {red});
    // Escape goes through QDialog's own reject path, separate from the Cancel button, and must
    // leave picks just as empty.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(picks.empty());
}

TEST_F(MediaPicker, ClipTilesShowAStillNearTheStartOrTheFilmSymbolForAnUnreadableMovie) {
    const fs::path movie = folder / "take.mp4";
    const fs::path wide = folder / "wide.mp4";
    const fs::path broken = folder / "broken.mov";
    ASSERT_TRUE(test::writeIndexedClip(movie, {.frames = 30}));
    // Twice the width of the box: the scale is the smaller of 320/640 and 240/360, so 0.5, and the
    // still comes out at 320 × 180.
    ASSERT_TRUE(test::writeIndexedClip(wide, {.frames = 10, .width = 640, .height = 360}));
    test::writeFile(broken, "not a movie");
    auto sheet = open(Kind::clip, {movie, wide, broken});
    ASSERT_EQ(sheet->tiles().size(), 3u);
    std::vector<ClipThumbnail*> thumbnails;
    for (MediaPickerTile* tile : sheet->tiles()) {
        ASSERT_TRUE(tile->clipThumbnail());
        thumbnails.push_back(tile->clipThumbnail());
    }
    // Finished also covers the broken movie, whose image stays null. Waiting for non-null images
    // would never end for it.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(thumbnails.begin(), thumbnails.end(),
                               [](const ClipThumbnail* t) { return t->finished(); });
        },
        10000));
    EXPECT_EQ(thumbnails[0]->image().size(), QSize(320, 180));
    EXPECT_EQ(thumbnails[1]->image().size(), QSize(320, 180));  // at most 320 × 240
    EXPECT_TRUE(thumbnails[2]->image().isNull());

    // 0.1 s in at 30 frames a second is the fourth picture.
    const QImage still = movieStill(movie, ClipThumbnail::kStillTime, {320, 240});
    ASSERT_FALSE(still.isNull());
    // The still is decoded again with the thumbnail's own time and copied into a PixelBuffer, the
    // form indexShownBy() reads. Rows are copied one by one, width × 4 bytes each, because the two
    // images may pad their rows differently.
    const PixelBufferRef buffer = PixelBuffer::create(still.width(), still.height());
    for (int y = 0; y < still.height(); ++y)
        std::memcpy(buffer->row(y), still.constScanLine(y),
                    static_cast<std::size_t>(still.width()) * 4);
    // The index counts from zero, so the fourth picture reads as 3.
    EXPECT_EQ(test::indexShownBy(*buffer), 3);
}

TEST_F(MediaPicker, OnlyTheClipTilesInViewDecodeTheirStills) {
    const fs::path movie = folder / "take.mp4";
    ASSERT_TRUE(test::writeIndexedClip(movie, {.frames = 6}));
    std::vector<fs::path> files;
    for (int i = 0; i < 40; ++i) {
        // Each copy has its own path. Repeating one path would let the cache answer for several
        // tiles and decodeCount() would no longer equal the number of tiles.
        files.push_back(folder / ("take-" + std::to_string(i) + ".mp4"));
        fs::copy_file(movie, files.back());
    }
    auto sheet = open(Kind::clip, files);
    std::vector<MediaPickerTile*> inView;
    for (MediaPickerTile* tile : sheet->tiles())
        if (!tile->visibleRegion().isEmpty()) inView.push_back(tile);
    // Some tiles must be in view and some out of it, or the comparison of counts would say
    // nothing.
    ASSERT_FALSE(inView.empty());
    ASSERT_LT(inView.size(), 40u);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(inView.begin(), inView.end(),
                               [](MediaPickerTile* t) { return t->clipThumbnail()->finished(); });
        },
        20000));
    // Leaves time for a tile outside the view to start a decode by mistake, which would push the
    // count above the number of visible tiles.
    QTest::qWait(300);
    EXPECT_EQ(stills.decodeCount(), static_cast<int>(inView.size()));
    for (MediaPickerTile* tile : inView)
        EXPECT_EQ(tile->clipThumbnail()->image().size(), QSize(320, 180));
}

TEST_F(MediaPicker, AFileSeenTwiceDecodesOnceUntilItChanges) {
    const fs::path movie = folder / "take.mp4";
    ASSERT_TRUE(test::writeIndexedClip(movie, {.frames = 6}));
    // The first round puts the same file in two tiles at once, the second opens a new sheet on it.
    // Four thumbnails in all are served by a single decode.
    for (int round = 0; round < 2; ++round) {
        auto sheet = open(Kind::clip, {movie, movie});
        EXPECT_TRUE(QTest::qWaitFor([&] { return allFinished(*sheet); }, 10000));
        EXPECT_FALSE(sheet->tiles()[1]->clipThumbnail()->image().isNull());
    }
    EXPECT_EQ(stills.decodeCount(), 1);
    // The content stays the same and just the modification time moves, which is enough to make the
    // cached still stale. Five whole seconds show up even where file times are stored coarsely.
    fs::last_write_time(movie, fs::last_write_time(movie) + std::chrono::seconds(5));
    auto sheet = open(Kind::clip, {movie});
    EXPECT_TRUE(QTest::qWaitFor([&] { return allFinished(*sheet); }, 10000));
    EXPECT_EQ(stills.decodeCount(), 2);
}

TEST_F(MediaPicker, StillsAreTurnedUprightAndFittedAndANonMovieKeepsTheFilmSymbol) {
    const fs::path turned = folder / "phone.mp4";
    const fs::path huge = folder / "uhd.mp4";
    const fs::path notMovie = folder / "notes.mov";
    ASSERT_TRUE(test::writeIndexedMovie(turned, {.displayRotation = 90}, {.frames = 6}));
    ASSERT_TRUE(test::writeIndexedClip(huge, {.frames = 2, .width = 3840, .height = 2160}));
    test::writeFile(notMovie, "plain text");
    auto sheet = open(Kind::clip, {turned, huge, notMovie});
    EXPECT_TRUE(QTest::qWaitFor([&] { return allFinished(*sheet); }, 30000));

    const QImage upright = sheet->tiles()[0]->clipThumbnail()->image();
    // A 16:9 picture turned on its side is 9:16. Height is then the limit of the 320 × 240 box:
    // 240 × 9 / 16 gives a width of 135.
    ASSERT_EQ(upright.size(), QSize(135, 240));
    // Turned a quarter clockwise, the bars that ran left to right run top to bottom; frame 3
    // (0.1 s in) shows 00000011.
    int index = 0;
    // Eight bars of 30 pixels each are sampled at their centres: bit 0 at y = 15, bit 1 at 45, bit
    // 7 at 225. A bar more red than blue is a 1, highest bit first, so red in the last two bars
    // alone gives 2 + 1 = 3. Turning the wrong way would reverse the bits.
    for (int bit = 0; bit < 8; ++bit) {
        const QColor pixel = upright.pixelColor(upright.width() / 2, (2 * bit + 1) * 240 / 16);
        index = index * 2 + (pixel.red() > pixel.blue() ? 1 : 0);
    }
    EXPECT_EQ(index, 3);

    const QImage fitted = sheet->tiles()[1]->clipThumbnail()->image();
    EXPECT_FALSE(fitted.isNull());
    EXPECT_LE(fitted.width(), 320);
    EXPECT_LE(fitted.height(), 240);
    EXPECT_TRUE(sheet->tiles()[2]->clipThumbnail()->image().isNull());
    // Safe to compare against a stored picture because all thumbnails have finished, so decode
    // timing cannot change what is drawn.
    EXPECT_TRUE(test::matchesGolden(sheet->grab().toImage(), "media-picker-clip-stills"));
}

// With no tiles there is nothing to load, so the sheet can be grabbed as soon as it is exposed.
TEST_F(MediaPicker, GoldenOfTheEmptyState) {
    auto sheet = open(Kind::clip, {});
    EXPECT_TRUE(test::matchesGolden(sheet->grab().toImage(), "media-picker-empty"));
}

}  // namespace
}  // namespace qm
