#pragma once

#include <QObject>
#include <functional>
#include <optional>

#include "app/DeleteKeyPress.h"

class QWidget;

namespace qm {

// Hands every Backspace and Delete press of the application to the model's Delete-key handling
// once, where the focus widget receives it; a press the handler takes goes no further.
class DeleteKeyFilter final : public QObject {
    Q_OBJECT
  public:
    using Handler = std::function<bool(const DeleteKeyPress&)>;

    DeleteKeyFilter(Handler handler, const QWidget* mainWindow);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The press as the model sees it, or nullopt for another key.
    static std::optional<DeleteKeyPress> describe(int qtKey, const QWidget* focus,
                                                  const QWidget* keyWindow,
                                                  const QWidget* mainWindow);

  private:
    Handler handler_;
    const QWidget* mainWindow_;
};

}  // namespace qm
