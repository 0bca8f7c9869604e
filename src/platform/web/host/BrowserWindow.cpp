/*
 * Keeps one window with a toolbar above a web view and moves it between two states: on screen for
 * the operator, or shown with WA_DontShowOnScreen so that it renders unseen. Both switches go
 * through showAgain, which hides the window, changes the attribute and shows it again, starting
 * the timer that mayBeBlank reads. Back, forward and reload act on the view directly, while a
 * typed address and the page to remember only leave as signals.
 */
#include "platform/web/host/BrowserWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWebEngineView>

#include "platform/web/BrowserSchemes.h"
#include "platform/web/PageHostLimits.h"
#include "platform/web/host/BrowserPage.h"

namespace qm {

namespace {

constexpr char kUsePageTitle[] = "Use this page";
// Longer than a page under load takes to paint after its window moved.
constexpr qint64 kBlankAfterMoveMs = 1500;

QPushButton* toolbarButton(QWidget* toolbar, const QString& title, const QIcon& icon = {}) {
    auto* button = new QPushButton(icon, title, toolbar);
    // A click on a button leaves the keyboard focus where it was, in the page or the address
    // field.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QRect screenFrame() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
}

}  // namespace

BrowserWindow::BrowserWindow(QWebEngineProfile& profile) {
    setWindowTitle(QStringLiteral("Browser"));
    // Matches interactive_ being false at the start: the first show must not put the window on
    // screen.
    setAttribute(Qt::WA_DontShowOnScreen);
    resize(kBrowserPageWidth, kBrowserPageHeight + kBrowserToolbarHeight);

    view_ = new QWebEngineView(this);
    // The page is a child of the view and goes with it, so the profile must outlive this window.
    view_->setPage(new BrowserPage(&profile, view_));
    view_->setGeometry(0, kBrowserToolbarHeight, kBrowserPageWidth, kBrowserPageHeight);

    toolbar_ = new QWidget(this);
    toolbar_->setAutoFillBackground(true);
    toolbar_->setBackgroundRole(QPalette::Window);
    back_ = toolbarButton(toolbar_, {}, style()->standardIcon(QStyle::SP_ArrowBack));
    forward_ = toolbarButton(toolbar_, {}, style()->standardIcon(QStyle::SP_ArrowForward));
    reload_ = toolbarButton(toolbar_, {}, style()->standardIcon(QStyle::SP_BrowserReload));
    address_ = new QLineEdit(toolbar_);
    address_->setPlaceholderText(QStringLiteral("https://…"));
    usePage_ = toolbarButton(toolbar_, QString::fromUtf8(kUsePageTitle),
                             QIcon::fromTheme(QStringLiteral("pin")));
    usePage_->setToolTip(
        QString::fromUtf8("Remember this exact page — it'll reopen here next time"));
    done_ = toolbarButton(toolbar_, QStringLiteral("Done"));
    // Needs every toolbar widget to exist, since it places them all.
    layOutToolbar();

    connect(back_, &QPushButton::clicked, view_, &QWebEngineView::back);
    connect(forward_, &QPushButton::clicked, view_, &QWebEngineView::forward);
    connect(reload_, &QPushButton::clicked, view_, &QWebEngineView::reload);
    connect(address_, &QLineEdit::returnPressed, this,
            [this] { emit addressEntered(address_->text()); });
    connect(usePage_, &QPushButton::clicked, this, [this] { emit usePageClicked(view_->url()); });
    connect(done_, &QPushButton::clicked, this, &BrowserWindow::showCapturing);
    // Pages the operator browses to show in the field; only "Use this page" remembers one.
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool) {
        const QUrl url = view_->url();
        // Failed loads come here too. A blank page leaves the field as it is, so a text already
        // there is not wiped.
        if (url.isValid() && url.toString() != QLatin1String("about:blank"))
            address_->setText(url.toString(QUrl::FullyEncoded));
    });
}

// An address that fails the check is dropped without a sign to the caller, and the current page
// stays.
void BrowserWindow::load(const QUrl& address) {
    // A view-source: address reaches the page's navigation check as the page it shows.
    if (isBrowserPageAddress(address)) view_->setUrl(address);
}

void BrowserWindow::setAddressText(const QString& text) { address_->setText(text); }
QString BrowserWindow::addressText() const { return address_->text(); }
void BrowserWindow::setCaptureTitle(const QString& title) { usePage_->setText(title); }
QString BrowserWindow::captureTitle() const { return usePage_->text(); }

void BrowserWindow::showInteractive() {
    QRect frame = rect();
    frame.moveCenter(screenFrame().center());
    showAgain(true, frame.topLeft());
    raise();
    activateWindow();
}

void BrowserWindow::showCapturing() {
    // Already capturing: showing again would only blank the page and restart the timer. The first
    // call passes because the window is not visible yet.
    if (!interactive_ && isVisible()) return;
    showAgain(false, screenFrame().topLeft());
}

void BrowserWindow::showAgain(bool interactive, QPoint topLeft) {
    // Tested before hide(), which would make it false. A first show is not counted as a move.
    if (isVisible()) moved_.start();
    // Whether it is shown on screen takes effect only as the window is shown.
    hide();
    setAttribute(Qt::WA_DontShowOnScreen, !interactive);
    interactive_ = interactive;
    move(topLeft);
    show();
}

bool BrowserWindow::mayBeBlank() const {
    // The timer is invalid before the first move and again after painted(). At 400 ms after a move
    // this is true, at 1500 ms false.
    return moved_.isValid() && moved_.elapsed() < kBlankAfterMoveMs;
}

void BrowserWindow::closeEvent(QCloseEvent* event) {
    // Never closed: the close button hides the window as "Done" does.
    event->ignore();
    showCapturing();
}

void BrowserWindow::resizeEvent(QResizeEvent*) { layOutToolbar(); }

void BrowserWindow::layOutToolbar() {
    const int w = width();
    toolbar_->setGeometry(0, 0, w, kBrowserToolbarHeight);
    back_->setGeometry(6, 5, 30, 28);
    forward_->setGeometry(40, 5, 30, 28);
    reload_->setGeometry(74, 5, 30, 28);
    // Laid out from the right edge. At a width of 1280, useX is 1084, "Done" starts at 1212 and
    // the address field is 966 wide, ending 8 short of useX.
    const int useX = w - 68 - 8 - 120;
    usePage_->setGeometry(useX, 5, 120, 28);
    done_->setGeometry(w - 68, 5, 62, 28);
    address_->setGeometry(110, 7, useX - 8 - 110, 24);
}

}  // namespace qm
