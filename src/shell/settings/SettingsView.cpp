#include "shell/settings/SettingsView.h"

#include <QScrollArea>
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

QScrollArea* makeAITab(AppModel& model, const SettingsContext& context) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setMinimumHeight(SettingsView::kAIMinimumHeight);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* padded = new QWidget;
    auto* layout = new QVBoxLayout(padded);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(context.aiSetupPanel ? context.aiSetupPanel(model)
                                           : makeSlotPlaceholder("AISetupPanel"));
    scroll->setWidget(padded);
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
    addTab(general_, symbolIcon("gearshape"), "General");
    addTab(outputs_, symbolIcon("dot.radiowaves.left.and.right"), "Outputs");
    addTab(audio_, symbolIcon("speaker.wave.2"), "Audio");
    addTab(accounts_, symbolIcon("person.crop.circle"), "Accounts");
    addTab(remote_, symbolIcon("iphone.radiowaves.left.and.right"), "Remote");
    addTab(ai_, symbolIcon("sparkles"), "AI");
    setCurrentIndex(0);
}

}  // namespace qm
