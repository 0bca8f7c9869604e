/*
 * Sets stream editor requests on the model and checks that the main view opens, replaces and
 * closes the matching dialog. The request and the dialog are tied both ways: a new request opens
 * an editor, and closing the dialog clears the request. Closed dialogs are deleted later, so the
 * tests flush deferred deletes before they check that one is gone.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "MainWindowFixture.h"
#include "ui/main/EditorSheets.h"
#include "ui/main/MainView.h"
#include "ui/main/MixerArea.h"
#include "ui/panels/StreamDestinationEditor.h"

namespace qm {
namespace {

class EditorSheetsTest : public testing::Test {
  protected:
    void SetUp() override {
        model = &fixture.f.build();
        view = std::make_unique<MainView>(fixture.context());
        view->resize(1280, 800);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    QDialog* sheet() const { return view->mixerArea().sheets().streamEditorSheet(); }
    // Searches the current sheet on each call, so it gives null when no sheet is open and the new
    // editor after a replacement.
    StreamDestinationEditor* editor() const {
        return sheet() ? sheet()->findChild<StreamDestinationEditor*>() : nullptr;
    }

    test::MainWindowFixture fixture;
    AppModel* model = nullptr;
    std::unique_ptr<MainView> view;
};

TEST_F(EditorSheetsTest, EachStreamEditorRequestOpensAFreshEditorAndClosingClearsIt) {
    EXPECT_EQ(sheet(), nullptr);
    StreamDestination studio;
    studio.name = "Studio Feed";
    StreamEditorRequest edit{Uuid::generate(), studio};
    model->setStreamEditorRequest(edit);
    ASSERT_TRUE(editor());
    EXPECT_EQ(sheet()->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet()->isVisible());
    EXPECT_EQ(editor()->editor().existing(), studio);
    EXPECT_EQ(editor()->nameField()->text(), "Studio Feed");

    // A new request replaces the open editor by a fresh one, for a new destination.
    const QPointer<StreamDestinationEditor> first = editor();
    model->setStreamEditorRequest(StreamEditorRequest{Uuid::generate(), std::nullopt});
    ASSERT_TRUE(editor());
    EXPECT_NE(editor(), first.data());
    EXPECT_EQ(editor()->editor().existing(), std::nullopt);
    // Deferred deletes are sent explicitly, because the test runs inside no event loop that would
    // get to them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    // Closing the replaced sheet must not clear the request that opened the new one.
    EXPECT_TRUE(model->streamEditorRequest().has_value());

    editor()->cancelButton()->click();
    EXPECT_EQ(model->streamEditorRequest(), std::nullopt);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The request clears at once on cancel, but the sheet is checked only after its deferred
    // delete has run.
    EXPECT_EQ(sheet(), nullptr);

    // Closed by the window system (Escape) instead of its buttons: the request clears too.
    model->setStreamEditorRequest(edit);
    // This is the first request again with the same id, and it opens a sheet because the request
    // was cleared in between.
    ASSERT_TRUE(sheet());
    sheet()->reject();
    EXPECT_EQ(model->streamEditorRequest(), std::nullopt);
}

}  // namespace
}  // namespace qm
