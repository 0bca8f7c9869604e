#pragma once

#include <QMenu>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ui/editing/RTSPAddSheet.h"
#include "ui/panels/MediaPickerSheet.h"

namespace qm {

class ClipStillCache;
class CueController;
class DeviceCatalog;
class FireGraphicStore;
class NDIController;
class ProgramCaptures;
class SourceLibrary;
class SwitcherEngine;
class Watchers;

// The sidebar's add menu, filled afresh each time it opens from what the studio offers now.
// Every entry ends in one operation of a collaborator and, for a new source, a layer on the
// switcher's Preview. Its clip picker's stills come from `clipStills`.
class AddSourceMenu : public QMenu {
    Q_OBJECT
  public:
    // What the menu offers and adds from.
    struct Studio {
        SourceLibrary& library;
        const DeviceCatalog& devices;
        // The NDI sources found on the network.
        const Watchers& watchers;
        NDIController& ndi;
        const FireGraphicStore& cueStore;
        CueController& cues;
        ProgramCaptures& captures;
        // Re-reads the devices and brings back what they restore.
        std::function<void()> refreshDevices;
    };

    AddSourceMenu(Studio studio, SwitcherEngine& switcher, ClipStillCache& clipStills,
                  QWidget* parent = nullptr);

    // Builds the entries now (the menu also does it when it is about to show).
    void rebuild();
    // The IP camera sheet and the media picker while they are open.
    RTSPAddSheet* rtspSheet() const { return rtspSheet_; }
    MediaPickerSheet* mediaPicker() const { return mediaPicker_; }
    // The open panel behind the media picker's "Browse disk…".
    void setChooseFile(MediaPickerSheet::ChooseFile chooseFile) {
        chooseFile_ = std::move(chooseFile);
    }

  private:
    void addDeviceMenus();
    void addGeneratorEntries();
    void addCueTemplateAndSnapshotMenus();
    using AddFile = std::string (SourceLibrary::*)(const std::filesystem::path&);
    QWidget* sheetParent() const;
    void openMediaPicker(MediaPickerSheet::Kind kind, std::vector<std::filesystem::path> files,
                         AddFile addFile);
    void openRTSPSheet();

    Studio studio_;
    SwitcherEngine& switcher_;
    ClipStillCache& clipStills_;
    QPointer<RTSPAddSheet> rtspSheet_;
    QPointer<MediaPickerSheet> mediaPicker_;
    MediaPickerSheet::ChooseFile chooseFile_ = MediaPickerSheet::chooseFileOnDisk;
};

}  // namespace qm
