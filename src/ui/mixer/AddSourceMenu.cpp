/*
 * Rebuilds the menu for adding audio sources from the current state of the engine and the model.
 * Each entry calls one method of the panel actions when triggered; nothing is added or routed
 * while the menu is being filled.
 */
#include "ui/mixer/AddSourceMenu.h"

#include <QMenu>

#include "audio/AudioMixerEngine.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/mixer/MixerModelActions.h"
#include "ui/mixer/MixerPanelActions.h"

namespace qm {

void fillAddSourceMenu(QMenu& menu, const AudioMixerEngine& engine, MixerPanelActions& actions,
                       MixerModelActions& model) {
    // Lets the same menu be filled again without doubling its entries.
    menu.clear();
    // QMenu hides action tooltips by default, and the desktop audio entry relies on one for its
    // explanation.
    menu.setToolTipsVisible(true);
    if (!engine.micAuthorized()) {
        QObject::connect(menu.addAction(QObject::tr("Grant microphone access…")),
                         &QAction::triggered, &actions,
                         [&actions] { actions.grantMicrophoneAccess(); });
        menu.addSeparator();
    }
    for (const auto& input : model.availableAudioInputs()) {
        // The input is captured by value because the loop variable is gone by the time the entry
        // is triggered. Passing actions as the context object drops the connection if actions is
        // destroyed first.
        QObject::connect(menu.addAction(menuText(QString::fromStdString(input.name))),
                         &QAction::triggered, &actions,
                         [&actions, input] { actions.addInput(input); });
    }
    menu.addSeparator();
    // Routing and releasing are opposites, so just one is offered, according to where the default
    // output points as the menu is filled.
    if (model.isSystemDeviceDefaultOutput()) {
        QObject::connect(menu.addAction(symbolIcon("macwindow.badge.plus"),
                                        QObject::tr("Release Desktop Audio (restore output)")),
                         &QAction::triggered, &actions,
                         [&actions] { actions.restoreDefaultOutput(); });
    } else {
        QAction* route =
            menu.addAction(symbolIcon("macwindow"), QObject::tr("Desktop Audio → Mixer"));
        route->setToolTip(
            QObject::tr("Sets the system default output to “Quillmarrow System” and adds it as a "
                        "fader — notifications and browser audio go through the mixer instead of "
                        "playing raw"));
        QObject::connect(route, &QAction::triggered, &actions,
                         [&actions] { actions.routeMacAudioIntoMixer(); });
    }
    menu.addSeparator();
    QObject::connect(
        menu.addAction(symbolIcon("speaker.wave.2"), QObject::tr("System Audio (default output)")),
        &QAction::triggered, &actions, [&actions] { actions.addSystemAudio(); });
    QMenu* applications = menu.addMenu(QObject::tr("Application Audio"));
    // Fetched once, so the test for an empty list and the loop work on the same applications.
    const auto running = model.screenTargets().applications;
    // A disabled line explains an empty submenu; the loop after it then adds nothing.
    if (running.empty())
        applications->addAction(QObject::tr("No apps (needs a display)."))->setEnabled(false);
    for (const auto& application : running) {
        QObject::connect(
            applications->addAction(menuText(QString::fromStdString(application.applicationName))),
            &QAction::triggered, &actions,
            [&actions, application] { actions.addAppAudio(application); });
    }
}

}  // namespace qm
