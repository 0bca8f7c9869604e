#pragma once

#include <QMetaObject>
#include <functional>
#include <memory>
#include <string>

class QObject;

namespace qm {

class SFXStore;
class SourceLibrary;
class SwitcherEngine;
class Text3DSource;
struct TransitionSound;

// What the transition builder uses beyond its store, draft and stage: the main switcher that
// fits layer boxes, the sound library, and the show's sources, names and log.
struct BuilderServices {
    SwitcherEngine& fittingSwitcher;
    SFXStore& sounds;
    std::function<std::shared_ptr<Text3DSource>(const std::string& sourceID)> text3DSource;
    std::function<std::string(const std::string& sourceID)> displayName;
    // The symbol of the live source's kind, "square" when there is no such source.
    std::function<std::string(const std::string& sourceID)> sourceSymbol;
    std::function<void(const std::string& line)> log;
    // Runs `redraw` in `context` whenever the list of live sources changes.
    std::function<QMetaObject::Connection(QObject* context, std::function<void()> redraw)>
        onSourcesChanged;
};

// The services over the show's sources; `log` appends to the studio's message log.
BuilderServices builderServices(SourceLibrary& library, SwitcherEngine& fittingSwitcher,
                                SFXStore& sounds, std::function<void(const std::string&)> log);

}  // namespace qm
