/*
 * Declares a row widget bound to one sound of the transition being built. Its owner creates it for
 * an entry, can match it by `entryID` and passes later states to `refresh`, while the user's edits
 * leave through the controller. The other getters expose the child widgets, not the sound's
 * values.
 */
#pragma once

#include <QWidget>

#include "switcher/TransitionSound.h"

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace qm {

class ContinuousSlider;
class TransitionBuilderController;

// One attached sound: its library item, start, volume and fades, and its remove button. Built
// once per entry and refreshed in place; every move is written into the draft at once.
class BuilderSoundRow : public QWidget {
    Q_OBJECT
  public:
    BuilderSoundRow(TransitionBuilderController& controller, const TransitionSound& entry,
                    QWidget* parent = nullptr);

    const Uuid& entryID() const { return entry_.id; }
    // Replaces the stored sound, id included, and shows its values in the existing widgets.
    void refresh(const TransitionSound& entry);

    QToolButton* soundMenu() const { return sound_; }
    ContinuousSlider* startSlider() const { return start_; }
    ContinuousSlider* volumeSlider() const { return volume_; }
    ContinuousSlider* fadeInSlider() const { return fadeIn_; }
    ContinuousSlider* fadeOutSlider() const { return fadeOut_; }
    QLabel* startText() const { return startText_; }
    QLabel* volumeText() const { return volumeText_; }
    QLabel* fadeInText() const { return fadeInText_; }
    QLabel* fadeOutText() const { return fadeOutText_; }
    QToolButton* removeButton() const { return remove_; }

  private:
    // `value` is an output: the call stores the new label there.
    ContinuousSlider* addSlider(QHBoxLayout& layout, const char* label, double max, int minWidth,
                                QLabel*& value, int valueWidth,
                                void (*write)(TransitionSound&, double));
    void fillSoundMenu();

    // Not owned; it must outlive the row.
    TransitionBuilderController& controller_;
    // The sound as last refreshed, the base for the next slider edit.
    TransitionSound entry_;
    QToolButton* sound_;
    ContinuousSlider* start_ = nullptr;
    ContinuousSlider* volume_ = nullptr;
    ContinuousSlider* fadeIn_ = nullptr;
    ContinuousSlider* fadeOut_ = nullptr;
    QLabel* startText_ = nullptr;
    QLabel* volumeText_ = nullptr;
    QLabel* fadeInText_ = nullptr;
    QLabel* fadeOutText_ = nullptr;
    QToolButton* remove_;
};

}  // namespace qm
