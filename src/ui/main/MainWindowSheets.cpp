#include "ui/main/MainWindowSheets.h"

#include <QVBoxLayout>

#include "app/CueController.h"
#include "app/StreamingController.h"
#include "app/StudioSettings.h"
#include "ui/kit/SlotPlaceholder.h"
#include "ui/panels/StreamDestinationEditor.h"

namespace qm {

namespace {

// A placeholder has nothing to answer with, so its sheet never holds the window.
QDialog* makeSheet(QWidget& window, QWidget* content) {
    auto* sheet = new QDialog(&window);
    sheet->setWindowModality(isSlotPlaceholder(*content) ? Qt::NonModal : Qt::WindowModal);
    sheet->setWindowTitle(content->windowTitle());
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content);
    return sheet;
}

// `open` would make any sheet window-modal.
void openSheet(QDialog& sheet) {
    if (sheet.windowModality() == Qt::NonModal) {
        sheet.show();
    } else {
        sheet.open();
    }
}

// Closes a sheet that is no longer asked for; its `finished` handlers run first.
void dismiss(QPointer<QDialog>& sheet) {
    if (QDialog* closing = sheet) {
        sheet.clear();
        closing->close();
        closing->deleteLater();
    }
}

}  // namespace

MainWindowSheets::MainWindowSheets(Requests requests, QWidget& window,
                                   ViewFactory makeOnboardingView,
                                   MainWindowContext::CueEditorFactory makeCueEditor)
    : QObject(&window),
      requests_(requests),
      window_(window),
      makeOnboardingView_(std::move(makeOnboardingView)),
      makeCueEditor_(std::move(makeCueEditor)) {
    connect(&requests_.settings, &StudioSettings::showOnboardingChanged, this,
            &MainWindowSheets::onboardingChanged);
    connect(&requests_.cues, &CueController::fireStateChanged, this,
            &MainWindowSheets::cueRequestChanged);
    connect(&requests_.streaming, &StreamingController::streamEditorRequestChanged, this,
            &MainWindowSheets::streamRequestChanged);
    onboardingChanged();
    cueRequestChanged();
    streamRequestChanged();
}

void MainWindowSheets::onboardingChanged() {
    if (!requests_.settings.showOnboarding()) {
        dismiss(onboardingSheet_);
        return;
    }
    if (onboardingSheet_) {
        return;
    }
    // Without a guide there is nothing to show; the flag stays as it is for when there is one.
    if (!makeOnboardingView_) {
        requests_.settings.setShowOnboarding(false);
        return;
    }
    QDialog* sheet = makeSheet(window_, makeOnboardingView_());
    onboardingSheet_ = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (onboardingSheet_ == sheet) {
            dismiss(onboardingSheet_);
            requests_.settings.setShowOnboarding(false);
        }
    });
    openSheet(*sheet);
}

void MainWindowSheets::cueRequestChanged() {
    const std::optional<FireGraphic>& cue = requests_.cues.pendingFireGraphicEdit();
    present(
        cueSheet_, cue ? std::optional(cue->id) : std::nullopt,
        [this, &cue](CloseSheet close) {
            // Asked for from another window (the studio), the sheet would open behind it.
            QWidget* main = window_.window();
            main->raise();
            main->activateWindow();
            return makeCueEditor_(requests_.fireStore, requests_.overlayStore, *cue,
                                  std::move(close));
        },
        [this] { requests_.cues.setPendingFireGraphicEdit(std::nullopt); });
}

void MainWindowSheets::streamRequestChanged() {
    const auto& request = requests_.streaming.streamEditorRequest();
    present(
        streamSheet_, request ? std::optional(request->id) : std::nullopt,
        [this, &request](CloseSheet close) {
            return new StreamDestinationEditor(requests_.streaming.makeStreamDestinationEditorModel(
                request->destination, std::move(close)));
        },
        [this] { requests_.streaming.setStreamEditorRequest(std::nullopt); });
}

void MainWindowSheets::present(RequestSheet& open, std::optional<Uuid> id,
                               const std::function<QWidget*(CloseSheet)>& makeContent,
                               std::function<void()> clearRequest) {
    if (open.sheet && id && open.id == id) {
        return;
    }
    open.id.reset();
    dismiss(open.sheet);
    if (!id) {
        return;
    }
    open.id = id;
    // The content may close its sheet (a save or a cancel of its own); the sheet is made after it.
    auto sheetOfContent = std::make_shared<QPointer<QDialog>>();
    QWidget* content = makeContent([sheetOfContent] {
        if (*sheetOfContent) (*sheetOfContent)->done(QDialog::Accepted);
    });
    QDialog* sheet = makeSheet(window_, content);
    *sheetOfContent = sheet;
    open.sheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, &open, sheet, clearRequest] {
        if (open.sheet == sheet) {
            open.id.reset();
            dismiss(open.sheet);
            clearRequest();
        }
    });
    openSheet(*sheet);
}

}  // namespace qm
