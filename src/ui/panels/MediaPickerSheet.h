#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class QGridLayout;

namespace qm {

class ClipStillCache;
class MediaPickerTile;

// The sheet in which one image or video-clip file is picked: from the files the caller offers,
// as tiles, or from anywhere on disk. A pick calls `onPick` once and closes the sheet; "Cancel"
// and Escape close it with nothing picked.
class MediaPickerSheet : public QDialog {
    Q_OBJECT
  public:
    enum class Kind { image, clip };
    using Pick = std::function<void(const std::filesystem::path& file)>;
    // The open-file panel: the chosen file, or none when it was cancelled.
    using ChooseFile = std::function<std::optional<std::filesystem::path>(QWidget& parent, Kind)>;

    static constexpr int kWidth = 600;
    static constexpr int kHeight = 460;
    static constexpr int kMinTileWidth = 130;
    static constexpr int kSpacing = 12;

    // Clip stills come from `stills`.
    MediaPickerSheet(Kind kind, std::vector<std::filesystem::path> urls, Pick onPick,
                     ClipStillCache& stills, QWidget* parent = nullptr,
                     ChooseFile chooseFile = chooseFileOnDisk);

    // The system's open panel for one file of the kind.
    static std::optional<std::filesystem::path> chooseFileOnDisk(QWidget& parent, Kind kind);

    Kind kind() const { return kind_; }
    const std::vector<MediaPickerTile*>& tiles() const { return tiles_; }
    int columnCount() const { return columns_; }
    void browseDisk();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* makeHeader();
    QWidget* makeEmptyState();
    QWidget* makeGrid();
    void layOutTiles();
    void pick(const std::filesystem::path& file);

    Kind kind_;
    std::vector<std::filesystem::path> urls_;
    Pick onPick_;
    ChooseFile chooseFile_;
    ClipStillCache& stills_;
    std::vector<MediaPickerTile*> tiles_;
    QGridLayout* grid_ = nullptr;
    int columns_ = 0;
    bool picked_ = false;
};

}  // namespace qm
