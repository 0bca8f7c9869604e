#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstring>

#include "IndexedClip.h"
#include "KitApplication.h"
#include "TempDir.h"
#include "sources/MovieStill.h"
#include "ui/panels/ClipThumbnail.h"
#include "ui/panels/MediaPickerSheet.h"
#include "ui/panels/MediaPickerTile.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using Kind = MediaPickerSheet::Kind;

void writePNG(const fs::path& file, QColor color) {
    QImage image(64, 36, QImage::Format_ARGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string())));
}

QPushButton* button(const QWidget& parent, const QString& text) {
    for (QPushButton* b : parent.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

class MediaPicker : public testing::Test {
  protected:
    void SetUp() override { test::kitApplication(); }

    std::unique_ptr<MediaPickerSheet> open(Kind kind, std::vector<fs::path> files,
                                           std::optional<fs::path> browsed = std::nullopt) {
        auto sheet = std::make_unique<MediaPickerSheet>(
            kind, std::move(files), [this](const fs::path& file) { picks.push_back(file); },
            nullptr,
            [this, browsed](QWidget&, Kind) {
                ++browses;
                return browsed;
            });
        sheet->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        return sheet;
    }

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
    test::writeFile(broken, "not a picture");
    auto sheet = open(Kind::image, {red, longName, broken});
    ASSERT_EQ(sheet->tiles().size(), 3u);
    EXPECT_EQ(sheet->columnCount(), 4);
    const fs::path inOrder[] = {red, longName, broken};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(sheet->tiles()[i]->file(), inOrder[i]);

    MediaPickerTile& first = *sheet->tiles()[0];
    MediaPickerTile& second = *sheet->tiles()[1];
    MediaPickerTile& third = *sheet->tiles()[2];
    EXPECT_TRUE(QTest::qWaitFor([&] { return !first.image().isNull() && !second.image().isNull(); },
                                10000));
    EXPECT_EQ(first.image().pixelColor(10, 10), QColor(Qt::red));
    EXPECT_FALSE(first.showsProgress());
    QTest::qWait(200);
    EXPECT_TRUE(third.image().isNull());
    EXPECT_TRUE(third.showsProgress());

    EXPECT_EQ(first.nameLabel().text(), "red");
    EXPECT_EQ(first.toolTip(), "red.png");
    EXPECT_EQ(second.toolTip(), QString::fromStdString(longName.filename().string()));
    const QString shortened = second.nameLabel().text();
    EXPECT_TRUE(shortened.startsWith("a very")) << shortened.toStdString();
    EXPECT_TRUE(shortened.endsWith("day end")) << shortened.toStdString();
    EXPECT_TRUE(shortened.contains(QChar(0x2026)));
}

TEST_F(MediaPicker, APickCallsOnceAndClosesWhileCancelClosesWithNothing) {
    const fs::path red = folder / "red.png";
    const fs::path fromDisk = folder / "elsewhere.png";
    writePNG(red, Qt::red);

    auto sheet = open(Kind::image, {red});
    QTest::mouseClick(sheet->tiles()[0], Qt::LeftButton);
    QTest::mouseClick(sheet->tiles()[0], Qt::LeftButton);
    EXPECT_EQ(picks, std::vector<fs::path>{red});
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);

    picks.clear();
    sheet = open(Kind::image, {red}, fromDisk);
    button(*sheet, "Browse disk…")->click();
    EXPECT_EQ(picks, std::vector<fs::path>{fromDisk});
    EXPECT_FALSE(sheet->isVisible());

    picks.clear();
    sheet = open(Kind::image, {red});
    button(*sheet, "Cancel")->click();
    EXPECT_FALSE(sheet->isVisible());
    sheet = open(Kind::clip, {red});
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(picks.empty());
}

TEST_F(MediaPicker, ClipTilesShowAStillNearTheStartOrTheFilmSymbolForAnUnreadableMovie) {
    const fs::path movie = folder / "take.mp4";
    const fs::path wide = folder / "wide.mp4";
    const fs::path broken = folder / "broken.mov";
    ASSERT_TRUE(test::writeIndexedClip(movie, {.frames = 30}));
    ASSERT_TRUE(test::writeIndexedClip(wide, {.frames = 10, .width = 640, .height = 360}));
    test::writeFile(broken, "not a movie");
    auto sheet = open(Kind::clip, {movie, wide, broken});
    ASSERT_EQ(sheet->tiles().size(), 3u);
    std::vector<ClipThumbnail*> thumbnails;
    for (MediaPickerTile* tile : sheet->tiles()) {
        ASSERT_TRUE(tile->clipThumbnail());
        thumbnails.push_back(tile->clipThumbnail());
    }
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
    const PixelBufferRef buffer = PixelBuffer::create(still.width(), still.height());
    for (int y = 0; y < still.height(); ++y)
        std::memcpy(buffer->row(y), still.constScanLine(y),
                    static_cast<std::size_t>(still.width()) * 4);
    EXPECT_EQ(test::indexShownBy(*buffer), 3);
}

}  // namespace
}  // namespace qm
