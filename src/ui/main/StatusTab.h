#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace qm {

class AudioHealthSection;
class AudioMixerEngine;
class HostClock;
class StatusFactsSource;
class StatusRowView;
class StreamDestinationStore;
class StreamStatusSection;
class StreamingEngine;
class WallClock;

// The "Status" workspace page: the build stamp, six health rows, audio health, streams and the
// AI usage panel (given by its slot). Holds no state; the rows redraw when the facts change, the
// sections when their engines publish.
class StatusTab : public QWidget {
    Q_OBJECT
  public:
    struct Engines {
        AudioMixerEngine& mixer;
        StreamingEngine& streaming;
        StreamDestinationStore& destinations;
        // The clock live streams are timed by.
        const WallClock& wallClock;
        const HostClock& clock;
    };

    StatusTab(StatusFactsSource& facts, Engines engines, QWidget* aiUsagePanel,
              QWidget* parent = nullptr);

    QLabel* buildLabel() const { return build_; }
    std::vector<StatusRowView*> rows() const;
    AudioHealthSection* audioHealth() const { return audio_; }
    StreamStatusSection* streams() const { return streams_; }

  private:
    void rebuildRows();

    StatusFactsSource& facts_;
    QLabel* build_;
    QVBoxLayout* rows_;
    AudioHealthSection* audio_;
    StreamStatusSection* streams_;
};

}  // namespace qm
