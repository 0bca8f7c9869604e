/*
 * Shapes, text and 3D text are created, watched and saved here. The add methods make a random id,
 * build the source, register it and store a record that holds its settings as JSON. From then on
 * each settings change runs a handler that rewrites the whole record, and for text also derives a
 * new name from the words. Restoring decodes the JSON and builds through the same make methods, so
 * a restored source is watched too.
 */
#include "app/DisplayNames.h"
#include "app/SourceLibrary.h"
#include "base/Log.h"
#include "base/Uuid.h"
#include "scene/SourcesStore.h"
#include "sources/ShapeSource.h"
#include "sources/Text3DSource.h"
#include "sources/TextSource.h"

// Shapes, text and 3D text: sources the studio draws itself, saved again whenever their settings
// change.

namespace qm {

namespace {
constexpr std::string_view kTextName = "Text";
constexpr std::string_view k3DTextName = "3D TEXT";
// Used once the settings of a 3D text change and its text is empty; a newly added one is called
// k3DTextName.
constexpr std::string_view k3DTextFallback = "3D Text";
// Limits the name shown for a text; the name in the saved record is not cut.
constexpr int kMediaNameLength = 40;

// Calls `handler` with the source after each change while both the source and the model live.
template <class Source, class Handler>
void onConfigChange(const std::shared_ptr<Source>& source, const Lifetime& model, Handler handler) {
    // The source holds this callback, so a shared pointer in it would make the source own itself
    // and never be freed. The weak pointer avoids that, and locking it keeps the source alive
    // while the handler runs.
    source->setOnConfigChange(model.guard([weak = std::weak_ptr<Source>(source), handler] {
        if (const auto strong = weak.lock()) handler(*strong);
    }));
}

SavedSource generatedRecord(const std::string& id, SavedSource::Kind kind,
                            const std::string& name) {
    SavedSource saved;
    saved.id = id;
    saved.kind = kind;
    saved.name = name;
    return saved;
}

// The name is taken from the current shape type, so changing a rectangle to another shape changes
// the saved name as well.
SavedSource shapeRecord(const ShapeSource& shape) {
    auto saved = generatedRecord(shape.id(), SavedSource::Kind::shape,
                                 shapeDisplayName(shape.config().shape));
    saved.shapeConfig = Json(shape.config());
    return saved;
}

// The trimmed text, or `fallback` trimmed when the text is empty before trimming.
std::string textName(const std::string& text, std::string_view fallback) {
    // The fallback replaces only text of length zero. Text made of blanks is trimmed to an empty
    // result, so callers have to test for that.
    return trimmedText(text.empty() ? fallback : std::string_view(text));
}

// The saved settings of the record, or the defaults when it has none; none when undecodable.
template <class Config>
std::optional<Config> savedConfig(const std::optional<Json>& json, const std::string& id) {
    if (!json) return Config{};
    try {
        // Decoding throws on JSON that doesn't fit the type. Catching it here makes one bad record
        // fail alone, without stopping the caller's restore.
        return json->get<Config>();
    } catch (const std::exception& error) {
        qCWarning(lcApp) << "Saved source" << QString::fromStdString(id)
                         << "has unreadable settings:" << error.what();
        return std::nullopt;
    }
}
}  // namespace

// Like the two lookups below, gives null when the id belongs to a source of another type.
std::shared_ptr<ShapeSource> SourceLibrary::shapeSourceWithID(const std::string& id) const {
    return std::dynamic_pointer_cast<ShapeSource>(sourceWithID(id));
}

std::shared_ptr<TextSource> SourceLibrary::textSourceWithID(const std::string& id) const {
    return std::dynamic_pointer_cast<TextSource>(sourceWithID(id));
}

std::shared_ptr<Text3DSource> SourceLibrary::text3DSourceWithID(const std::string& id) const {
    return std::dynamic_pointer_cast<Text3DSource>(sourceWithID(id));
}

// Changes only the shown name: displayNameForSource looks in mediaNames_ first. The source's own
// display name and the saved record stay as they are, so callers write the record themselves.
void SourceLibrary::setMediaName(const std::string& id, const std::string& name) {
    mediaNames_[id] = name;
    emit mediaNamesChanged();
}

std::shared_ptr<ShapeSource> SourceLibrary::makeShapeSource(const std::string& id,
                                                            const std::string& name,
                                                            const ShapeConfig& config) {
    auto shape = std::make_shared<ShapeSource>(id, name, config);
    // Drawn once before it is handed out, so the source is not registered without a frame. The
    // change callback is attached afterwards, so nothing is saved on account of this first
    // drawing.
    shape->renderFrame();
    onConfigChange(shape, lifetime_, [this](const ShapeSource& s) { shapeConfigChanged(s); });
    return shape;
}

std::shared_ptr<TextSource> SourceLibrary::makeTextSource(const std::string& id,
                                                          const std::string& name,
                                                          const TextConfig& config) {
    auto text = std::make_shared<TextSource>(id, name, config);
    text->renderFrame();
    onConfigChange(text, lifetime_, [this](const TextSource& t) { textConfigChanged(t); });
    return text;
}

std::shared_ptr<Text3DSource> SourceLibrary::makeText3DSource(const std::string& id,
                                                              const std::string& name,
                                                              const Text3DConfig& config) {
    // The clock, main queue and GPU are handed over at creation, and no frame is drawn from here
    // as it is for shapes and flat text.
    auto text = Text3DSource::make(id, name, config, clocks_.host, clocks_.mainQueue, engines_.gpu);
    onConfigChange(text, lifetime_, [this](const Text3DSource& t) { text3DConfigChanged(t); });
    return text;
}

std::string SourceLibrary::addShapeSource(ShapeType type) {
    // Random, so any number of shapes of the same type can stand side by side.
    const std::string id = "shape:" + Uuid::generate().toString();
    ShapeConfig config;
    config.shape = type;
    auto shape = makeShapeSource(id, shapeDisplayName(type), config);
    registerSource(shape);
    // Built by the same function as later updates, so the first record and those after a change
    // have the same form.
    stores_.sources.upsert(shapeRecord(*shape));
    return id;
}

std::string SourceLibrary::addTextSource() {
    const std::string id = "text:" + Uuid::generate().toString();
    const std::string name(kTextName);
    // No entry is made in mediaNames_, so the source's own name "Text" shows until its settings
    // first change or it is renamed.
    auto text = makeTextSource(id, name, TextConfig{});
    registerSource(text);
    auto saved = generatedRecord(id, SavedSource::Kind::text, name);
    saved.textConfig = Json(text->config());
    stores_.sources.upsert(saved);
    return id;
}

std::string SourceLibrary::addText3DSource() {
    const std::string id = "text3d:" + Uuid::generate().toString();
    const std::string name(k3DTextName);
    auto text = makeText3DSource(id, name, Text3DConfig{});
    registerSource(text);
    auto saved = generatedRecord(id, SavedSource::Kind::text3d, name);
    saved.text3DConfig = Json(text->config());
    stores_.sources.upsert(saved);
    return id;
}

void SourceLibrary::shapeConfigChanged(const ShapeSource& shape) {
    stores_.sources.upsert(shapeRecord(shape));
}

// Runs after every settings change, not only when the words change, so a name given through
// renameSource gives way to the text at the next change. For a text of 60 characters the pickers
// show the first 40, while the record gets all 60.
void SourceLibrary::textConfigChanged(const TextSource& text) {
    const auto name = textName(text.config().text, kTextName);
    setMediaName(text.id(),
                 name.empty() ? std::string(kTextName) : firstCharacters(name, kMediaNameLength));
    auto saved = generatedRecord(text.id(), SavedSource::Kind::text, name);
    saved.textConfig = Json(text.config());
    stores_.sources.upsert(saved);
}

void SourceLibrary::text3DConfigChanged(const Text3DSource& text) {
    // One copy serves both the name and the record, so the two describe the same settings.
    const auto config = text.config();
    const auto name = textName(config.text, k3DTextFallback);
    setMediaName(text.id(), name.empty() ? std::string(k3DTextFallback)
                                         : firstCharacters(name, kMediaNameLength));
    auto saved = generatedRecord(text.id(), SavedSource::Kind::text3d, name);
    saved.text3DConfig = Json(config);
    stores_.sources.upsert(saved);
}

bool SourceLibrary::restoreGeneratedSource(const SavedSource& saved) {
    // A restored text names itself by its text, unless that is blank.
    const auto nameByText = [this, &saved](const std::string& text) {
        const auto trimmed = trimmedText(text);
        // A text of 60 characters shows its first 40 here too. For a blank one no entry is made,
        // and the name the source was built with is shown.
        if (!trimmed.empty()) setMediaName(saved.id, firstCharacters(trimmed, kMediaNameLength));
    };
    switch (saved.kind) {
        case SavedSource::Kind::shape: {
            // A record without settings gives a default shape, while one with unreadable settings
            // registers nothing and returns false.
            const auto config = savedConfig<ShapeConfig>(saved.shapeConfig, saved.id);
            if (!config) return false;
            // A shape keeps its saved name; only the two text kinds below are named by their
            // content.
            registerSource(makeShapeSource(saved.id, saved.name, *config));
            return true;
        }
        case SavedSource::Kind::text: {
            const auto config = savedConfig<TextConfig>(saved.textConfig, saved.id);
            if (!config) return false;
            registerSource(makeTextSource(saved.id, saved.name, *config));
            // Called after registering, so whoever hears mediaNamesChanged can already look the
            // source up.
            nameByText(config->text);
            return true;
        }
        case SavedSource::Kind::text3d: {
            const auto config = savedConfig<Text3DConfig>(saved.text3DConfig, saved.id);
            if (!config) return false;
            registerSource(makeText3DSource(saved.id, saved.name, *config));
            nameByText(config->text);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace qm
