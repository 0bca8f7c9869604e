#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <tl/expected.hpp>

#include "ai/AIError.h"
#include "ai/AIProvider.h"
#include "base/Lifetime.h"

namespace qm {

class AIServiceClient;
class Keychain;
class MainQueue;
class Settings;

enum class AIMedium { text, image, audio, video };

// Everything the operator sets up for the AI services: one key per provider (in the keychain),
// the provider and model of each medium (in the settings), and the model and voice lists the
// providers offered at the last refresh. Main thread only.
class AIConfig : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kKeychainService = "com.fenwright.Quillmarrow";

    // Reads the keys and choices; sends and writes nothing.
    AIConfig(AIServiceClient& client, Keychain& keychain, Settings& settings, MainQueue& mainQueue,
             QObject* parent = nullptr);
    ~AIConfig() override;

    // As stored, untrimmed. Setting a key stores it (removes it for ""), and refreshes the lists
    // when it changed.
    const QString& apiKey(AIProvider provider) const { return keys_.at(provider); }
    void setApiKey(AIProvider provider, const QString& key);
    const QString& anthropicKey() const { return apiKey(AIProvider::anthropic); }
    const QString& googleKey() const { return apiKey(AIProvider::google); }
    const QString& elevenlabsKey() const { return apiKey(AIProvider::elevenlabs); }
    // The providers whose key holds more than spaces and tabs, in case order.
    QList<AIProvider> configuredProviders() const;

    AIProvider provider(AIMedium medium) const { return choice(medium).provider; }
    const QString& model(AIMedium medium) const { return choice(medium).model; }
    void setProvider(AIMedium medium, AIProvider provider);
    void setModel(AIMedium medium, const QString& model);
    AIProvider textProvider() const { return provider(AIMedium::text); }
    const QString& textModel() const { return model(AIMedium::text); }
    AIProvider imageProvider() const { return provider(AIMedium::image); }
    const QString& imageModel() const { return model(AIMedium::image); }
    AIProvider audioProvider() const { return provider(AIMedium::audio); }
    const QString& audioModel() const { return model(AIMedium::audio); }
    AIProvider videoProvider() const { return provider(AIMedium::video); }
    const QString& videoModel() const { return model(AIMedium::video); }

    const std::map<AIProvider, QList<AIModelInfo>>& modelsByProvider() const { return models_; }
    const std::map<AIProvider, QString>& refreshError() const { return refreshErrors_; }
    const std::map<AIProvider, QList<AIVoice>>& audioVoicesByProvider() const { return voices_; }
    bool isRefreshing() const { return refreshesRunning_ > 0; }

    // The provider's fetched models that serve the medium, in list order.
    QList<AIModelInfo> models(AIMedium medium, AIProvider provider) const;
    QList<AIModelInfo> textModels(AIProvider p) const { return models(AIMedium::text, p); }
    QList<AIModelInfo> imageModels(AIProvider p) const { return models(AIMedium::image, p); }
    QList<AIModelInfo> audioModels(AIProvider p) const { return models(AIMedium::audio, p); }
    QList<AIModelInfo> videoModels(AIProvider p) const { return models(AIMedium::video, p); }

    // Fetches every configured provider's models and voices in turn, then repairs the choices.
    // Never fails: a provider's failure is kept in `refreshError`. `done` runs at the end.
    void refreshModels(std::function<void()> done = {});
    void saveSelections();
    void revalidateSelections();

  signals:
    void anthropicKeyChanged();
    void googleKeyChanged();
    void elevenlabsKeyChanged();
    void textProviderChanged();
    void textModelChanged();
    void imageProviderChanged();
    void imageModelChanged();
    void audioProviderChanged();
    void audioModelChanged();
    void videoProviderChanged();
    void videoModelChanged();
    void modelsByProviderChanged();
    void isRefreshingChanged();
    void refreshErrorChanged();
    void audioVoicesByProviderChanged();
    // A line for the operator's message log.
    void message(const QString& line);

  private:
    struct Choice {
        AIProvider provider = AIProvider::google;
        QString model;
    };
    const Choice& choice(AIMedium medium) const { return choices_[std::size_t(medium)]; }
    void refreshFrom(std::size_t providerIndex, std::function<void()> done);
    void fetchModels(AIProvider provider, const QString& key,
                     std::function<void(tl::expected<QList<AIModelInfo>, AIError>)> done);

    AIServiceClient& client_;
    Keychain& keychain_;
    Settings& settings_;
    MainQueue& mainQueue_;
    std::map<AIProvider, QString> keys_;
    std::array<Choice, 4> choices_;
    std::map<AIProvider, QList<AIModelInfo>> models_;
    std::map<AIProvider, QString> refreshErrors_;
    std::map<AIProvider, QList<AIVoice>> voices_;
    int refreshesRunning_ = 0;
    Lifetime lifetime_;
};

}  // namespace qm
