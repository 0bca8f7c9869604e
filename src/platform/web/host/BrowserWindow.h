#pragma once

#include <QElapsedTimer>
#include <QUrl>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QWebEngineProfile;
class QWebEngineView;

namespace qm {

// One browser source's window "Browser": a toolbar (back, forward, reload, the address field,
// "Use this page", "Done") above the 1280x720 page. While the source captures, the window is
// never shown on screen; made interactive, it is an ordinary window until "Done" or its close
// button hides it again. Capture goes on in both states. Main thread of the page host.
class BrowserWindow : public QWidget {
    Q_OBJECT
  public:
    explicit BrowserWindow(QWebEngineProfile& profile);

    QWebEngineView& view() { return *view_; }
    void load(const QUrl& address);
    void setAddressText(const QString& text);
    QString addressText() const;
    void setCaptureTitle(const QString& title);
    QString captureTitle() const;
    bool isInteractive() const { return interactive_; }

    void showInteractive();
    void showCapturing();
    // Shown again on screen or back to capture, the page is blank in its background colour until
    // it paints anew; a snapshot of that blank would flash on air. True for a short while after
    // each move, until `painted` says a snapshot showed the page.
    bool mayBeBlank() const;
    void painted() { moved_.invalidate(); }

  signals:
    // Return in the address field, with its text.
    void addressEntered(const QString& text);
    // "Use this page", with the page's current address.
    void usePageClicked(const QUrl& current);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Hides the window and shows it at `topLeft`, on screen or only to capture.
    void showAgain(bool interactive, QPoint topLeft);
    void layOutToolbar();

    QWebEngineView* view_;
    QWidget* toolbar_;
    QPushButton* back_;
    QPushButton* forward_;
    QPushButton* reload_;
    QLineEdit* address_;
    QPushButton* usePage_;
    QPushButton* done_;
    bool interactive_ = false;
    QElapsedTimer moved_;
};

}  // namespace qm
