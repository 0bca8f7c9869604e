#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <filesystem>

#include "ui/panels/MediaPickerSheet.h"

class QLabel;
class QProgressBar;

namespace qm {

class ClipStillCache;
class ClipThumbnail;

// One file of the media picker: a preview box over the file's name, the whole tile clickable.
// An image or a clip's still loads in the background the first time the tile is painted, so only
// tiles that come into view read their files; until an image has loaded a small progress
// indicator stands in for it.
class MediaPickerTile : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kPreviewHeight = 92;

    MediaPickerTile(MediaPickerSheet::Kind kind, std::filesystem::path file, ClipStillCache& stills,
                    QWidget* parent = nullptr);

    const std::filesystem::path& file() const { return file_; }
    const QLabel& nameLabel() const { return *name_; }
    // The loaded image (kind image), null until it has loaded.
    const QImage& image() const { return image_; }
    bool showsProgress() const;
    ClipThumbnail* clipThumbnail() const { return thumbnail_; }

  signals:
    void picked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void startLoading();
    void showImage();

    MediaPickerSheet::Kind kind_;
    std::filesystem::path file_;
    QWidget* preview_;
    QLabel* picture_ = nullptr;
    QProgressBar* progress_ = nullptr;
    ClipThumbnail* thumbnail_ = nullptr;
    QLabel* name_;
    QImage image_;
    bool loadStarted_ = false;
};

}  // namespace qm
