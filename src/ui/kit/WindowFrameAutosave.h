#pragma once

#include <QObject>
#include <QSize>
#include <string>

class QWidget;

namespace qm {

class Settings;

// Keeps a top-level window's frame in the user defaults under `name` (its saved geometry as
// base64): restored when the autosave is attached, saved on every move and resize and when
// it is shown, hidden or closed. A
// missing value, or one the window refuses, gives `defaultSize`. Main thread only.
class WindowFrameAutosave : public QObject {
  public:
    WindowFrameAutosave(QWidget& window, Settings& settings, std::string name, QSize defaultSize);

    const std::string& name() const { return name_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void restore();
    void save();

    QWidget& window_;
    Settings& settings_;
    std::string name_;
    QSize defaultSize_;
};

}  // namespace qm
