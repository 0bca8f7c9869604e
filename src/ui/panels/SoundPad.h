#pragma once

#include "media/SFXItem.h"
#include "ui/kit/RoundedPanel.h"

class QLabel;
class QToolButton;

namespace qm {

// One pad of the soundboard: the section's symbol over the sound's name (two lines at most,
// shrunk to three quarters before it is cut short) on a dark rounded pad. Sounds that are not
// built in carry a delete badge in the top-right corner.
class SoundPad : public RoundedPanel {
    Q_OBJECT
  public:
    static constexpr int kMinimumWidth = 116;
    static constexpr int kMinimumHeight = 58;

    explicit SoundPad(const SFXItem& sound, QWidget* parent = nullptr);

    const SFXItem& sound() const { return sound_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* symbolLabel() const { return symbol_; }
    // Nothing for a built-in sound.
    QToolButton* deleteBadge() const { return delete_; }

  signals:
    void clicked();
    void deleteRequested();
    void menuRequested(const QPoint& globalPos);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fitName();

    SFXItem sound_;
    QLabel* symbol_;
    QLabel* name_;
    QToolButton* delete_ = nullptr;
};

}  // namespace qm
