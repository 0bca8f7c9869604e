#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QLabel;
class QMenu;
class QMimeData;
class QToolButton;

namespace qm {

class AdaptiveGrid;
class BaseSource;
class GpuPreviewView;
class HostClock;
class MediaCard;

// The media library as a grid of live cards in the host's order. A card plays its source's
// newest frame, names it and offers select, drag (the source id as text), rename, delete and,
// when the host allows it, "Fire from deck…". The grid owns no data: every action goes to the
// host; it keeps only the rename in progress. Main thread only.
class MediaGridView : public QWidget {
    Q_OBJECT
  public:
    struct Actions {
        std::function<QString(const BaseSource&)> name;
        std::function<void(const std::shared_ptr<BaseSource>&)> onSelect;
        std::function<void(const std::string& id, const QString& name)> onRename;
        std::function<void(const std::shared_ptr<BaseSource>&)> onDelete;
        // Empty: the card's menu has no "Fire from deck…".
        std::function<void(const std::string& id)> onMakeCue;
    };

    static constexpr int kMinCardWidth = 200;
    static constexpr int kSpacing = 12;
    static constexpr int kFps = 12;

    MediaGridView(const std::vector<std::shared_ptr<BaseSource>>& media, Actions actions,
                  std::optional<std::string> selectedID, const HostClock& clock,
                  QWidget* parent = nullptr);

    AdaptiveGrid* grid() const { return grid_; }
    const std::vector<MediaCard*>& cards() const { return cards_; }
    // The rename dialog while a rename is open.
    QDialog* renameDialog() const { return renameDialog_; }

    void beginRename(const std::shared_ptr<BaseSource>& source);

  private:
    Actions actions_;
    AdaptiveGrid* grid_;
    std::vector<MediaCard*> cards_;
    QPointer<QDialog> renameDialog_;
};

// One card of the grid: a 16:9 picture over the caption row, outlined by its selection.
class MediaCard : public QWidget {
    Q_OBJECT
  public:
    MediaCard(const std::shared_ptr<BaseSource>& source, const QString& name, bool selected,
              const HostClock& clock, QWidget* parent = nullptr);

    const std::string& sourceID() const { return id_; }
    bool isSelected() const { return selected_; }
    GpuPreviewView* picture() const { return picture_; }
    QToolButton* renameButton() const { return rename_; }
    QToolButton* deleteButton() const { return delete_; }
    QLabel* nameLabel() const { return name_; }
    // What a drag of the card carries: the source id as plain text, nothing else.
    QMimeData* dragData() const;
    // The context menu, in order: "Fire from deck…" (when offered), "Rename…", "Delete".
    QMenu* makeContextMenu(bool offerCue, QWidget* parent) const;

  signals:
    void clicked();
    void renameRequested();
    void deleteRequested();
    void makeCueRequested();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::string id_;
    bool selected_;
    GpuPreviewView* picture_;
    QWidget* outline_;
    QLabel* name_;
    QToolButton* rename_;
    QToolButton* delete_;
    std::optional<QPoint> pressAt_;
};

}  // namespace qm
