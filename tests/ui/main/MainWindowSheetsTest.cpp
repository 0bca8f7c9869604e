/*
 * Checks that the main window's dialog sheets follow model state. A test sets a stream editor
 * request, a pending cue or the first-run flag on the model, then looks at the dialog that the
 * view's sheets object holds for it. The other direction is checked too: closing a dialog by
 * button, by reject or through the editor's close callback must clear the state that opened it.
 * Closed dialogs go away by deferred deletion, so tests deliver those events by hand before they
 * expect a null sheet.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "MainWindowFixture.h"
#include "media/FireGraphicStore.h"
#include "ui/main/MainView.h"
#include "ui/main/MainWindowSheets.h"
#include "ui/main/MixerArea.h"
#include "ui/panels/FireGraphicEditor.h"
#include "ui/panels/StreamDestinationEditor.h"

namespace qm {
namespace {

// Members are destroyed in reverse order, so the view goes before the fixture that owns the model
// it shows. Tests that need another context or model drop the view and build a new one.
class MainWindowSheetsTest : public testing::Test {
  protected:
    void SetUp() override { showView(); }

    // Also called from a test body after the old model is gone: build() runs again and the model
    // pointer is refreshed before the new view is made. A failed ASSERT here leaves this helper
    // but not the test that called it.
    void showView() {
        model = &fixture.f.build();
        view = std::make_unique<MainView>(fixture.context());
        view->resize(1280, 800);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // Asked anew on each call, because a new request replaces the dialog and a kept pointer would
    // go stale.
    QDialog* sheet() const { return view->sheets()->streamEditorSheet(); }
    // Null both when no sheet is open and when the open sheet holds no stream editor, so one
    // ASSERT_TRUE covers the two.
    StreamDestinationEditor* editor() const {
        return sheet() ? sheet()->findChild<StreamDestinationEditor*>() : nullptr;
    }

    test::MainWindowFixture fixture;
    AppModel* model = nullptr;
    std::unique_ptr<MainView> view;
};

TEST_F(MainWindowSheetsTest, EachStreamEditorRequestOpensAFreshEditorAndClosingClearsIt) {
    EXPECT_EQ(sheet(), nullptr);
    StreamDestination studio;
    studio.name = "Studio Feed";
    // Kept in a variable because the same request is set again further down, after it has been
    // cleared, and has to open a sheet that second time too.
    StreamEditorRequest edit{Uuid::generate(), studio};
    model->streamingController().setStreamEditorRequest(edit);
    ASSERT_TRUE(editor());
    EXPECT_EQ(sheet()->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet()->isVisible());
    EXPECT_EQ(editor()->editor().existing(), studio);
    EXPECT_EQ(editor()->nameField()->text(), "Studio Feed");

    // A new request replaces the open editor by a fresh one, for a new destination.
    const QPointer<StreamDestinationEditor> first = editor();
    // No stored destination goes with this request, which is how the editor knows it is making a
    // new one; existing() must then be empty instead of still holding the studio feed.
    model->streamingController().setStreamEditorRequest(
        StreamEditorRequest{Uuid::generate(), std::nullopt});
    ASSERT_TRUE(editor());
    EXPECT_NE(editor(), first.data());
    EXPECT_EQ(editor()->editor().existing(), std::nullopt);
    // deleteLater() acts when its event is delivered, and no event loop runs in the test body.
    // Without this call the QPointer would still point at the replaced editor.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    // The replaced sheet goes away without clearing the request, which by now belongs to the new
    // editor.
    EXPECT_TRUE(model->streamingController().streamEditorRequest().has_value());

    editor()->cancelButton()->click();
    EXPECT_EQ(model->streamingController().streamEditorRequest(), std::nullopt);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sheet(), nullptr);

    // Closed by the window system (Escape) instead of its buttons: the request clears too.
    model->streamingController().setStreamEditorRequest(edit);
    ASSERT_TRUE(sheet());
    // QDialog turns Escape into reject(), so this takes the same path as the key without depending
    // on keyboard focus.
    sheet()->reject();
    EXPECT_EQ(model->streamingController().streamEditorRequest(), std::nullopt);
}

// Follows a pending cue through opening, repeating, replacing and closing. The fixture's editor
// factory records the arguments of each call in cueEditors, so the size of that list tells how
// many editors were made.
TEST_F(MainWindowSheetsTest, ACueWaitingForTheEditorOpensItOnTheStoresAndClosingClearsIt) {
    EXPECT_EQ(view->sheets()->cueEditorSheet(), nullptr);
    FireGraphic lowerThird;
    lowerThird.name = "Guest lower third";
    model->cues().setPendingFireGraphicEdit(lowerThird);
    QDialog* sheet = view->sheets()->cueEditorSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->findChild<QWidget*>("FireGraphicEditor"));
    ASSERT_EQ(fixture.cueEditors.size(), 1u);
    // Compared by address: the editor must work on the model's own stores, or a save would not
    // reach the rest of the app.
    EXPECT_EQ(fixture.cueEditors[0].store, &model->fireStore());
    EXPECT_EQ(fixture.cueEditors[0].overlayStore, &model->overlayStore());
    EXPECT_EQ(fixture.cueEditors[0].cue.id, lowerThird.id);
    EXPECT_EQ(fixture.cueEditors[0].cue.name, "Guest lower third");

    // Other cue state changes keep the open editor; another cue gets a fresh one.
    model->cues().setPendingFireGraphicEdit(lowerThird);
    // Same dialog pointer and still one recorded editor: setting a cue with the same id again must
    // not rebuild the sheet, as that would throw away what the user has typed.
    EXPECT_EQ(view->sheets()->cueEditorSheet(), sheet);
    EXPECT_EQ(fixture.cueEditors.size(), 1u);
    FireGraphic countdown;
    countdown.name = "Countdown";
    model->cues().setPendingFireGraphicEdit(countdown);
    ASSERT_TRUE(view->sheets()->cueEditorSheet());
    EXPECT_NE(view->sheets()->cueEditorSheet(), sheet);
    ASSERT_EQ(fixture.cueEditors.size(), 2u);
    EXPECT_EQ(fixture.cueEditors[1].cue.id, countdown.id);
    // Closing the first cue's sheet must not clear the second cue, which is already pending when
    // the swap takes place.
    EXPECT_TRUE(model->cues().pendingFireGraphicEdit().has_value());

    // The editor closing its sheet (save or cancel) clears the cue; so does Escape.
    fixture.closeCueEditor();
    EXPECT_EQ(model->cues().pendingFireGraphicEdit(), std::nullopt);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->sheets()->cueEditorSheet(), nullptr);
    model->cues().setPendingFireGraphicEdit(countdown);
    ASSERT_TRUE(view->sheets()->cueEditorSheet());
    view->sheets()->cueEditorSheet()->reject();
    EXPECT_EQ(model->cues().pendingFireGraphicEdit(), std::nullopt);
    // The cues were handed over as pending but never stored, so opening and closing their editors
    // must leave the store empty.
    EXPECT_EQ(model->fireStore().graphics().size(), 0u);
}

// A placeholder has no buttons of its own to close the sheet. Were that sheet window modal, it
// would block input to the main window, so it has to be non-modal while reject() still clears the
// cue.
TEST_F(MainWindowSheetsTest, APlaceholderInASheetNeverHoldsTheWindow) {
    // The view from SetUp goes first; otherwise two views would react to the same model.
    view.reset();
    MainWindowContext context = fixture.context();
    context.makeCueEditor = [](FireGraphicStore&, OverlayStore&, const FireGraphic&,
                               std::function<void()>) {
        return makeSlotPlaceholder("FireGraphicEditor");
    };
    view = std::make_unique<MainView>(context);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    model->cues().setPendingFireGraphicEdit(FireGraphic{});
    QDialog* sheet = view->sheets()->cueEditorSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::NonModal);
    EXPECT_NE(QApplication::activeModalWidget(), sheet);
    sheet->reject();
    EXPECT_EQ(model->cues().pendingFireGraphicEdit(), std::nullopt);
}

// Flag and sheet are tied both ways: setting the flag opens the guide, dismissing the guide resets
// the flag, and resetting the flag closes the guide.
TEST_F(MainWindowSheetsTest, TheFirstRunGuideIsOpenExactlyWhileTheModelShowsIt) {
    EXPECT_EQ(view->sheets()->onboardingSheet(), nullptr);
    model->settings().setShowOnboarding(true);
    QDialog* guide = view->sheets()->onboardingSheet();
    ASSERT_TRUE(guide);
    EXPECT_TRUE(guide->isVisible());
    EXPECT_EQ(guide->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(guide->findChild<QWidget*>("OnboardingView"));
    guide->reject();
    EXPECT_FALSE(model->settings().showOnboarding());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->sheets()->onboardingSheet(), nullptr);

    // The model closing the guide closes the sheet.
    model->settings().setShowOnboarding(true);
    ASSERT_TRUE(view->sheets()->onboardingSheet());
    model->settings().setShowOnboarding(false);
    // The sheet must read as null at once here, with no deferred deletes delivered in between.
    EXPECT_EQ(view->sheets()->onboardingSheet(), nullptr);
}

TEST_F(MainWindowSheetsTest, AFirstStartOpensTheGuideWithTheWindow) {
    view.reset();
    // The order matters: the view refers to the model, so it goes first, and the stored setting is
    // changed before showView() builds the model that reads it.
    fixture.f.model.reset();
    fixture.f.settings.setBool("Quillmarrow.onboardingDone", false);
    showView();
    EXPECT_TRUE(model->settings().showOnboarding());
    ASSERT_TRUE(view->sheets()->onboardingSheet());
    EXPECT_TRUE(view->sheets()->onboardingSheet()->isVisible());
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// The real editor in the main window's sheet: a saved change reaches the store and its file, and
// the request is cleared when the sheet closes.
TEST_F(MainWindowSheetsTest, TheCueEditorSavesIntoTheModelsStoreAndFile) {
    // Replaces the view from SetUp, because the editor factory is part of the context that a view
    // is constructed with.
    view.reset();
    MainWindowContext context = fixture.context();
    context.makeCueEditor = [this](FireGraphicStore& store, OverlayStore& overlays,
                                   const FireGraphic& cue, std::function<void()> close) {
        // The close callback is moved into the editor, which calls it after a save; that is how
        // the sheet closes and the pending cue gets cleared.
        return new FireGraphicEditor(
            store, overlays, model->sfxStore(),
            [this](const std::string& id) { return model->library().displayNameForSource(id); },
            cue, std::move(close));
    };
    view = std::make_unique<MainView>(context);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    FireGraphic cue;
    cue.name = "Logo";
    cue.sourceID = "still:logo";
    (void)model->fireStore().upsert(cue);
    // The cue is already in the store at this point, so the save has to update the entry with this
    // id.
    model->cues().setPendingFireGraphicEdit(cue);
    QDialog* sheet = view->sheets()->cueEditorSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    auto* editor = sheet->findChild<FireGraphicEditor*>();
    ASSERT_TRUE(editor);
    editor->nameField()->setText("Logo bug");
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    EXPECT_EQ(model->fireStore().find(cue.id)->name, "Logo bug");
    // Read back from disk, since a changed name in memory alone would not show that the store
    // wrote its file.
    EXPECT_NE(test::readFile(model->fireStore().fileURL()).find("Logo bug"), std::string::npos);
    EXPECT_EQ(model->cues().pendingFireGraphicEdit(), std::nullopt);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->sheets()->cueEditorSheet(), nullptr);
}

}  // namespace
}  // namespace qm
