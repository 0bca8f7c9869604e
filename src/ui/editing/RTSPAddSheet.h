#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

namespace qm {

// Asks for an IP camera's RTSP address and an optional name; "Add" hands both texts, as typed,
// to `onAdd`. The address may carry a password: nothing here logs it.
class RTSPAddSheet : public QDialog {
    Q_OBJECT
  public:
    using OnAdd = std::function<void(const QString& url, const QString& name)>;
    RTSPAddSheet(const QString& url, const QString& name, OnAdd onAdd, QWidget* parent = nullptr);

    QLineEdit& urlField() const { return *url_; }
    QLineEdit& nameField() const { return *name_; }
    QPushButton& addButton() const { return *add_; }

  private:
    QLineEdit* url_;
    QLineEdit* name_;
    QPushButton* add_;
};

}  // namespace qm
