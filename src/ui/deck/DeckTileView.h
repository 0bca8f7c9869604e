#pragma once

#include <QPointer>
#include <QWidget>

#include "app/TileLook.h"
#include "control/deck/DeckTile.h"
#include "render/MonitorDemand.h"
#include "ui/deck/DeckServices.h"
#include "ui/deck/TileSettingsSheet.h"

class QLabel;
class QToolButton;

namespace qm {

class DeckChannelStrip;
class DeckMasterStrip;
class FaderTile;
class GpuPreviewView;
class TileFace;

// One deck tile at its grid footprint: the action tile's face (with a live still for a scene
// of at least 2 × 2), or the audio tile of a fader, channel strip or master strip whose target
// exists. Outside edit mode a click fires it. In edit mode a clear layer over it takes the
// clicks (the grid reads it for moves; a plain click opens the settings), with the settings
// gear at the top left and the two-click remove button at the top right. Every tile has its
// context menu. Main thread only.
class DeckTileView : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kRemoveConfirmSeconds = 2.5;

    DeckTileView(DeckServices services, DeckTile tile, TileLook look, bool editing, bool compact,
                 QWidget* parent = nullptr);

    const DeckTile& tile() const { return tile_; }
    const TileLook& look() const { return look_; }
    bool editing() const { return editing_; }
    // Repaints only what the new look changes.
    void setLook(const TileLook& look);
    void setEditing(bool editing);
    // Takes the tile's new saved cell; everything else of the record must be unchanged.
    void setSavedCell(const DeckTile& tile) {
        tile_.gridX = tile.gridX;
        tile_.gridY = tile.gridY;
    }

    // The clear layer over the tile in edit mode (hidden otherwise).
    QWidget* editLayer() const { return editLayer_; }
    TileFace* face() const { return face_; }
    QWidget* audioTile() const { return audio_; }
    GpuPreviewView* preview() const { return preview_; }
    QToolButton* settingsButton() const { return gear_; }
    QToolButton* removeButton() const { return remove_; }
    QLabel* hotkeyBadge() const { return badge_; }
    bool confirmingDelete() const { return confirmingDelete_; }

    void openSettings();
    TileSettingsSheet* settingsSheet() const { return sheet_; }
    // The context menu's items, as built for the tile now.
    void fillContextMenu(class QMenu& menu);
    QString toolTipText() const;

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void buildContent();
    void placeOverlays();
    void updateChrome();
    void removePressed();

    DeckServices services_;
    DeckTile tile_;
    TileLook look_;
    bool editing_;
    bool compact_;
    bool confirmingDelete_ = false;
    TileFace* face_ = nullptr;
    QWidget* audio_ = nullptr;
    GpuPreviewView* preview_ = nullptr;
    // The engine draws thumbnails at least as large as this tile shows its layout's.
    std::unique_ptr<MonitorDemand::Watch> previewSize_;
    bool verticalPreview_ = false;
    QWidget* editLayer_;
    QToolButton* gear_;
    QToolButton* remove_;
    QLabel* badge_ = nullptr;
    QPointer<TileSettingsSheet> sheet_;
};

}  // namespace qm
