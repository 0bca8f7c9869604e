#include "shell/settings/SettingsView.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/AppModel.h"
#include "shell/settings/AccountsSettingsPane.h"
#include "shell/settings/AudioSettingsPane.h"
#include "shell/settings/GeneralSettingsPane.h"
#include "shell/settings/OutputsSettingsPane.h"
#include "shell/settings/RemoteSettingsPane.h"
#include "ui/kit/SlotPlaceholder.h"
#include "ui/kit/SymbolIcon.h"

namespace qm {

namespace {

// Scrolls a pane that is taller than the window allows, and otherwise asks for the pane's own
// height, so the window opens as tall as its content where the screen has room.
class PaneScrollArea : public QScrollArea {
  public:
    explicit PaneScrollArea(QWidget* content) {
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setFrameShape(QFrame::NoFrame);
        setWidget(content);
        // The tab's own page shows through, as it does behind a pane that fits.
        viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
    }
    QSize sizeHint() const override {
        const QSize content = widget()->sizeHint();
        return {content.width() + verticalScrollBar()->sizeHint().width(), content.height()};
    }
};

QScrollArea* makeAITab(AppModel& model, const SettingsContext& context) {
    auto* padded = new QWidget;
    auto* layout = new QVBoxLayout(padded);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(context.aiSetupPanel ? context.aiSetupPanel(model)
                                           : makeSlotPlaceholder("AISetupPanel"));
    auto* scroll = new PaneScrollArea(padded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setMinimumHeight(SettingsView::kAIMinimumHeight);
    return scroll;
}

}  // namespace

SettingsView::SettingsView(AppModel& model, SettingsContext context, QWidget* parent)
    : QTabWidget(parent),
      general_(new GeneralSettingsPane(model, model.recording(), context)),
      outputs_(new OutputsSettingsPane(model)),
      audio_(new AudioSettingsPane(model)),
      accounts_(new AccountsSettingsPane(model.twitch(), context.openBrowser)),
      remote_(new RemoteSettingsPane(model)),
      ai_(makeAITab(model, context)) {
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
