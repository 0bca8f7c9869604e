#pragma once

#include <QWidget>
#include <array>

#include "control/presenter/PresenterEngine.h"

class QLabel;
class QMenu;
class QToolButton;

namespace qm {

class BarButton;
class InkSwatch;
class PresenterBarActions;

// The presenter bar's row: the zoom button and readout, the six tools, the ink palette and
// stroke size, undo, clear and the snapshot; or only a hint when nothing can be presented.
// `refresh` reads the engine again; the bar calls it on every change and on its refresher.
class PresenterBarView : public QWidget {
    Q_OBJECT
  public:
    static constexpr std::array<InkColor, 5> kPalette{{{0.18, 0.82, 0.75},
                                                       {1.0, 0.27, 0.23},
                                                       {1.0, 0.84, 0.04},
                                                       {0.2, 0.84, 0.29},
                                                       {1.0, 1.0, 1.0}}};

    explicit PresenterBarView(PresenterBarActions& actions, QWidget* parent = nullptr);

    void refresh();
    // "1.4×": the target factor with one decimal.
    static QString factorText(double factor);

  signals:
    // The set of controls shown changed: the window refits.
    void layoutChanged();

  private:
    struct Tool {
        PresenterEngine::Mode mode;
        const char* name;
        const char* symbol;
        const char* help;
    };
    static const std::array<Tool, 6> kTools;

    QWidget* buildEmptyHint();
    QToolButton* buildStrokeSizeMenu();

    PresenterBarActions& actions_;
    QWidget* empty_;
    QWidget* controls_;
    BarButton* zoom_;
    QLabel* readout_;
    std::array<QWidget*, 3> zoomSteps_{};
    std::array<BarButton*, 6> tools_{};
    QLabel* hint_;
    std::array<InkSwatch*, 5> swatches_{};
    QMenu* strokeMenu_;
};

}  // namespace qm
