#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>
#include <tuple>
#include <vector>

#include "base/Uuid.h"
#include "scene/LayerState.h"

class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace qm {

class LayerForm;
class SwitcherEngine;
class VideoFilterEditor;

// The context menu of one filter row: "Bypass" or "Enable", then "Remove".
QMenu* filterRowMenu(SwitcherEngine& switcher, const Uuid& layerID, const VideoFilterConfig& entry,
                     QWidget* parent);

// The rows of "Effects": one row per filter of the stack, then "Add effect", "Looks…" and the
// trash, and the hint while the stack is empty. A row's edit button opens the filter's editor in
// a popup; at most one is open.
class EffectsSection : public QWidget {
    Q_OBJECT
  public:
    explicit EffectsSection(LayerForm& form, QWidget* parent = nullptr);
    ~EffectsSection() override;

    struct Row {
        Uuid filterID;
        QToolButton* onOff;
        QToolButton* edit;  // null for a kind without parameters
        QToolButton* remove;
    };
    const std::vector<Row>& rows() const { return rows_; }
    QToolButton* addButton() const { return add_; }
    QToolButton* looksButton() const { return looks_; }
    QToolButton* clearButton() const { return clear_; }
    QLabel* hint() const { return hint_; }

    const std::optional<Uuid>& editingVideoFilter() const { return editing_; }
    VideoFilterEditor* filterEditor() const { return editor_; }
    QWidget* popover() const { return popover_; }
    void openEditor(const Uuid& filterID);

  signals:
    void looksRequested();

  private:
    using RowKey = std::tuple<Uuid, VideoFilterKind, bool>;

    void refresh(const LayerState& layer);
    void rebuildRows(const std::vector<VideoFilterConfig>& filters);
    QWidget* makeRow(const VideoFilterConfig& entry);
    void popoverClosed();

    SwitcherEngine& switcher_;
    Uuid layerID_;
    QVBoxLayout* rowList_;
    std::vector<RowKey> shown_;
    std::vector<Row> rows_;
    QToolButton* add_;
    QToolButton* looks_;
    QToolButton* clear_;
    QLabel* hint_;
    std::optional<Uuid> editing_;
    QPointer<QWidget> popover_;
    VideoFilterEditor* editor_ = nullptr;
};

}  // namespace qm
