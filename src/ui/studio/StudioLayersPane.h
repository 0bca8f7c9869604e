#pragma once

#include <QScrollArea>
#include <vector>

#include "base/Uuid.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace qm {

class MediaStudioModel;

// The studio's "LAYERS" list: what is on the private stage, topmost first, or while the
// builder pane is open the tracks of the transition being built, last track first, with their
// reorder and remove buttons. A row click selects that layer on the stage. Rebuilt when the
// stage, its selection, the draft or the sources change.
class StudioLayersPane : public QScrollArea {
    Q_OBJECT
  public:
    static constexpr int kMinHeight = 70;
    static constexpr int kMaxHeight = 150;

    explicit StudioLayersPane(MediaStudioModel& studio, QWidget* parent = nullptr);

    // One row as shown, for tests: its symbol name, its text and its buttons (tracks only).
    struct Row {
        Uuid id;
        std::string symbol;
        QString name;
        QWidget* widget = nullptr;
        QToolButton* up = nullptr;
        QToolButton* down = nullptr;
        QToolButton* remove = nullptr;
    };
    const std::vector<Row>& rows() const { return rows_; }
    // The line shown instead of rows, or null.
    QLabel* emptyLine() const { return empty_; }
    // The height that shows the whole list, within the pane's limits.
    int fittedHeight() const;
    QSize sizeHint() const override;

  signals:
    // The rows were made anew.
    void rebuilt();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void rebuild();
    void rebuildRows();
    Row makeRow(const Uuid& id, const std::string& sourceID, bool selected);

    MediaStudioModel& studio_;
    QVBoxLayout* list_;
    std::vector<Row> rows_;
    QLabel* empty_ = nullptr;
};

}  // namespace qm
