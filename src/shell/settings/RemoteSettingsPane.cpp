/*
 * Shows the remote control's switch and, while it is on, either a start error or the link with its
 * buttons and QR code. The handlers change the remote or the reveal flag, and refresh() derives
 * what is visible from the two. The full link reaches the address label and the QR code only while
 * revealed_ is set and the link can be shown; otherwise the label holds the masked form.
 */
#include "shell/settings/RemoteSettingsPane.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/RemoteControl.h"
#include "shell/settings/RemoteQRCode.h"
#include "shell/settings/SettingsSection.h"
#include "ui/kit/HelpText.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

// Starts hidden, as there is no error to report yet; whoever sets the text also sets the
// visibility.
QLabel* makeRedLine() {
    auto* line = makePlainLabel({});
    line->setWordWrap(true);
    line->setFont(Font::detailText());
    setTextColor(*line, themeColor(ThemeColor::red));
    line->hide();
    return line;
}

// The text doubles as the accessible name. A button made without text shows only its icon, so its
// caller has to set an accessible name afterwards.
QToolButton* makeIconButton(std::string_view symbol, const QString& text, const QString& tip) {
    auto* button = new QToolButton;
    button->setIcon(symbolIcon(symbol));
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(text);
    button->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly
                                              : Qt::ToolButtonTextBesideIcon);
    return button;
}

}  // namespace

// For "x?k=abc" the marker is at 1 and 3 characters long, so the first 4 characters, "x?k=", are
// kept and the mask follows. The mask has a fixed length and does not tell how long the token is.
QString maskedRemoteURL(const QString& url) {
    const QString marker = QStringLiteral("?k=");
    const auto at = url.indexOf(marker);
    return (at < 0 ? url : url.left(at + marker.size())) + RemoteSettingsPane::kMask;
}

RemoteSettingsPane::RemoteSettingsPane(RemoteControl& remote, QWidget* parent)
    : QWidget(parent), remote_(remote) {
    QVBoxLayout* column = makeSettingsPaneLayout(*this);
    const auto section = addSettingsSection(*column, "Phone / web remote");
    enable_ = new QCheckBox("Enable remote control");
    connect(enable_, &QCheckBox::toggled, this, [this](bool on) { remote_.setRemoteEnabled(on); });
    section.form->addRow(enable_);

    // One container for the errors, the address and the code, so that switching the remote off
    // hides them together.
    linkRows_ = new QWidget;
    auto* rows = new QVBoxLayout(linkRows_);
    rows->setContentsMargins(0, 0, 0, 0);
    startError_ = makeRedLine();
    rows->addWidget(startError_);
    addressRow_ = new QWidget;
    auto* addressLayout = new QHBoxLayout(addressRow_);
    addressLayout->setContentsMargins(0, 0, 0, 0);
    address_ = makePlainLabel({});
    address_->setFont(Font::bodyText());
    addressLayout->addWidget(address_, 1);
    reveal_ = makeIconButton("eye", "Show link", {});
    connect(reveal_, &QToolButton::clicked, this, [this] { setRevealed(!revealed_); });
    addressLayout->addWidget(reveal_);
    copy_ = makeIconButton("doc.on.doc", {}, "Copy URL");
    copy_->setAccessibleName("Copy URL");
    connect(copy_, &QToolButton::clicked, this, &RemoteSettingsPane::copyURL);
    addressLayout->addWidget(copy_);
    newLink_ = makeIconButton("arrow.triangle.2.circlepath", {},
                              "Make a new link — phones using the old one must scan again");
    newLink_->setAccessibleName("New link");
    connect(newLink_, &QToolButton::clicked, this, &RemoteSettingsPane::makeNewLink);
    addressLayout->addWidget(newLink_);
    rows->addWidget(addressRow_);
    qr_ = new QLabel;
    // The fixed size matches the side passed to drawQRCode(), so the pixmap fills the label
    // exactly.
    qr_->setFixedSize(kQRSide, kQRSide);
    rows->addWidget(qr_, 0, Qt::AlignHCenter);
    newLinkError_ = makeRedLine();
    rows->addWidget(newLinkError_);
    section.form->addRow(linkRows_);

    section.form->addRow(new HelpText(
        "Scan with your phone (same Wi-Fi network) to get the ACTIVE Show Deck as tap buttons "
        "with live tally — scenes, TAKE, record, go-live, sounds, everything a tile can do. The "
        "link includes a private token; anyone with it on your network can drive the mixer, so "
        "share carefully. The same protocol will power a physical Stream Deck plugin."));

    connect(&remote_, &RemoteControl::remoteEnabledChanged, this, &RemoteSettingsPane::refresh);
    connect(&remote_, &RemoteControl::remoteTokenChanged, this, &RemoteSettingsPane::refresh);
    refresh();
}

void RemoteSettingsPane::hideEvent(QHideEvent* event) {
    // Ending the reveal here means the pane comes back masked when it is shown again.
    QWidget::hideEvent(event);
    setRevealed(false);
}

void RemoteSettingsPane::setRevealed(bool revealed) {
    // Hiding a pane that is already masked stops here and does not refresh.
    if (revealed_ == revealed) return;
    revealed_ = revealed;
    refresh();
}

// Copies the complete link even while the label shows it masked, so the operator can share it
// without revealing it on screen.
void RemoteSettingsPane::copyURL() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(remote_.remoteURL()),
                                          QClipboard::Clipboard);
}

void RemoteSettingsPane::makeNewLink() {
    const auto made = remote_.regenerateRemoteToken();
    // A success clears the message of an earlier failure. The reveal flag is left alone, so a
    // revealed link is replaced on screen by the current one.
    newLinkError_->setText(made ? QString() : QString::fromStdString(made.error()));
    newLinkError_->setVisible(!made);
    refresh();
}

void RemoteSettingsPane::refresh() {
    const bool enabled = remote_.remoteEnabled();
    // Set directly, since setRevealed() would call refresh() again from inside it.
    if (!enabled) revealed_ = false;
    {
        // The braces end the blocking right after the box is set; without it, showing the state
        // would call setRemoteEnabled().
        const QSignalBlocker blocker(enable_);
        enable_->setChecked(enabled);
    }
    linkRows_->setVisible(enabled);
    const auto& startError = remote_.server().startError();
    // Enabled with a start error shows the error line in place of the address; disabled shows
    // neither.
    const bool showLink = enabled && !startError;
    startError_->setText(startError ? "Remote control couldn't start: " +
                                          QString::fromStdString(*startError)
                                    : QString());
    startError_->setVisible(enabled && startError.has_value());
    addressRow_->setVisible(showLink);

    // Without a link to show, the URL stays empty and the label holds just the mask.
    const QString url = showLink ? QString::fromStdString(remote_.remoteURL()) : QString();
    const bool reveal = showLink && revealed_;
    address_->setText(reveal ? url : maskedRemoteURL(url));
    // Selection by mouse is allowed only for the revealed address.
    address_->setTextInteractionFlags(reveal ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
    reveal_->setIcon(symbolIcon(revealed_ ? "eye.slash" : "eye"));
    reveal_->setText(revealed_ ? "Hide link" : "Show link");
    reveal_->setAccessibleName(reveal_->text());

    // The code carries the same link as the address, so it is made only during a reveal.
    // Otherwise, or when encoding fails, the label gets an empty pixmap and is hidden.
    const auto code = reveal ? qrCodeImage(url) : std::nullopt;
    qr_->setPixmap(code ? drawQRCode(*code, kQRSide) : QPixmap());
    qr_->setVisible(code.has_value());
}

}  // namespace qm
