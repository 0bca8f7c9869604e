/*
 * Declares a widget that hands out its child controls by reference and redraws their state through
 * refresh(). The engine and the panel actions are kept as references, so both must outlive the
 * header; the model is a constructor argument without a member of its own. The children are plain
 * pointers that the accessors dereference unchecked, so the constructor has to set them all.
 */
#pragma once

#include <QWidget>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace qm {

class AudioMixerEngine;
class MixerModelActions;
class MixerPanelActions;

// The panel's header: collapse, title, "Add source", the layout switch or the source count,
// restart, "Clear cue" while something is cued, and what the monitors carry.
class MixerHeader : public QWidget {
    Q_OBJECT
  public:
    MixerHeader(AudioMixerEngine& engine, MixerPanelActions& actions, MixerModelActions& model,
                QWidget* parent = nullptr);
    void refresh();

    QToolButton& collapseButton() const { return *collapse_; }
    QLabel& title() const { return *title_; }
    QToolButton& addSourceButton() const { return *addSource_; }
    QMenu& addSourceMenu() const { return *menu_; }
    QToolButton& layoutSwitch() const { return *layout_; }
    QLabel& sourceCount() const { return *count_; }
    QToolButton& restartButton() const { return *restart_; }
    QPushButton& clearCueButton() const { return *clearCue_; }
    QLabel& noteIcon() const { return *noteIcon_; }
    QLabel& note() const { return *note_; }

  private:
    // Equality is defaulted and compares all three flags, so {false, true, false} and {false,
    // true, true} differ by `cued` alone.
    struct Look {
        bool collapsed, vertical, cued;
        bool operator==(const Look&) const = default;
    };
    AudioMixerEngine& engine_;
    MixerPanelActions& actions_;
    QToolButton* collapse_;
    QLabel* title_;
    QToolButton* addSource_;
    QMenu* menu_;
    QToolButton* layout_;
    QLabel* count_;
    QToolButton* restart_;
    QPushButton* clearCue_;
    QLabel* noteIcon_;
    QLabel* note_;
    // Empty means no look has been stored, which is different from a stored look whose three flags
    // are false.
    std::optional<Look> shown_;
};

}  // namespace qm
