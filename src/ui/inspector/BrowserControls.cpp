/*
 * Lays out an address row, a row of page buttons and a hint in one titled section, and forwards
 * each press straight to the browser source. The controls share ownership of that source, so it
 * stays valid for their handlers. Apart from the address field they keep no page state, and the
 * field is filled from the source when the controls are shown.
 */
#include "ui/inspector/BrowserControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "sources/WebBrowserSource.h"
#include "ui/inspector/SectionPanel.h"
#include "ui/kit/SymbolIcon.h"

namespace qm {

namespace {

// The button has no text, so the name serves both as its tooltip and as what a screen reader
// announces. It has no parent until a layout takes it in.
QToolButton* iconButton(const char* symbol, const QString& name) {
    auto* button = new QToolButton;
    button->setIcon(symbolIcon(symbol));
    button->setAccessibleName(name);
    button->setToolTip(name);
    return button;
}

}  // namespace

BrowserControls::BrowserControls(std::shared_ptr<WebBrowserSource> browser, QWidget* parent)
    : QWidget(parent), browser_(std::move(browser)), address_(new QLineEdit) {
    auto* content = new QWidget;
    QVBoxLayout* rows = formColumn(content);

    address_->setPlaceholderText(QStringLiteral("https://…"));
    address_->setClearButtonEnabled(false);
    auto* go = new QPushButton(QStringLiteral("Go"));
    // Return and the Go button share this handler, which passes the text on as typed, even when it
    // is empty.
    const auto navigate = [this] { browser_->navigate(address_->text().toStdString()); };
    connect(address_, &QLineEdit::returnPressed, this, navigate);
    connect(go, &QPushButton::clicked, this, navigate);
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(address_, 1);
    addressRow->addWidget(go);
    rows->addLayout(addressRow);

    auto* open = new QPushButton(symbolIcon("person.crop.circle.badge.checkmark"),
                                 QStringLiteral("Open / Log in"));
    connect(open, &QPushButton::clicked, this, [this] { browser_->showInteractive(); });
    auto* reload = iconButton("arrow.clockwise", QStringLiteral("Reload"));
    connect(reload, &QToolButton::clicked, this, [this] { browser_->reloadView(); });
    auto* back = iconButton("chevron.backward", QStringLiteral("Back"));
    connect(back, &QToolButton::clicked, this, [this] { browser_->goBackInView(); });
    auto* forward = iconButton("chevron.forward", QStringLiteral("Forward"));
    connect(forward, &QToolButton::clicked, this, [this] { browser_->goForwardInView(); });
    auto* buttons = new QHBoxLayout;
    // The casts give the braced list a single element type; with both QPushButton and QToolButton
    // pointers in it the loop would not compile.
    for (QWidget* button : {static_cast<QWidget*>(open), static_cast<QWidget*>(reload),
                            static_cast<QWidget*>(back), static_cast<QWidget*>(forward)})
        buttons->addWidget(button);
    buttons->addStretch(1);
    rows->addLayout(buttons);
    rows->addWidget(
        note(QStringLiteral("“Open / Log in” pops up the live page in a window — sign in, click "
                            "through OAuth, accept cookie banners. It stays logged in across "
                            "restarts. The canvas updates live as you browse.")));

    QVBoxLayout* column = formColumn(this);
    column->addWidget(sectionPanel(QStringLiteral("Web browser"), content));
}

// Only an empty field is filled, so an address typed but not yet opened survives hiding and
// showing the controls. Reading the source here rather than in the constructor picks up the
// address it has at that moment.
void BrowserControls::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (address_->text().isEmpty())
        address_->setText(QString::fromStdString(browser_->urlString()));
}

}  // namespace qm
