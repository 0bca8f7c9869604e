#pragma once

#include "platform/update/UpdaterManager.h"

class QWidget;

namespace qm {

// Shows the update check's outcome in a window-modal message box over `parent`; a newer version
// offers "Open Download Page" when the feed gave an https:// page.
class DialogUpdatePresenter final : public UpdatePresenter {
  public:
    explicit DialogUpdatePresenter(QWidget* parent) : parent_(parent) {}
    void showUpdateAvailable(const QString& message, const QUrl& page) override;
    void showUpdateMessage(const QString& message) override;

  private:
    QWidget* parent_;
};

}  // namespace qm
