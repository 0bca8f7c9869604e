/*
 * Holds a key, a model list and voices per AI provider, and a chosen provider and model per
 * medium. The constructor loads keys from the keychain and choices from the settings; the setters
 * change memory first, then emit and write back. A changed key posts a refresh, which asks the
 * providers one after another and finally checks the choices against the lists it has. Callbacks
 * that capture this go through lifetime_.guard, because they may arrive much later.
 */
#include "ai/AIConfig.h"

#include <QStringDecoder>
#include <algorithm>

#include "ai/AIServiceClient.h"
#include "base/MainQueue.h"
#include "base/Settings.h"
#include "platform/keychain/Keychain.h"

namespace qm {
namespace {

struct MediumKeys {
    const char* provider;
    const char* model;
    const char* defaultModel;
};

// Indexed by the numeric value of AIMedium, so the rows must stay in the enum's order.
constexpr std::array<MediumKeys, 4> kMediumKeys{{
    {"Quillmarrow.ai.textProvider", "Quillmarrow.ai.textModel", "gemini-3-pro"},
    {"Quillmarrow.ai.imageProvider", "Quillmarrow.ai.imageModel", "gemini-3-pro-image-preview"},
    {"Quillmarrow.ai.audioProvider", "Quillmarrow.ai.audioModel", "gemini-2.5-flash-preview-tts"},
    {"Quillmarrow.ai.videoProvider", "Quillmarrow.ai.videoModel", "veo-3.1-fast-generate-preview"},
}};

// Drives loading, saving and revalidating; a medium left out here would take part in none of them.
constexpr std::array<AIMedium, 4> kMedia{AIMedium::text, AIMedium::image, AIMedium::audio,
                                         AIMedium::video};

// Names the keychain item for both reading and saving. Changing a string would leave keys already
// stored under the old name unfound.
std::string account(AIProvider provider) {
    switch (provider) {
        case AIProvider::anthropic:
            return "anthropic-api-key";
        case AIProvider::google:
            return "google-api-key";
        case AIProvider::elevenlabs:
            return "elevenlabs-api-key";
    }
    return {};
}

// Spaces and tabs only: line breaks stay.
bool isBlank(const QString& key) {
    // all_of is true for an empty range, so an empty key counts as blank too.
    return std::all_of(key.begin(), key.end(),
                       [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}

// A model can carry several of these marks and is then offered under each matching medium.
bool serves(AIMedium medium, const AIModelInfo& model) {
    switch (medium) {
        case AIMedium::text:
            return model.isText();
        case AIMedium::image:
            return model.isImage;
        case AIMedium::audio:
            return model.isAudio;
        case AIMedium::video:
            return model.isVideo;
    }
    return false;
}

}  // namespace

AIConfig::AIConfig(AIServiceClient& client, Keychain& keychain, Settings& settings,
                   MainQueue& mainQueue, QObject* parent)
    : QObject(parent),
      client_(client),
      keychain_(keychain),
      settings_(settings),
      mainQueue_(mainQueue) {
    for (AIProvider provider : kAllAIProviders) {
        QString key;
        // A missing, unreadable or non-UTF-8 item reads as no key.
        if (auto stored = keychain_.read(kKeychainService, account(provider)); stored && *stored) {
            QStringDecoder decoder(QStringDecoder::Utf8);
            // Decoding happens as the result is converted to QString, so hasError tells something
            // only after this assignment.
            key = decoder(QByteArray::fromStdString(**stored));
            if (decoder.hasError()) key.clear();
        }
        keys_[provider] = key;
    }
    for (AIMedium medium : kMedia) {
        const MediumKeys& keys = kMediumKeys[std::size_t(medium)];
        const auto raw = settings_.stringValue(keys.provider).value_or("");
        Choice& chosen = choices_[std::size_t(medium)];
        chosen.provider =
            aiProviderFromRaw(QString::fromStdString(raw)).value_or(AIProvider::google);
        // A stored model is taken unchecked; revalidateSelections compares it once a list has been
        // fetched.
        chosen.model =
            QString::fromStdString(settings_.stringValue(keys.model).value_or(keys.defaultModel));
    }
    // Gives Google voices before any request; a fetched list later replaces them.
    voices_[AIProvider::google] = geminiVoices();
}

AIConfig::~AIConfig() = default;

void AIConfig::setApiKey(AIProvider provider, const QString& key) {
    // Compared before the overwrite. The keychain write below runs even for an unchanged key, so
    // setting the same key again retries a save that failed.
    const bool changed = keys_[provider] != key;
    keys_[provider] = key;
    if (auto saved = keychain_.save(kKeychainService, account(provider), key.toStdString());
        !saved) {
        // The key still works for this run.
        emit message(
            QStringLiteral("The %1 key could not be kept in the keychain: %2")
                .arg(displayName(provider), QString::fromStdString(saved.error().message)));
    }
    if (!changed) return;
    switch (provider) {
        case AIProvider::anthropic:
            emit anthropicKeyChanged();
            break;
        case AIProvider::google:
            emit googleKeyChanged();
            break;
        case AIProvider::elevenlabs:
            emit elevenlabsKeyChanged();
            break;
    }
    // Posted rather than called, so the refresh starts from the queue and not inside the caller's
    // change.
    mainQueue_.post(lifetime_.guard([this] { refreshModels(); }));
}

QList<AIProvider> AIConfig::configuredProviders() const {
    QList<AIProvider> configured;
    for (AIProvider provider : kAllAIProviders)
        if (!isBlank(apiKey(provider))) configured.append(provider);
    return configured;
}

// Stores the choice before emitting, so a handler that reads it back sees the new provider. The
// medium's model is left as it was.
void AIConfig::setProvider(AIMedium medium, AIProvider provider) {
    choices_[std::size_t(medium)].provider = provider;
    switch (medium) {
        case AIMedium::text:
            emit textProviderChanged();
            break;
        case AIMedium::image:
            emit imageProviderChanged();
            break;
        case AIMedium::audio:
            emit audioProviderChanged();
            break;
        case AIMedium::video:
            emit videoProviderChanged();
            break;
    }
    saveSelections();
}

// Also called by revalidateSelections, so a replacement model is announced and saved just like one
// the user picks.
void AIConfig::setModel(AIMedium medium, const QString& model) {
    choices_[std::size_t(medium)].model = model;
    switch (medium) {
        case AIMedium::text:
            emit textModelChanged();
            break;
        case AIMedium::image:
            emit imageModelChanged();
            break;
        case AIMedium::audio:
            emit audioModelChanged();
            break;
        case AIMedium::video:
            emit videoModelChanged();
            break;
    }
    saveSelections();
}

// Gives an empty list both for a provider with no fetched list and for one with nothing for this
// medium. The stored label order is kept, which decides the fallback in revalidateSelections.
QList<AIModelInfo> AIConfig::models(AIMedium medium, AIProvider provider) const {
    QList<AIModelInfo> found;
    if (auto listed = models_.find(provider); listed != models_.end())
        for (const AIModelInfo& model : listed->second)
            if (serves(medium, model)) found.append(model);
    return found;
}

// Writes all four pairs whichever one changed, then syncs once after the eight writes.
void AIConfig::saveSelections() {
    for (AIMedium medium : kMedia) {
        const MediumKeys& keys = kMediumKeys[std::size_t(medium)];
        settings_.setString(keys.provider, rawValue(provider(medium)).toStdString());
        settings_.setString(keys.model, model(medium).toStdString());
    }
    settings_.sync();
}

void AIConfig::revalidateSelections() {
    for (AIMedium medium : kMedia) {
        const QList<AIModelInfo> offered = models(medium, provider(medium));
        // An empty list says nothing about the choice, as the fetch may have failed or not
        // happened, so the choice stays.
        if (offered.isEmpty()) continue;
        const bool kept = std::any_of(offered.begin(), offered.end(),
                                      [&](const AIModelInfo& m) { return m.id == model(medium); });
        // With a and b on offer and c chosen, the choice becomes a.
        if (!kept) setModel(medium, offered.first().id);
    }
}

// Overlapping refreshes each walk every provider; the flag stays up until the last one ends.
void AIConfig::refreshModels(std::function<void()> done) {
    // Only the step from 0 to 1 emits; a second overlapping refresh raises the count to 2
    // silently.
    if (refreshesRunning_++ == 0) emit isRefreshingChanged();
    refreshFrom(0, std::move(done));
}

// Takes the key as an argument so that refreshFrom can later compare the very key it sent with the
// current one.
void AIConfig::fetchModels(AIProvider provider, const QString& key,
                           std::function<void(tl::expected<QList<AIModelInfo>, AIError>)> done) {
    switch (provider) {
        case AIProvider::anthropic:
            return client_.anthropicModels(key, std::move(done));
        case AIProvider::google:
            return client_.geminiModels(key, std::move(done));
        case AIProvider::elevenlabs:
            return client_.elevenLabsModels(key, std::move(done));
    }
}

// Handles one provider and calls itself with the next index when the answers are in, so within one
// refresh the requests never overlap. An index equal to the provider count ends the walk.
void AIConfig::refreshFrom(std::size_t providerIndex, std::function<void()> done) {
    if (providerIndex == kAllAIProviders.size()) {
        // Runs before the flag drops, so whoever reacts to the end of the refresh finds the
        // choices already settled.
        revalidateSelections();
        if (--refreshesRunning_ == 0) emit isRefreshingChanged();
        if (done) done();
        return;
    }
    const AIProvider provider = kAllAIProviders[providerIndex];
    const QString key = apiKey(provider);
    if (isBlank(key)) return refreshFrom(providerIndex + 1, std::move(done));

    auto next = [this, providerIndex, done] { refreshFrom(providerIndex + 1, done); };
    // An answer fetched with a key the provider no longer has is dropped.
    auto current = [this, provider, key] { return apiKey(provider) == key; };
    fetchModels(provider, key,
                lifetime_.guard([this, provider, key, next,
                                 current](tl::expected<QList<AIModelInfo>, AIError> listed) {
                    // Even when the answer is stale the walk must go on below, or
                    // refreshesRunning_ would never return to zero.
                    if (current()) {
                        if (listed) {
                            QList<AIModelInfo> sorted = *listed;
                            // Compares UTF-8 bytes, so capitals come before small letters: Zeta
                            // sorts ahead of alpha. Equal labels keep the order in which they were
                            // delivered.
                            std::stable_sort(sorted.begin(), sorted.end(),
                                             [](const AIModelInfo& a, const AIModelInfo& b) {
                                                 return a.label().toUtf8() < b.label().toUtf8();
                                             });
                            models_[provider] = sorted;
                            refreshErrors_.erase(provider);
                            emit modelsByProviderChanged();
                        } else {
                            // The previous list is kept on failure, so the models already known
                            // stay on offer.
                            refreshErrors_[provider] = description(listed.error());
                        }
                        emit refreshErrorChanged();
                    }
                    // No voices are requested for this provider, so the walk moves straight on.
                    if (provider == AIProvider::anthropic) return next();
                    client_.voicesForProvider(
                        provider, key,
                        lifetime_.guard([this, provider, next,
                                         current](tl::expected<QList<AIVoice>, AIError> voices) {
                            // Checked again because the key may have changed during this second
                            // request. A failed voice request keeps the old voices and records no
                            // error.
                            if (voices && current()) {
                                voices_[provider] = *voices;
                                emit audioVoicesByProviderChanged();
                            }
                            next();
                        }));
                }));
}

}  // namespace qm
