#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "ui/studio/StudioContext.h"

class QScrollArea;
class QSplitter;
class QVBoxLayout;

namespace qm {

class CanvasMonitor;
class LayerHandles;
class MediaStudioModel;
class PaneHandleRow;
class StudioCreatePane;
class StudioLayersPane;

// The studio window: the library column (the stage's layers over the library), the centre with
// the private stage and the pane under it (builder, create, or the trim bar and the stage's
// tools), and the inspector column. One per window view; it stages its selection when first
// shown and empties the stage when its window closes (or, still shown, when it goes at quit).
class MediaStudioView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kMinWidth = 1050;
    static constexpr int kMinHeight = 560;
    static constexpr double kStageAspect = 16.0 / 9.0;

    explicit MediaStudioView(StudioContext context, QWidget* parent = nullptr);
    ~MediaStudioView() override;

    MediaStudioModel& studio() { return *studio_; }
    QSplitter* columns() const { return columns_; }
    CanvasMonitor* stageMonitor() const { return stage_; }
    LayerHandles* handles() const { return handles_; }
    StudioLayersPane* layersPane() const { return layers_; }
    PaneHandleRow* paneHandle() const { return handleRow_; }
    QScrollArea* paneScroll() const { return paneScroll_; }
    StudioCreatePane* createPane() const { return createPane_; }
    QWidget* builder() const { return builder_; }
    QWidget* trimBar() const { return trimBar_; }
    QWidget* stagePrompt() const { return prompt_; }
    QWidget* inspectorContent() const { return inspector_; }
    QWidget* emptyInspector() const { return emptyInspector_; }
    QDialog* openSheet() const { return sheet_; }
    QDialog* renameAlert() const { return renameAlert_; }
    QDialog* deleteAlert() const { return deleteAlert_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QWidget* makeLibraryColumn();
    QWidget* makeCentre();
    void stateChanged();
    void rebuildLowerPane();
    void rebuildInspector();
    void followSheets();
    void followAlerts();
    QWidget* makeStagePrompt();
    QWidget* makeEmptyInspector();

    StudioContext context_;
    std::unique_ptr<MediaStudioModel> studio_;
    QSplitter* columns_ = nullptr;
    CanvasMonitor* stage_ = nullptr;
    LayerHandles* handles_ = nullptr;
    StudioLayersPane* layers_ = nullptr;
    QVBoxLayout* lower_ = nullptr;
    QVBoxLayout* inspectorColumn_ = nullptr;
    PaneHandleRow* handleRow_ = nullptr;
    QScrollArea* paneScroll_ = nullptr;
    StudioCreatePane* createPane_ = nullptr;
    QWidget* builder_ = nullptr;
    QWidget* trimBar_ = nullptr;
    QWidget* prompt_ = nullptr;
    QWidget* inspector_ = nullptr;
    QWidget* emptyInspector_ = nullptr;
    // What the lower pane and the inspector column were last built for.
    std::optional<std::string> lowerBuiltFor_;
    std::optional<std::pair<bool, bool>> inspectorBuiltFor_;
    bool layersSplitSet_ = false;
    QPointer<QDialog> sheet_;
    QPointer<QDialog> renameAlert_;
    QPointer<QDialog> deleteAlert_;
};

}  // namespace qm
