#include "shell/settings/SettingsView.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "shell/settings/AccountsSettingsPane.h"
#include "shell/settings/AudioSettingsPane.h"
#include "shell/settings/GeneralSettingsPane.h"
#include "shell/settings/OutputsSettingsPane.h"
#include "shell/settings/RemoteSettingsPane.h"
#include "ui/kit/SymbolIcon.h"

namespace qm {

namespace {

// Asks for no height of its own, so the scroll area sizes the pane by its height for the
// offered width; a wrapped help line's own minimum would otherwise leave space below the pane.
class PaneHolder : public QWidget {
  public:
    explicit PaneHolder(QWidget* pane) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(pane);
    }
    QSize minimumSizeHint() const override { return {QWidget::minimumSizeHint().width(), 0}; }
};

// Scrolls a pane that is taller than the window allows, and otherwise asks for the pane's own
// height at the window's width, so the window opens as tall as its content where there is room.
class PaneScrollArea : public QScrollArea {
  public:
    explicit PaneScrollArea(QWidget* pane) {
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setFrameShape(QFrame::NoFrame);
        auto* holder = new PaneHolder(pane);
        setWidget(holder);
        // The tab's own page shows through, as it does behind a pane that fits.
        viewport()->setAutoFillBackground(false);
        holder->setAutoFillBackground(false);
        // The wheel scrolls the pane; a picker it passes over keeps its choice.
        for (auto* picker : holder->findChildren<QComboBox*>()) {
            picker->setFocusPolicy(Qt::StrongFocus);
            picker->installEventFilter(this);
        }
    }
    QSize sizeHint() const override {
        const int height = widget()->heightForWidth(SettingsView::kWidth);
        return {SettingsView::kWidth, height >= 0 ? height : widget()->sizeHint().height()};
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* picker = qobject_cast<QComboBox*>(watched);
        if (!picker || event->type() != QEvent::Wheel || picker->hasFocus())
            return QScrollArea::eventFilter(watched, event);
        QCoreApplication::sendEvent(verticalScrollBar(), event);
        return true;
    }
};

QScrollArea* makeAITab(QWidget* content) {
    auto* padded = new QWidget;
    auto* layout = new QVBoxLayout(padded);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(content);
    auto* scroll = new PaneScrollArea(padded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setMinimumHeight(SettingsView::kAIMinimumHeight);
    return scroll;
}

}  // namespace

SettingsView::SettingsView(SettingsPanes panes, QWidget* parent)
    : QTabWidget(parent),
      general_(panes.general),
      outputs_(panes.outputs),
      audio_(panes.audio),
      accounts_(panes.accounts),
      remote_(panes.remote),
      ai_(makeAITab(panes.ai)) {
    setObjectName("SettingsView");
    setFixedWidth(kWidth);
    addTab(new PaneScrollArea(general_), symbolIcon("gearshape"), "General");
    addTab(new PaneScrollArea(outputs_), symbolIcon("dot.radiowaves.left.and.right"), "Outputs");
    addTab(new PaneScrollArea(audio_), symbolIcon("speaker.wave.2"), "Audio");
    addTab(new PaneScrollArea(accounts_), symbolIcon("person.crop.circle"), "Accounts");
    addTab(new PaneScrollArea(remote_), symbolIcon("iphone.radiowaves.left.and.right"), "Remote");
    addTab(ai_, symbolIcon("sparkles"), "AI");
    setCurrentIndex(0);
}

}  // namespace qm
