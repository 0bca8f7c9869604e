#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace qm {

class AppModel;
class AudioHealthSection;
class HostClock;
class StatusRowView;
class StreamStatusSection;

// The "Status" workspace page: the build stamp, six health rows, audio health, streams and the
// AI usage panel (given by its slot). Holds no state; redraws when the model publishes.
class StatusTab : public QWidget {
    Q_OBJECT
  public:
    StatusTab(AppModel& model, const HostClock& clock, QWidget* aiUsagePanel,
              QWidget* parent = nullptr);

    QLabel* buildLabel() const { return build_; }
    std::vector<StatusRowView*> rows() const;
    AudioHealthSection* audioHealth() const { return audio_; }
    StreamStatusSection* streams() const { return streams_; }

  private:
    void rebuildRows();

    AppModel& model_;
    QLabel* build_;
    QVBoxLayout* rows_;
    AudioHealthSection* audio_;
    StreamStatusSection* streams_;
};

}  // namespace qm
