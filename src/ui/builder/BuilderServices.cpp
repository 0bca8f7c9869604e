/*
 * Binds the builder's service functions to the show's source library. The lambdas capture
 * `library` by reference and ask it at each call, so answers follow the current sources, and the
 * library must outlive the returned struct and its copies. The switcher and the sound store are
 * held by reference under the same rule.
 */
#include "ui/builder/BuilderServices.h"

#include <algorithm>

#include "app/SourceLibrary.h"
#include "scene/BaseSource.h"
#include "sources/Text3DSource.h"

namespace qm {

BuilderServices builderServices(SourceLibrary& library, SwitcherEngine& fittingSwitcher,
                                SFXStore& sounds, std::function<void(const std::string&)> log) {
    return BuilderServices{
        fittingSwitcher,
        sounds,
        [&library](const std::string& id) { return library.text3DSourceWithID(id); },
        [&library](const std::string& id) { return library.displayNameForSource(id); },
        [&library](const std::string& id) {
            const auto& sources = library.sources();
            const auto it = std::find_if(sources.begin(), sources.end(),
                                         [&](const auto& source) { return source->id() == id; });
            return it == sources.end() ? std::string("square") : std::string(symbol((*it)->kind()));
        },
        std::move(log),
        [&library](QObject* context, std::function<void()> redraw) {
            // Qt drops the connection when `context` is destroyed, so `redraw` cannot run after
            // that.
            return QObject::connect(&library, &SourceLibrary::sourcesChanged, context,
                                    std::move(redraw));
        },
    };
}

}  // namespace qm
