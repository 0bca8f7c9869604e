#pragma once

#include <QDialog>
#include <QImage>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "base/Lifetime.h"
#include "base/PixelBuffer.h"
#include "base/Uuid.h"
#include "render/VideoEffectPreset.h"
#include "ui/inspector/LookRendering.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace qm {

class AdaptiveGrid;
class LookTile;
class MainQueue;
class SegmentedPicker;
class SerialQueue;
class SwitcherEngine;
class VideoEffectPresetStore;

// The looks sheet of one layer: the built-in looks and the operator's own as tiles that replace
// the layer's filter stack, saving the current stack as a look, renaming and deleting own looks.
// Thumbnails show one frame of the layer's source frozen when the sheet opens, rendered through
// each look once on "Quillmarrow.Looks.thumbnails" and handed back on the main queue.
class VideoEffectBrowser : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kThumbnailSide = 260;

    VideoEffectBrowser(SwitcherEngine& switcher, VideoEffectPresetStore& store,
                       LookRendering rendering, MainQueue& mainQueue, Uuid layerID,
                       QWidget* parent = nullptr);
    ~VideoEffectBrowser() override;

    void showTab(int tab);
    int tab() const;
    const std::vector<LookTile*>& builtInTiles() const { return builtInTiles_; }
    const std::vector<LookTile*>& ownTiles() const { return ownTiles_; }
    QLineEdit* saveName() const { return saveName_; }
    QPushButton* saveButton() const { return save_; }
    QLabel* saveHint() const { return saveHint_; }
    QLabel* emptyNote() const { return empty_; }
    QPushButton* doneButton() const { return done_; }
    SegmentedPicker* tabs() const { return tabs_; }
    const PixelBufferRef& frozenFrame() const { return frozen_; }
    // The rename dialog while one is open.
    QDialog* renameDialog() const { return rename_; }

  private:
    void freezeFrame();
    QWidget* makeOwnPane();
    QScrollArea* gridArea(AdaptiveGrid* grid);
    LookTile* makeTile(const VideoEffectPreset& look, bool own);
    void apply(const VideoEffectPreset& look);
    void saveStack();
    void beginRename(const VideoEffectPreset& look);
    void requestThumbnail(const VideoEffectPreset& look, LookTile* tile);
    void thumbnailArrived(const Uuid& lookID, const QImage& image);
    void refresh();
    void rebuildOwnGrid();

    SwitcherEngine& switcher_;
    VideoEffectPresetStore& store_;
    LookRendering rendering_;
    MainQueue& mainQueue_;
    Uuid layerID_;
    PixelBufferRef frozen_;
    std::unique_ptr<SerialQueue> thumbnails_;
    std::shared_ptr<std::atomic<bool>> closing_;
    std::map<Uuid, QImage> images_;
    std::set<Uuid> requested_;
    std::map<Uuid, std::vector<LookTile*>> waiting_;

    SegmentedPicker* tabs_;
    QStackedWidget* pages_;
    QPushButton* done_;
    QLineEdit* saveName_ = nullptr;
    QPushButton* save_ = nullptr;
    QLabel* saveHint_ = nullptr;
    QLabel* empty_ = nullptr;
    AdaptiveGrid* ownGrid_ = nullptr;
    QScrollArea* ownArea_ = nullptr;
    std::vector<LookTile*> builtInTiles_;
    std::vector<LookTile*> ownTiles_;
    std::vector<std::pair<Uuid, std::string>> shownOwn_;
    QDialog* rename_ = nullptr;
    Lifetime lifetime_;
};

}  // namespace qm
