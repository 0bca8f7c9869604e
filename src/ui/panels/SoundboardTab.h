#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "base/Uuid.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace qm {

class AudioMixerEngine;
class SFXStore;
class SoundEffects;
class SoundPad;
struct SFXItem;

// The page of sound pads: the library in its three sections, filtered by name. A pad plays its
// sound through the sound effects, which "Add sound…" imports into; Stop acts on the audio
// engine; renames and deletes go to the library. Keeps only its search and rename state.
class SoundboardTab : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kPadSpacing = 8;

    SoundboardTab(SoundEffects& sounds, SFXStore& sfxStore, AudioMixerEngine& mixer,
                  QWidget* parent = nullptr);

    QPushButton* stopButton() const { return stop_; }
    QPushButton* addButton() const { return add_; }
    QLineEdit* searchField() const { return search_; }
    // The section titles in order, and the pads under them.
    QStringList sectionTitles() const;
    const std::vector<SoundPad*>& pads() const { return pads_; }
    QLabel* emptyLine() const { return emptyLine_; }
    // The pad's context menu as a right click shows it.
    std::unique_ptr<QMenu> makeMenu(const SFXItem& sound);
    // The open "Rename sound" alert, if any.
    QDialog* renameAlert() const { return renameAlert_; }
    const std::optional<Uuid>& renamingID() const { return renamingID_; }

  private:
    void rebuildSections();
    void beginRename(const SFXItem& sound);

    SoundEffects& sounds_;
    SFXStore& sfxStore_;
    AudioMixerEngine& mixer_;
    QPushButton* stop_;
    QPushButton* add_;
    QLineEdit* search_;
    QVBoxLayout* sections_;
    std::vector<SoundPad*> pads_;
    QLabel* emptyLine_ = nullptr;
    std::optional<Uuid> renamingID_;
    QPointer<QDialog> renameAlert_;
};

}  // namespace qm
