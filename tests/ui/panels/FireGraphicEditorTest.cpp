#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <filesystem>

#include "GoldenImage.h"
#include "KitApplication.h"
#include "TempDir.h"
#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "media/FireGraphicStore.h"
#include "media/SFXStore.h"
#include "sources/OverlayStore.h"
#include "ui/panels/FireGraphicEditor.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using Move = LayerAnimation::Move;

std::string pageWithParams(const std::string& params) {
    return "<html><head><script type=\"application/json\" id=\"qm-params\">" + params +
           "</script></head><body></body></html>";
}

class FireGraphicEditorTest : public testing::Test {
  protected:
    void SetUp() override {
        test::kitApplication();
        fires = std::make_unique<FireGraphicStore>();
        overlays = std::make_unique<OverlayStore>();
        sounds = std::make_unique<SFXStore>(queue);
        // Both pages have a "title" parameter.
        ticker = *overlays->add("News Ticker", pageWithParams(R"([
            {"key":"title","label":"Headline","type":"text","default":"Breaking"},
            {"key":"speed","label":"Speed","type":"number","default":"4"}])"));
        lower = *overlays->add("Lower Third", pageWithParams(R"([
            {"key":"title","label":"Name","type":"text","default":"Guest"},
            {"key":"role","label":"Role","type":"text","default":""}])"));
        SFXItem ding{Uuid::generate(), "Ding", "ding.wav", false, SFXCategory::effect};
        sounds->appendGenerated(ding);
        dingID = ding.id;
    }

    std::unique_ptr<FireGraphicEditor> open(std::optional<FireGraphic> existing) {
        closes = 0;
        auto editor = std::make_unique<FireGraphicEditor>(
            *fires, *overlays, *sounds,
            [](const std::string& id) { return id == "still:logo" ? "Logo Bug" : id; },
            std::move(existing), [this] { ++closes; });
        editor->show();
        return editor;
    }

    static void choose(QComboBox* picker, const QString& text) {
        const int index = picker->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    }

    FireGraphic storedCue() {
        FireGraphic cue;
        cue.name = "Ticker";
        cue.overlayID = ticker.id;
        cue.config = {{"speed", "9"}};
        cue.center = {0.3, 0.7};
        cue.size = {0.4, 0.1};
        cue.durationSeconds = 7;         // not an entry of the picker
        cue.soundID = Uuid::generate();  // a deleted sound
        cue.enterMove = Move::fade;
        cue.enterDuration = 0.5;
        (void)fires->upsert(cue);
        return cue;
    }

    std::string fileText() { return test::readFile(fires->fileURL()); }

    test::ScopedDataDir data;
    ManualHostClock clock{0};
    ManualMainQueue queue{clock};
    std::unique_ptr<FireGraphicStore> fires;
    std::unique_ptr<OverlayStore> overlays;
    std::unique_ptr<SFXStore> sounds;
    OverlayItem ticker;
    OverlayItem lower;
    Uuid dingID;
    int closes = 0;
};

TEST_F(FireGraphicEditorTest, TitleButtonAndWhenCreateIsEnabled) {
    auto fresh = open(std::nullopt);
    EXPECT_EQ(fresh->title()->text(), "New fire graphic");
    EXPECT_EQ(fresh->saveButton()->text(), "Create");
    EXPECT_EQ(fresh->width(), FireGraphicEditor::kWidth);
    EXPECT_TRUE(fresh->saveButton()->isDefault());
    EXPECT_EQ(fresh->overlayPicker()->currentText(), "— pick —");
    EXPECT_FALSE(fresh->saveButton()->isEnabled());

    struct Case {
        const char* overlay;  // picked before the name is typed
        const char* name;
        bool enabled;
    };
    const Case cases[] = {
        {nullptr, "Ticker", false},
        {"News Ticker", "   \t", false},
        {"News Ticker", "  Ticker", true},
        {"— pick —", "Ticker", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = open(std::nullopt);
        if (c.overlay) choose(editor->overlayPicker(), QString::fromUtf8(c.overlay));
        editor->nameField()->setText(QString::fromUtf8(c.name));
        EXPECT_EQ(editor->saveButton()->isEnabled(), c.enabled);
    }
    // A name typed before the overlay is chosen stays, its spaces too.
    auto typed = open(std::nullopt);
    typed->nameField()->setText("  Ticker");
    choose(typed->overlayPicker(), "News Ticker");
    QTest::mouseClick(typed->saveButton(), Qt::LeftButton);
    EXPECT_EQ(fires->graphics().back().name, "  Ticker");

    const FireGraphic cue = storedCue();
    auto edit = open(cue);
    EXPECT_EQ(edit->title()->text(), "Edit fire graphic");
    EXPECT_EQ(edit->saveButton()->text(), "Save");

    FireGraphic media;
    media.name = "Logo";
    media.sourceID = "still:logo";
    auto mediaEditor = open(media);
    EXPECT_FALSE(mediaEditor->overlayPicker());
    ASSERT_TRUE(mediaEditor->mediaName());
    EXPECT_EQ(mediaEditor->mediaName()->text(), "Logo Bug");
    EXPECT_TRUE(mediaEditor->saveButton()->isEnabled());
}

TEST_F(FireGraphicEditorTest, ABlankNameTakesTheOverlaysAndValuesOfBothOverlaysAreSaved) {
    auto editor = open(std::nullopt);
    choose(editor->overlayPicker(), "News Ticker");
    EXPECT_EQ(editor->nameField()->text(), "News Ticker");
    ASSERT_EQ(editor->paramFields().size(), 2u);
    EXPECT_EQ(editor->paramFields()[0].second->text(), "Breaking");
    EXPECT_EQ(editor->paramFields()[0].second->placeholderText(), "Breaking");
    QTest::keyClicks(editor->paramFields()[0].second, " now");  // "title"
    choose(editor->overlayPicker(), "Lower Third");
    EXPECT_EQ(editor->nameField()->text(), "News Ticker") << "the name is kept";
    ASSERT_EQ(editor->paramFields().size(), 2u);
    EXPECT_EQ(editor->paramFields()[0].first, "title");
    EXPECT_EQ(editor->paramFields()[0].second->text(), "Breaking now");
    editor->paramFields()[1].second->clear();
    QTest::keyClicks(editor->paramFields()[1].second, "x");
    QTest::keyClick(editor->paramFields()[1].second, Qt::Key_Backspace);  // emptied: ""
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    ASSERT_EQ(fires->graphics().size(), 1u);
    const FireGraphic& saved = fires->graphics().front();
    EXPECT_EQ(saved.overlayID, lower.id);
    EXPECT_EQ(saved.name, "News Ticker");
    // "speed" was never edited: no key.
    EXPECT_EQ(saved.config,
              (std::map<std::string, std::string>{{"title", "Breaking now"}, {"role", ""}}));
    EXPECT_EQ(saved.center, (Point{0.5, 0.88}));
    EXPECT_EQ(saved.size, (Size{1.0, 0.2}));
}

TEST_F(FireGraphicEditorTest, SavingKeepsThePlacementFromTheCanvasAndUnknownTimings) {
    const FireGraphic cue = storedCue();
    auto editor = open(cue);
    EXPECT_EQ(editor->autoHidePicker()->currentIndex(), -1) << "7 s is no entry";
    EXPECT_EQ(editor->soundPicker()->currentIndex(), -1) << "the sound was deleted";
    EXPECT_EQ(editor->paramFields()[1].second->text(), "9");
    EXPECT_TRUE(editor->enterSlider()->isVisibleTo(editor.get()));
    EXPECT_EQ(editor->enterValue()->text(), "0.50s");
    EXPECT_FALSE(editor->exitSlider()->isVisibleTo(editor.get()));

    // The canvas saves a new place and look while the sheet is open.
    FireGraphic fromCanvas = *fires->find(cue.id);
    fromCanvas.center = {0.1, 0.2};
    fromCanvas.size = {0.3, 0.3};
    fromCanvas.state = LayerState("overlay:" + ticker.id.toString());
    (void)fires->upsert(fromCanvas);

    editor->nameField()->setText("Ticker 2");
    choose(editor->enterPicker(), "None (cut)");
    EXPECT_FALSE(editor->enterSlider()->isVisibleTo(editor.get()));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    const FireGraphic& saved = *fires->find(cue.id);
    EXPECT_EQ(saved.name, "Ticker 2");
    EXPECT_EQ(saved.center, fromCanvas.center);
    EXPECT_EQ(saved.size, fromCanvas.size);
    EXPECT_EQ(saved.state, fromCanvas.state);
    EXPECT_EQ(saved.durationSeconds, 7);
    EXPECT_EQ(saved.soundID, cue.soundID);
    EXPECT_EQ(saved.enterMove, Move::none);
    EXPECT_EQ(saved.enterDuration, 0.5) << "the hidden slider keeps its length";
    EXPECT_EQ(fires->graphics().size(), 1u);

    struct Pick {
        const char* label;
        double seconds;
    };
    for (const Pick& pick : {Pick{"Until dismissed", 0}, Pick{"2 min", 120}}) {
        SCOPED_TRACE(pick.label);
        auto again = open(*fires->find(cue.id));
        choose(again->autoHidePicker(), QString::fromUtf8(pick.label));
        choose(again->soundPicker(), "Ding");
        QTest::mouseClick(again->saveButton(), Qt::LeftButton);
        EXPECT_EQ(fires->find(cue.id)->durationSeconds, pick.seconds);
        EXPECT_EQ(fires->find(cue.id)->soundID, dingID);
    }
}

TEST_F(FireGraphicEditorTest, AMediaCueKeepsItsContentAndSlidersReadInTheCLocale) {
    FireGraphic media;
    media.name = "Logo";
    media.sourceID = "still:logo";
    media.overlayID = ticker.id;  // kept as it was, though no picker shows it
    media.config = {{"a", "b"}};
    auto editor = open(media);
    EXPECT_FALSE(editor->contentHeading());
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    choose(editor->exitPicker(), "Slide from left");
    editor->exitSlider()->setValue(FireGraphicEditor::kSliderSteps);
    EXPECT_EQ(editor->exitSlider()->maximum(), 1350);
    EXPECT_EQ(editor->exitValue()->text(), "1.50s") << "a point in any locale";
    QLocale::setDefault(previous);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    const FireGraphic& saved = *fires->find(media.id);
    EXPECT_EQ(saved.sourceID, "still:logo");
    EXPECT_EQ(saved.overlayID, ticker.id);
    EXPECT_EQ(saved.config, media.config);
    EXPECT_EQ(saved.exitMove, Move::slideLeft);
    EXPECT_DOUBLE_EQ(saved.exitDuration, 1.5);
    EXPECT_EQ(FireGraphicEditor::secondsText(0.35), "0.35s");
    EXPECT_DOUBLE_EQ(FireGraphicEditor::sliderSeconds(0), 0.15);
    EXPECT_DOUBLE_EQ(FireGraphicEditor::sliderSeconds(200), 0.35);
}

TEST_F(FireGraphicEditorTest, APageOverTheReadLimitHasNoContentSection) {
    const std::string big =
        pageWithParams(R"([{"key":"title","label":"Headline","type":"text","default":"x"}])") +
        std::string(5 * 1024 * 1024, ' ');
    const OverlayItem huge = *overlays->add("Huge", big);
    auto editor = open(std::nullopt);
    choose(editor->overlayPicker(), "Huge");
    EXPECT_FALSE(editor->contentHeading());
    EXPECT_TRUE(editor->paramFields().empty());
    EXPECT_TRUE(editor->saveButton()->isEnabled()) << "the overlay can still be chosen";
    EXPECT_TRUE(OverlayStore::params(*overlays->pageURL(huge)).empty());
    EXPECT_EQ(OverlayStore::params(*overlays->pageURL(ticker)).size(), 2u);
}

TEST_F(FireGraphicEditorTest, CancelWritesNothingAndAFailedSaveStaysOpenUntilARetryWorks) {
    const FireGraphic cue = storedCue();
    const std::string before = fileText();
    auto editor = open(cue);
    editor->nameField()->setText("Changed");
    QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(fires->find(cue.id)->name, "Ticker");

    // The folder refuses the write: the sheet stays open and says why.
    editor = open(std::nullopt);
    choose(editor->overlayPicker(), "News Ticker");
    const fs::path folder = fires->fileURL().parent_path();
    const fs::path aside = folder.string() + "-aside";
    fs::rename(folder, aside);
    test::writeFile(folder, "not a folder");
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(editor->errorLabel()->isVisibleTo(editor.get()));
    EXPECT_TRUE(editor->errorLabel()->text().startsWith("Couldn't save the cue: "));
    EXPECT_EQ(fires->graphics().size(), 2u) << "the change stays in memory";
    fs::remove(folder);
    fs::rename(aside, folder);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(fires->graphics().size(), 2u) << "the retry saves the same cue";
    EXPECT_NE(fileText().find("News Ticker"), std::string::npos);
}

TEST_F(FireGraphicEditorTest, GoldensOfANewOverlayCueAndAMediaCue) {
    QApplication::setCursorFlashTime(0);  // a steady text cursor
    auto editor = open(std::nullopt);
    choose(editor->overlayPicker(), "News Ticker");
    QCoreApplication::processEvents();
    editor->adjustSize();
    EXPECT_TRUE(test::matchesGolden(editor->grab().toImage(), "fire-graphic-editor-overlay"));
    FireGraphic media;
    media.name = "Logo";
    media.sourceID = "still:logo";
    media.enterMove = Move::pop;
    auto mediaEditor = open(media);
    mediaEditor->adjustSize();
    EXPECT_TRUE(test::matchesGolden(mediaEditor->grab().toImage(), "fire-graphic-editor-media"));
}

}  // namespace
}  // namespace qm
