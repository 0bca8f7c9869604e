#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include "OnboardingFixture.h"
#include "QtEvents.h"
#include "TempDir.h"
#include "ai/AIConfig.h"
#include "platform/virtualcam/FakeVirtualCameraBackend.h"
#include "render/CompositorEngine.h"
#include "shell/onboarding/AIKeyField.h"
#include "shell/onboarding/AIPage.h"
#include "shell/onboarding/CameraPage.h"
#include "shell/onboarding/CanvasPage.h"
#include "shell/onboarding/ObButtons.h"
#include "shell/onboarding/ObCard.h"
#include "shell/onboarding/OnboardingPalette.h"
#include "shell/onboarding/RecordingPage.h"
#include "shell/onboarding/SourcePage.h"
#include "shell/onboarding/StatusChip.h"
#include "switcher/SwitcherEngine.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/SegmentedPicker.h"

namespace qm {
namespace {

template <class Page>
void showPage(Page& page) {
    page.resize(609, 520);
    page.show();
    QCoreApplication::processEvents();
}

TEST(OnboardingCanvasPage, ACardSetsTheCanvasUnlessARecordingRuns) {
    struct Case {
        bool recording;
        CanvasSize card;
        CanvasSize after;
    };
    const Case cases[] = {{false, CanvasSize::qhd1440, CanvasSize::qhd1440},
                          {false, CanvasSize::uhd4k, CanvasSize::uhd4k},
                          {false, CanvasSize::hd1080, CanvasSize::hd1080},
                          {true, CanvasSize::uhd4k, CanvasSize::hd1080}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.card)) + (c.recording ? " recording" : ""));
        test::OnboardingFixture o;
        AppModel& model = o.model();
        CanvasPage page(model.settings(), model.recording());
        showPage(page);
        if (c.recording) {
            model.recording().toggleRecording();
            o.settle();
            ASSERT_TRUE(model.recording().isRecording());
        }
        EXPECT_EQ(page.notice()->isVisible(), c.recording);
        QTest::mouseClick(page.card(c.card), Qt::LeftButton);
        o.settle();
        EXPECT_EQ(model.settings().canvasSize(), c.after);
        const CanvasDimensions pixels = dimensions(c.after);
        EXPECT_EQ(model.engine().canvasSize(), std::make_pair(pixels.width, pixels.height));
        if (!c.recording) {
            EXPECT_EQ(o.f.settings.stringValue("Quillmarrow.canvasSize"),
                      std::string(rawValue(c.after)));
        }
        for (CanvasSize size : kAllCanvasSizes) {
            EXPECT_EQ(page.card(size)->selected(), size == c.after);
            EXPECT_EQ(page.chip(size) != nullptr, size == CanvasSize::hd1080);
        }
        if (c.recording) {
            model.recording().toggleRecording();
            ASSERT_TRUE(o.f.pumpUntil([&] { return !model.recording().isRecording(); }));
        }
    }
}

TEST(OnboardingCanvasPage, PreviewsGrowFrom1080pTo4K) {
    test::OnboardingFixture o;
    AppModel& model = o.model();
    CanvasPage page(model.settings(), model.recording());
    showPage(page);
    for (CanvasSize size : kAllCanvasSizes) {
        QWidget* preview = page.preview(size);
        EXPECT_EQ(preview->height(), 86);
        // The well's height shows in its picture: the rows of one column left of the label
        // that are the well's colour.
        const QImage image = preview->grab().toImage();
        int rows = 0;
        for (int y = 0; y < image.height(); ++y)
            if (QColor(image.pixel(image.width() / 2 - 40, y)).rgb() == obWell().rgb()) ++rows;
        EXPECT_NEAR(rows, CanvasPage::kPreviewHeights[std::size_t(size)], 2);
    }
}

class OnboardingRecordingPage : public testing::Test {
  protected:
    void SetUp() override {
        model = &o.model();
        page =
            std::make_unique<RecordingPage>(model->settings(), model->recording(), o.folderPanel());
        showPage(*page);
    }
    void refresh() {
        o.settle();
        page->refresh();
    }
    test::OnboardingFixture o;
    AppModel* model = nullptr;
    std::unique_ptr<RecordingPage> page;
    test::TempDir dir;
};

TEST_F(OnboardingRecordingPage, AChosenFolderIsKeptUntilUseDefault) {
    const auto defaultFolder = model->recording().recordingsFolderURL();
    EXPECT_FALSE(page->useDefaultButton()->isVisible());
    EXPECT_EQ(page->folderPath()->fullText().toStdString(), defaultFolder.string());
    o.panelAnswer = dir.path() / "Shows";
    QTest::mouseClick(page->changeButton(), Qt::LeftButton);
    refresh();
    EXPECT_EQ(model->recording().recordingsFolderPath(), (dir.path() / "Shows").string());
    EXPECT_EQ(o.f.settings.stringValue("Quillmarrow.recordingsFolder"),
              (dir.path() / "Shows").string());
    EXPECT_EQ(page->folderPath()->fullText().toStdString(), (dir.path() / "Shows").string());
    EXPECT_TRUE(page->useDefaultButton()->isVisible());
    QTest::mouseClick(page->useDefaultButton(), Qt::LeftButton);
    refresh();
    EXPECT_EQ(model->recording().recordingsFolderPath(), "");
    EXPECT_EQ(page->folderPath()->fullText().toStdString(), defaultFolder.string());
    EXPECT_FALSE(page->useDefaultButton()->isVisible());
}

TEST_F(OnboardingRecordingPage, CancelChangesNothingAndThePanelStartsInTheFolderInUse) {
    const auto inUse = model->recording().recordingsFolderURL();
    QTest::mouseClick(page->changeButton(), Qt::LeftButton);
    refresh();
    ASSERT_EQ(o.panelStarts.size(), 1u);
    EXPECT_EQ(o.panelStarts[0], inUse);
    EXPECT_EQ(model->recording().recordingsFolderPath(), "");
    EXPECT_FALSE(o.f.settings.stringValue("Quillmarrow.recordingsFolder").has_value() &&
                 !o.f.settings.stringValue("Quillmarrow.recordingsFolder")->empty());
}

TEST_F(OnboardingRecordingPage, AnUnwritableChoiceShowsTheDefaultFolderWithUseDefault) {
    const auto defaultFolder = model->recording().recordingsFolderURL();
    std::ofstream(dir.path() / "file") << "x";
    o.panelAnswer = dir.path() / "file" / "below";
    QTest::mouseClick(page->changeButton(), Qt::LeftButton);
    refresh();
    EXPECT_EQ(model->recording().recordingsFolderPath(), (dir.path() / "file" / "below").string());
    EXPECT_EQ(page->folderPath()->fullText().toStdString(), defaultFolder.string());
    EXPECT_TRUE(page->useDefaultButton()->isVisible());
}

TEST_F(OnboardingRecordingPage, SegmentsStoreSecondsAndAnOddLengthSelectsNone) {
    EXPECT_FALSE(model->settings().replayEnabled());
    EXPECT_FALSE(page->lengthPicker()->isVisible());
    EXPECT_FALSE(page->memoryNote()->isVisible());
    QTest::mouseClick(page->replaySwitch(), Qt::LeftButton);
    refresh();
    EXPECT_TRUE(model->settings().replayEnabled());
    ASSERT_TRUE(page->lengthPicker()->isVisible());
    EXPECT_TRUE(page->memoryNote()->isVisible());
    EXPECT_EQ(page->lengthPicker()->accessibleName(), "Keep the last");
    QTest::mouseClick(page->lengthPicker()->button(2), Qt::LeftButton);
    refresh();
    EXPECT_EQ(model->settings().replayDuration(), 120);
    EXPECT_EQ(page->lengthPicker()->current(), 2);
    model->settings().setReplayDuration(90);
    refresh();
    EXPECT_EQ(page->lengthPicker()->current(), -1);
}

using ExtensionKind = SystemExtensionManager::Status::Kind;

TEST(OnboardingCameraPage, EachStatusHasItsChipButtonAndNote) {
    struct Case {
        SystemExtensionManager::Status status;
        StatusChip::Kind chip;
        const char* text;
        bool install;
        bool approval;
    };
    const Case cases[] = {
        {{ExtensionKind::unknown, ""}, StatusChip::Kind::off, "Not installed yet", true, false},
        {{ExtensionKind::activating, ""}, StatusChip::Kind::wait, "Installing…", true, false},
        {{ExtensionKind::needsUserApproval, ""},
         StatusChip::Kind::wait,
         "Waiting for approval in the password prompt",
         false,
         true},
        {{ExtensionKind::activated, ""},
         StatusChip::Kind::ok,
         "Installed — pick it in your call app's camera menu",
         false,
         false},
        {{ExtensionKind::failed, "<b>modprobe</b>: not found"},
         StatusChip::Kind::fail,
         "<b>modprobe</b>: not found",
         true,
         false},
    };
    test::OnboardingFixture o;
    o.f.ports.virtualCameraBackend =
        std::make_shared<FakeVirtualCameraBackend>(std::make_shared<FakeVirtualCameraState>());
    AppModel& model = o.model();
    CameraPage page(model.devices(), model.extensionManager(), {});
    showPage(page);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        model.extensionManager()->onStatusChange(c.status);
        o.settle();
        EXPECT_EQ(page.chip()->kind(), c.chip);
        EXPECT_EQ(page.chip()->text().toStdString(), c.text);
        EXPECT_EQ(page.installButton()->isVisible(), c.install);
        EXPECT_EQ(page.note()->text().toStdString(),
                  c.approval ? CameraPage::kApprovalNote : CameraPage::kStandardNote);
        EXPECT_EQ(page.note()->textFormat(), Qt::PlainText);
    }
}

TEST(OnboardingCameraPage, ComingOnScreenRecognisesAnInstalledCameraFromUnknownOrFailedOnly) {
    struct Case {
        ExtensionKind before;
        bool present;
        ExtensionKind after;
    };
    const Case cases[] = {
        {ExtensionKind::unknown, true, ExtensionKind::activated},
        {ExtensionKind::failed, true, ExtensionKind::activated},
        {ExtensionKind::activating, true, ExtensionKind::activating},
        {ExtensionKind::needsUserApproval, true, ExtensionKind::needsUserApproval},
        {ExtensionKind::unknown, false, ExtensionKind::unknown},
        {ExtensionKind::activated, false, ExtensionKind::activated}};
    test::OnboardingFixture o;
    auto camera = std::make_shared<FakeVirtualCameraState>();
    o.f.ports.virtualCameraBackend = std::make_shared<FakeVirtualCameraBackend>(camera);
    AppModel& model = o.model();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.before) * 2 + c.present);
        {
            std::lock_guard guard(camera->lock);
            camera->names = {};
        }
        model.extensionManager()->onStatusChange({c.before, "x"});
        o.settle();
        if (c.present) {
            std::lock_guard guard(camera->lock);
            camera->names = {"Quillmarrow"};
        }
        CameraPage page(model.devices(), model.extensionManager(), {});
        EXPECT_EQ(model.devices().extensionStatus().kind, c.after);
    }
}

TEST(OnboardingCameraPage, InstallTwiceLogsAndAsksTwice) {
    test::TempDir dir;
    const auto script = dir.path() / "pkexec";
    const auto requests = dir.path() / "requests";
    std::ofstream(script) << "#!/bin/sh\necho \"$@\" >> '" << requests.string() << "'\nsleep 5\n";
    chmod(script.c_str(), 0755);
    test::OnboardingFixture o;
    o.f.ports.virtualCameraBackend =
        std::make_shared<FakeVirtualCameraBackend>(std::make_shared<FakeVirtualCameraState>());
    o.f.ports.extensionPrograms = {QString::fromStdString(script.string()), "/usr/sbin/modprobe"};
    AppModel& model = o.model();
    CameraPage page(model.devices(), model.extensionManager(),
                    [&model](const std::string& line) { model.messageLog().append(line); });
    showPage(page);
    auto lines = [&] {
        std::ifstream in(requests);
        std::vector<std::string> read;
        for (std::string line; std::getline(in, line);) read.push_back(line);
        return read;
    };
    // Both presses come before the manager's reports reach the page.
    QTest::mouseClick(page.installButton(), Qt::LeftButton);
    ASSERT_TRUE(page.installButton()->isVisible());
    QTest::mouseClick(page.installButton(), Qt::LeftButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return lines().size() >= 2; }, 20));
    EXPECT_EQ(std::count(model.messageLog().lines().begin(), model.messageLog().lines().end(),
                         std::string(CameraPage::kRequestLine)),
              2);
}

TEST(OnboardingCameraPage, TheAnswerOfThePromptEndsInstalledOrFailedWithInstall) {
    struct Case {
        int exitCode;
        bool nodeAppears;
        StatusChip::Kind chip;
        const char* text;
        bool install;
    };
    const Case cases[] = {
        {0, true, StatusChip::Kind::ok, "Installed — pick it in your call app's camera menu",
         false},
        {126, false, StatusChip::Kind::fail, "Authorization was dismissed.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exitCode);
        test::TempDir dir;
        const auto script = dir.path() / "pkexec";
        std::ofstream(script) << "#!/bin/sh\nexit " << c.exitCode << "\n";
        chmod(script.c_str(), 0755);
        test::OnboardingFixture o;
        auto camera = std::make_shared<FakeVirtualCameraState>();
        o.f.ports.virtualCameraBackend = std::make_shared<FakeVirtualCameraBackend>(camera);
        o.f.ports.extensionPrograms = {QString::fromStdString(script.string()),
                                       "/usr/sbin/modprobe"};
        AppModel& model = o.model();
        CameraPage page(model.devices(), model.extensionManager(), {});
        showPage(page);
        QTest::mouseClick(page.installButton(), Qt::LeftButton);
        ASSERT_TRUE(test::processEventsUntil(
            [&] {
                o.f.queue.advance(0.1);
                const auto kind = model.devices().extensionStatus().kind;
                if (kind == ExtensionKind::needsUserApproval && c.nodeAppears) {
                    std::lock_guard guard(camera->lock);
                    camera->names = {"Quillmarrow"};
                    camera->nodes = {{0, "/dev/video0", "Quillmarrow"}};
                }
                return kind == ExtensionKind::activated || kind == ExtensionKind::failed;
            },
            20));
        o.settle();
        EXPECT_EQ(page.chip()->kind(), c.chip);
        EXPECT_EQ(page.chip()->text().toStdString(), c.text);
        EXPECT_EQ(page.installButton()->isVisible(), c.install);
    }
}

class OnboardingAIPage : public testing::Test {
  protected:
    void SetUp() override { model = &o.model(); }
    void open() {
        page = std::make_unique<AIPage>(model->ai(), o.f.queue);
        showPage(*page);
    }
    test::OnboardingFixture o;
    AppModel* model = nullptr;
    std::unique_ptr<AIPage> page;
};

TEST_F(OnboardingAIPage, WhatIsTypedSelectsTheCardAtOnceAndIsStoredAsTyped) {
    struct Case {
        const char* typed;
        bool set;
    };
    const Case cases[] = {{"", false}, {"   ", false}, {"\t", false},
                          {"k", true}, {"k ", true},   {" k", true}};
    open();
    AIKeyField* field = page->field(AIProvider::anthropic);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        field->setFocus();
        field->selectAll();
        field->del();
        field->insert(QString::fromUtf8(c.typed));
        EXPECT_EQ(page->card(AIProvider::anthropic)->selected(), c.set);
        EXPECT_EQ(page->checkMark(AIProvider::anthropic)->isVisible(), c.set);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(model->ai().anthropicKey().toStdString(), c.typed);
    }
    EXPECT_FALSE(page->card(AIProvider::google)->selected());
}

TEST_F(OnboardingAIPage, AKeyTypedOutIsOneWriteOnceTheFieldIsStill) {
    open();
    int writes = 0;
    QObject::connect(&model->ai(), &AIConfig::googleKeyChanged, [&] { ++writes; });
    AIKeyField* field = page->field(AIProvider::google);
    field->setFocus();
    QTest::keyClicks(field, QString(40, QChar('g')));
    EXPECT_TRUE(page->card(AIProvider::google)->selected());
    EXPECT_EQ(writes, 0);
    o.f.queue.advance(AIKeyField::kStillSeconds * 0.9);
    EXPECT_EQ(writes, 0);
    o.f.queue.advance(AIKeyField::kStillSeconds * 0.2);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(model->ai().googleKey(), QString(40, QChar('g')));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(writes, 1);

    // Each other way out writes what is typed at once.
    QTest::keyClicks(field, "h");
    field->clearFocus();
    EXPECT_EQ(writes, 2);
    QTest::keyClicks(page->field(AIProvider::elevenlabs), "e");
    page.reset();
    EXPECT_EQ(model->ai().elevenlabsKey(), "e");
}

TEST_F(OnboardingAIPage, OnTheRealClockAStillFieldIsWritten) {
    QtMainQueue realQueue;
    AIPage real(model->ai(), realQueue);
    showPage(real);
    AIKeyField* field = real.field(AIProvider::anthropic);
    field->setFocus();
    QTest::keyClicks(field, "sk-ant-still");
    EXPECT_TRUE(
        test::processEventsUntil([&] { return model->ai().anthropicKey() == "sk-ant-still"; }, 20));
}

TEST_F(OnboardingAIPage, AStoredKeyShowsMaskedWithItsCardSelected) {
    model->ai().setApiKey(AIProvider::elevenlabs, "sk_stored");
    open();
    AIKeyField* field = page->field(AIProvider::elevenlabs);
    EXPECT_EQ(field->text(), "sk_stored");
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(page->card(AIProvider::elevenlabs)->selected());
    EXPECT_FALSE(page->card(AIProvider::anthropic)->selected());
}

class OnboardingSourcePage : public testing::Test {
  protected:
    void open() {
        model = &o.model();
        page = std::make_unique<SourcePage>(model->library(), model->switcher(), model->devices(),
                                            o.f.queue, [this] { model->refreshDevices(); });
        showPage(*page);
    }
    void settle() {
        o.settle();
        QCoreApplication::processEvents();
    }
    int previewLayersOf(const std::string& sourceID) {
        const auto& layers = model->switcher().previewScene().layers;
        return int(std::count_if(layers.begin(), layers.end(),
                                 [&](const LayerState& l) { return l.sourceID == sourceID; }));
    }
    test::OnboardingFixture o;
    AppModel* model = nullptr;
    std::unique_ptr<SourcePage> page;
};

TEST_F(OnboardingSourcePage, RescanListsCamerasAndAddPutsOneLayerOnPreview) {
    open();
    EXPECT_TRUE(page->emptyCard()->isVisible());
    EXPECT_FALSE(page->list()->isVisible());
    o.f.cameras.addCamera("usb-1", "Desk <b>Camera</b>", {});
    o.f.cameras.addCamera("usb-2", "Side Camera", {});
    QTest::mouseClick(page->rescanButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(page->emptyCard()->isVisible());
    ASSERT_EQ(page->cameraCards().size(), 2);
    QTest::mouseClick(page->addButton(0), Qt::LeftButton);
    settle();
    EXPECT_TRUE(page->cameraCards()[0]->selected());
    EXPECT_FALSE(page->cameraCards()[1]->selected());
    EXPECT_TRUE(page->addButton(1));
    EXPECT_EQ(previewLayersOf("camera:usb-1"), 1);
    EXPECT_TRUE(model->library().sourceWithID("camera:usb-1"));

    // Entered again, every card offers Add; pressing it adds no second source or layer.
    open();
    ASSERT_TRUE(page->addButton(0));
    QTest::mouseClick(page->addButton(0), Qt::LeftButton);
    settle();
    EXPECT_EQ(previewLayersOf("camera:usb-1"), 1);
    EXPECT_EQ(std::count_if(model->library().sources().begin(), model->library().sources().end(),
                            [](const auto& s) { return s->id() == "camera:usb-1"; }),
              1);
    EXPECT_TRUE(page->cameraCards()[0]->selected());
}

TEST_F(OnboardingSourcePage, ManyCamerasScrollWithinTheLimitAndTheFootnoteStaysBelow) {
    for (int i = 0; i < 12; ++i)
        o.f.cameras.addCamera("usb-" + std::to_string(i), "Camera " + std::to_string(i), {});
    o.model().refreshDevices();
    open();
    settle();
    ASSERT_EQ(page->cameraCards().size(), 12);
    EXPECT_EQ(page->list()->height(), SourcePage::kListMaxHeight);
    EXPECT_TRUE(page->list()->verticalScrollBar()->isVisible());
    EXPECT_GE(page->footnote()->geometry().top(), page->list()->geometry().bottom());
    EXPECT_TRUE(page->footnote()->isVisible());

    // On a shorter page the list gives way and everything under it stays inside the page.
    page->resize(609, 440);
    QCoreApplication::processEvents();
    EXPECT_LT(page->list()->height(), SourcePage::kListMaxHeight);
    EXPECT_GE(page->list()->height(), SourcePage::kListMinHeight);
    EXPECT_GE(page->footnote()->geometry().top(), page->list()->geometry().bottom());
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible()) {
            EXPECT_LE(child->geometry().bottom(), page->height());
        }
}

}  // namespace
}  // namespace qm
