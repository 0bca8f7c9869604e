#pragma once

#include <QWidget>

class QVBoxLayout;

namespace qm {

class StatusRowView;
class StreamDestinationStore;
class StreamingEngine;
class WallClock;

// The status page's streams: each configured destination with its canvas and its state or
// figures. Redrawn when the destinations, their states or their figures change.
class StreamStatusSection : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kEmptyText =
        "No stream destinations configured — add them from the Stream button in the control rail.";

    StreamStatusSection(StreamingEngine& engine, StreamDestinationStore& store,
                        const WallClock& wallClock, QWidget* parent = nullptr);

    std::vector<StatusRowView*> rows() const;

  private:
    void rebuild();

    StreamingEngine& engine_;
    StreamDestinationStore& store_;
    const WallClock& wallClock_;
    QVBoxLayout* rows_;
};

}  // namespace qm
