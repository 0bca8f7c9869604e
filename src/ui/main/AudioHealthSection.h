#pragma once

#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace qm {

class AudioMixerEngine;
class HostClock;
class StatusRowView;

// The status page's audio health: one line of buffer figures per live channel and the
// "Restart audio" button that rebuilds the audio engines.
class AudioHealthSection : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kEmptyText = "No live audio channels.";

    AudioHealthSection(AudioMixerEngine& mixer, const HostClock& clock, QWidget* parent = nullptr);

    std::vector<StatusRowView*> rows() const;
    QPushButton* restartButton() const { return restart_; }
    // Rebuilds the engines and keeps their own change notices from rebuilding again for 1 s.
    void restartAudio();

  private:
    void rebuild();

    AudioMixerEngine& mixer_;
    const HostClock& clock_;
    QPushButton* restart_;
    QVBoxLayout* rows_;
};

}  // namespace qm
