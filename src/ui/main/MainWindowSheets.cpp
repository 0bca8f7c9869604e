#include "ui/main/MainWindowSheets.h"

#include <QVBoxLayout>

#include "app/AppModel.h"
#include "ui/panels/StreamDestinationEditor.h"

namespace qm {

namespace {

QDialog* makeSheet(QWidget& window, QWidget* content) {
    auto* sheet = new QDialog(&window);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(content->windowTitle());
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content);
    return sheet;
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

MainWindowSheets::MainWindowSheets(AppModel& model, QWidget& window, ViewFactory makeOnboardingView)
    : QObject(&window),
      model_(model),
      window_(window),
      makeOnboardingView_(std::move(makeOnboardingView)) {
    connect(&model_, &AppModel::showOnboardingChanged, this, &MainWindowSheets::onboardingChanged);
    connect(&model_, &AppModel::streamEditorRequestChanged, this,
            &MainWindowSheets::streamRequestChanged);
    onboardingChanged();
    streamRequestChanged();
}

void MainWindowSheets::onboardingChanged() {
    if (!model_.showOnboarding()) {
        dismiss(onboardingSheet_);
        return;
    }
    if (onboardingSheet_) {
        return;
    }
    QDialog* sheet = makeSheet(window_, makeOnboardingView_(model_));
    onboardingSheet_ = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (onboardingSheet_ == sheet) {
            dismiss(onboardingSheet_);
            model_.setShowOnboarding(false);
        }
    });
    sheet->open();
}

void MainWindowSheets::streamRequestChanged() {
    const auto& request = model_.streamEditorRequest();
    if (streamSheet_ && request && streamSheetID_ == request->id) {
        return;
    }
    streamSheetID_.reset();
    dismiss(streamSheet_);
    if (!request) {
        return;
    }
    streamSheetID_ = request->id;
    // The editor closes its sheet when it saves or cancels; the sheet is made after it.
    auto sheetOfEditor = std::make_shared<QPointer<QDialog>>();
    auto editor = model_.makeStreamDestinationEditorModel(request->destination, [sheetOfEditor] {
        if (*sheetOfEditor) (*sheetOfEditor)->done(QDialog::Accepted);
    });
    QDialog* sheet = makeSheet(window_, new StreamDestinationEditor(std::move(editor)));
    *sheetOfEditor = sheet;
    streamSheet_ = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (streamSheet_ == sheet) {
            streamSheetID_.reset();
            dismiss(streamSheet_);
            model_.setStreamEditorRequest(std::nullopt);
        }
    });
    sheet->open();
}

}  // namespace qm
