#pragma once

#include <QPushButton>
#include <QWidget>
#include <vector>

namespace qm {

class MediaStudioModel;

// The row of tools under the staged asset: test-fire, edit, deck and add a cue (or make the
// first one), add the staged composition to the show, open the builder or the create pane, and
// restart the source. Rebuilt from the current state whenever the cues, what is on air, the
// decks, the selection or the chosen cue change; it keeps no state of its own. The buttons
// flow onto a second row when one row is too narrow for them.
class StageActionBar : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kSpacing = 8;

    explicit StageActionBar(MediaStudioModel& studio, QWidget* parent = nullptr);

    // The buttons shown, left to right, for tests.
    const std::vector<QPushButton*>& buttons() const { return buttons_; }
    QPushButton* button(const QString& text) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void rebuild();
    QPushButton* addButton(const QString& title, const char* symbol, const QString& help);
    // Places the buttons at `width`; the height they take.
    int place(int width, bool apply) const;

    MediaStudioModel& studio_;
    std::vector<QPushButton*> buttons_;
};

}  // namespace qm
