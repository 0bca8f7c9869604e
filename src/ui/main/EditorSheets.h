#pragma once

#include <QObject>
#include <QDialog>
#include <QPointer>
#include <optional>

#include "base/Uuid.h"

class QWidget;

namespace qm {

class AppModel;

// The editors other windows ask the model for, shown as window-modal sheets on the main window:
// one sheet per request, replaced by a fresh one when a request with a new id comes, and
// closing it clears the request.
class EditorSheets : public QObject {
    Q_OBJECT
  public:
    EditorSheets(AppModel& model, QWidget& window);

    QDialog* streamEditorSheet() const { return streamSheet_; }

  private:
    void streamRequestChanged();

    AppModel& model_;
    QWidget& window_;
    QPointer<QDialog> streamSheet_;
    std::optional<Uuid> streamSheetID_;
};

}  // namespace qm
