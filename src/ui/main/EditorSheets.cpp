/*
 * Mirrors the model's stream editor request as one window-modal sheet. streamRequestChanged()
 * keeps, replaces or closes the sheet by comparing request ids, and the sheet's finished signal
 * clears the request in turn. streamSheetID_ tells the two directions apart: it is set only while
 * the sheet stands for the current request.
 */
#include "ui/main/EditorSheets.h"

#include <QDialog>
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

}  // namespace

EditorSheets::EditorSheets(AppModel& model, QWidget& window)
    : QObject(&window), model_(model), window_(window) {
    connect(&model_, &AppModel::streamEditorRequestChanged, this,
            &EditorSheets::streamRequestChanged);
    // Handles a request made before this object was connected.
    streamRequestChanged();
}

void EditorSheets::streamRequestChanged() {
    const auto& request = model_.streamEditorRequest();
    if (streamSheet_ && request && streamSheetID_ == request->id) {
        return;
    }
    if (streamSheet_) {
        // The id must go before close(), which can emit finished at once: the handler below then
        // sees a mismatch and leaves the newer request alone.
        streamSheetID_.reset();
        streamSheet_->close();
        streamSheet_->deleteLater();
    }
    if (!request) {
        return;
    }
    streamSheetID_ = request->id;
    // The editor closes its sheet when it saves or cancels; the sheet is made after it.
    auto sheetOfEditor = std::make_shared<QPointer<QDialog>>();
    // The callback gets a shared holder that is filled in once the sheet exists; as a QPointer it
    // also turns null if the sheet is destroyed first.
    auto editor = model_.makeStreamDestinationEditorModel(request->destination, [sheetOfEditor] {
        if (*sheetOfEditor) (*sheetOfEditor)->done(QDialog::Accepted);
    });
    QDialog* sheet = makeSheet(window_, new StreamDestinationEditor(std::move(editor)));
    *sheetOfEditor = sheet;
    streamSheet_ = sheet;
    connect(sheet, &QDialog::finished, this, [this, id = request->id] {
        if (streamSheetID_ == id) {
            streamSheetID_.reset();
            streamSheet_->deleteLater();
            model_.setStreamEditorRequest(std::nullopt);
        }
    });
    sheet->open();
}

}  // namespace qm
