#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QToolButton;

namespace qm {

class RemoteControl;

// The browser remote: on or off, and while on its address, a copy button, a new link and the QR
// code. The link carries the token that drives the whole mixer, so the address shows masked and
// without a code until the operator asks; the reveal ends when the pane hides or the remote goes
// off.
class RemoteSettingsPane : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kMask = "••••••••";
    static constexpr int kQRSide = 160;

    explicit RemoteSettingsPane(RemoteControl& remote, QWidget* parent = nullptr);

    QCheckBox* enableToggle() const { return enable_; }
    QWidget* linkRows() const { return linkRows_; }
    QLabel* startErrorLine() const { return startError_; }
    QWidget* addressRow() const { return addressRow_; }
    QLabel* address() const { return address_; }
    QToolButton* revealButton() const { return reveal_; }
    QToolButton* copyButton() const { return copy_; }
    QToolButton* newLinkButton() const { return newLink_; }
    QLabel* qrCode() const { return qr_; }
    QLabel* newLinkErrorLine() const { return newLinkError_; }
    bool revealed() const { return revealed_; }

    void refresh();

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    void setRevealed(bool revealed);
    void copyURL();
    void makeNewLink();

    RemoteControl& remote_;
    bool revealed_ = false;
    QCheckBox* enable_ = nullptr;
    QWidget* linkRows_ = nullptr;
    QLabel* startError_ = nullptr;
    QWidget* addressRow_ = nullptr;
    QLabel* address_ = nullptr;
    QToolButton* reveal_ = nullptr;
    QToolButton* copy_ = nullptr;
    QToolButton* newLink_ = nullptr;
    QLabel* qr_ = nullptr;
    QLabel* newLinkError_ = nullptr;
};

// The address with its token hidden: everything up to and including "?k=", then the mask.
QString maskedRemoteURL(const QString& url);

}  // namespace qm
