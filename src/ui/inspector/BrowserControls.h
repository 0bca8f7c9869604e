#pragma once

#include <QWidget>
#include <memory>

class QLineEdit;

namespace qm {

class WebBrowserSource;

// The "Web browser" section of a web page source: an address to go to, the page's own window for
// signing in, and reload, back and forward. The address field keeps the text as typed.
class BrowserControls : public QWidget {
    Q_OBJECT
  public:
    explicit BrowserControls(std::shared_ptr<WebBrowserSource> browser, QWidget* parent = nullptr);

    QLineEdit* addressField() const { return address_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::shared_ptr<WebBrowserSource> browser_;
    QLineEdit* address_;
};

}  // namespace qm
