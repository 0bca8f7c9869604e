#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace qm {

class FloatingPanel;
class Settings;
class WindowFrameAutosave;

// The window of a floating control: one view edge to edge, at the view's natural size but
// never below `minimum`, first at `origin` and then where the operator left it (its frame saved
// under `frameName`). Main thread only.
class FittedFloatingPanel {
  public:
    struct Options {
        QString title;
        std::string frameName;
        QPoint origin;
        QSize minimum;
    };

    // Takes `view`; `onClose` runs when the operator closes the window, which is only hidden.
    FittedFloatingPanel(Settings& settings, const Options& options, QWidget* view,
                        std::function<void()> onClose);
    ~FittedFloatingPanel();
    FittedFloatingPanel(const FittedFloatingPanel&) = delete;
    FittedFloatingPanel& operator=(const FittedFloatingPanel&) = delete;

    FloatingPanel& panel() const { return *panel_; }
    // Back to the view's natural size, after its content changed.
    void fit();

  private:
    QSize minimum_;
    std::unique_ptr<FloatingPanel> panel_;
    std::unique_ptr<WindowFrameAutosave> frame_;
};

}  // namespace qm
