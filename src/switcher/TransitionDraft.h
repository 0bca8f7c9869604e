#pragma once

#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "switcher/BuilderTrack.h"
#include "switcher/CustomTransition.h"

namespace qm {

class SwitcherEngine;

// The transition builder's editable model: tracks of stages in seconds, compiled into a
// `CustomTransition` of normalised keyframes and loaded back from one. Every assignment of a
// property emits `changed` once. Main thread only.
class TransitionDraft : public QObject {
    Q_OBJECT
  public:
    static constexpr double kMinimumDuration = 0.2;

    TransitionDraft() = default;

    const std::vector<BuilderTrack>& tracks() const { return tracks_; }
    const std::string& name() const { return name_; }
    double cutPoint() const { return cutPoint_; }
    const std::optional<Uuid>& editingID() const { return editingID_; }
    const std::optional<Uuid>& holdTrackID() const { return holdTrackID_; }
    const std::optional<Uuid>& holdStageID() const { return holdStageID_; }
    const std::vector<TransitionSound>& sounds() const { return sounds_; }
    int restageToken() const { return restageToken_; }

    void setTracks(std::vector<BuilderTrack> tracks);
    void setName(std::string name);
    void setCutPoint(double cutPoint);
    void setEditingID(std::optional<Uuid> id);
    void setHold(std::optional<Uuid> trackID, std::optional<Uuid> stageID);
    void setSounds(std::vector<TransitionSound> sounds);
    void setRestageToken(int token);

    double totalDuration() const;
    Uuid addTrack(const std::string& sourceID);
    void removeTrack(const Uuid& id);
    void moveTrack(const Uuid& id, int offset);
    void reset();

    // Compiles the draft, fitting each stage's box to its source as the switcher shows it.
    CustomTransition build(const std::string& name, const SwitcherEngine& switcher) const;
    void load(const CustomTransition& transition);

    // A stage box of `scale` fitted to the source's cropped picture as `switcher` shows it; the
    // same rule composes the builder's stage and compiles the draft.
    static LayerState stageLayer(const BuilderTrack& track, const BuilderStage& stage,
                                 std::size_t index, const SwitcherEngine& switcher);

  signals:
    void changed();
    // Emitted at every assignment of the token, beside `changed`.
    void restageTokenChanged();

  private:
    template <class T>
    void assign(T& field, T value) {
        field = std::move(value);
        emit changed();
    }

    std::vector<BuilderTrack> tracks_;
    std::string name_;
    double cutPoint_ = 0.5;
    std::optional<Uuid> editingID_;
    std::optional<Uuid> holdTrackID_;
    std::optional<Uuid> holdStageID_;
    std::vector<TransitionSound> sounds_;
    int restageToken_ = 0;
};

}  // namespace qm
