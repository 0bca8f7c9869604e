#include "ui/builder/BuilderServices.h"

#include <algorithm>

#include "app/AppModel.h"
#include "scene/BaseSource.h"
#include "sources/Text3DSource.h"

namespace qm {

BuilderServices builderServices(AppModel& model) {
    return BuilderServices{
        model.switcher(),
        model.sfxStore(),
        [&model](const std::string& id) { return model.library().text3DSourceWithID(id); },
        [&model](const std::string& id) { return model.library().displayNameForSource(id); },
        [&model](const std::string& id) {
            const auto& sources = model.library().sources();
            const auto it = std::find_if(sources.begin(), sources.end(),
                                         [&](const auto& source) { return source->id() == id; });
            return it == sources.end() ? std::string("square") : std::string(symbol((*it)->kind()));
        },
        [&model](const std::string& line) { model.messageLog().append(line); },
        [&model](QObject* context, std::function<void()> redraw) {
            return QObject::connect(&model.library(), &SourceLibrary::sourcesChanged, context,
                                    std::move(redraw));
        },
    };
}

}  // namespace qm
