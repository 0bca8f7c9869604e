#pragma once

#include <QFrame>
#include <functional>
#include <string>

#include "base/Uuid.h"

namespace qm {

class AudioMixerEngine;
class FilterEditor;

// The filter editor in a popup frame; a click outside closes it and runs `onDismissed`.
class FilterPopover : public QFrame {
    Q_OBJECT
  public:
    FilterPopover(AudioMixerEngine& engine, const std::string& channelID, const Uuid& filterID,
                  QWidget* parent = nullptr);
    const Uuid& filterID() const { return filterID_; }
    FilterEditor& editor() const { return *editor_; }
    // Closes without running `onDismissed`: the panel closed it.
    void closeQuietly();
    std::function<void()> onDismissed;

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    Uuid filterID_;
    FilterEditor* editor_;
    bool quiet_ = false;
};

}  // namespace qm
