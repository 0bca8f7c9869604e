#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <tl/expected.hpp>
#include <type_traits>
#include <utility>

#include "ai/AIEndpoints.h"
#include "ai/AIError.h"
#include "ai/AIProvider.h"
#include "ai/TextStreamEvents.h"
#include "base/Lifetime.h"
#include "base/SerialQueue.h"

namespace qm {

class MainQueue;

// One generated image or sound: the bytes, their type and the request's token counts.
struct AIImageResult {
    QByteArray data;
    QString mimeType;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
};

// The clients of the outside AI services. Each operation sends its requests asynchronously on
// the main thread and ends by running `done` once, from the main queue; never after the client
// is gone (its destruction aborts the requests under way). Nothing is kept between calls.
// A key travels only in a header and never appears in a result's text. Main thread only.
class AIServiceClient : public QObject {
    Q_OBJECT
  public:
    template <class R>
    using Done = std::function<void(tl::expected<R, AIError>)>;
    using Progress = std::function<void(const QString&)>;
    using Query = QList<std::pair<QString, QString>>;

    AIServiceClient(MainQueue& mainQueue, AIEndpoints endpoints = {}, AITimeouts timeouts = {},
                    QObject* parent = nullptr);
    ~AIServiceClient() override;

    void streamAnthropicText(const QString& model, const QString& key, const QString& system,
                             const QString& prompt, Done<AITextResult> done);
    void streamGeminiText(const QString& model, const QString& key, const QString& system,
                          const QString& prompt, Done<AITextResult> done);

    void anthropicModels(const QString& key, Done<QList<AIModelInfo>> done);
    void geminiModels(const QString& key, Done<QList<AIModelInfo>> done);
    // These two never fail: any failure gives the fixed lists.
    void elevenLabsModels(const QString& key, Done<QList<AIModelInfo>> done);
    void elevenLabsVoices(const QString& key, Done<QList<AIVoice>> done);
    void voicesForProvider(AIProvider provider, const QString& key, Done<QList<AIVoice>> done);

    void geminiGenerateImage(const QString& model, const QString& key, const QString& prompt,
                             const QString& aspectRatio, Done<AIImageResult> done);
    // A WAV file of the spoken text; its type is "wav".
    void geminiTextToSpeech(const QString& model, const QString& key, const QString& text,
                            const QString& voice, Done<AIImageResult> done);

    // A path and query under the audio service's endpoint; answers "audio/mpeg" bytes.
    void elevenLabsPost(const QString& path, const Query& query, const QString& key,
                        const QJsonObject& body, Done<QByteArray> done);
    void elevenLabsTextToSpeech(const QString& voiceID, const QString& model, const QString& text,
                                const QString& key, Done<QByteArray> done);
    void elevenLabsSoundEffect(const QString& text, std::optional<double> durationSeconds,
                               const QString& key, Done<QByteArray> done);
    void elevenLabsMusic(const QString& prompt, qint64 lengthMs, const QString& key,
                         Done<QByteArray> done);

    // Submits the job, polls it and downloads the finished clip. Progress texts are posted to
    // the main queue as they come.
    void veoGenerateVideo(const QString& model, const QString& key, const QString& prompt,
                          const std::optional<QByteArray>& startImage, const QString& aspectRatio,
                          int durationSeconds, const QString& resolution, Progress progress,
                          Done<QByteArray> done);

  private:
    struct Call;
    struct Outcome;
    struct VeoJob;
    enum class FailureStyle { text, listing, generation };

    void send(Call call, std::function<void(Outcome)> finished);
    // `call`'s answer as a JSON object; a failure as `style` words it, or the service's error.
    void sendForJSON(Call call, FailureStyle style,
                     std::function<void(tl::expected<QJsonObject, AIError>)> done);
    void getJSON(QUrl url, const QByteArray& keyHeader, const QString& key,
                 std::function<void(tl::expected<QJsonObject, AIError>)> done);
    void postJSON(QUrl url, const QString& key, const QJsonObject& body, double timeout,
                  std::function<void(tl::expected<QJsonObject, AIError>)> done);
    void streamText(
        QUrl url, QList<std::pair<QByteArray, QByteArray>> headers, const QString& key,
        const QJsonObject& body,
        std::function<std::optional<AIOverlayError>(const QJsonObject&, AITextResult&)> rule,
        Done<AITextResult> done);
    void pageModels(std::shared_ptr<struct ModelPaging> paging);
    void generateContent(
        const QString& model, const QString& key, const QJsonObject& body,
        std::function<tl::expected<AIImageResult, AIError>(const QByteArray&)> read,
        Done<AIImageResult> done);
    void pollVideo(std::shared_ptr<VeoJob> job);
    void downloadVideo(std::shared_ptr<VeoJob> job, const QString& address, int redirects);

    // Runs `work` on the answer, off the main thread when the answer is large.
    template <class R>
    void decode(QByteArray body, std::function<R(const QByteArray&)> work,
                std::function<void(R)> deliver);
    template <class R>
    void finish(const Done<R>& done, const QString& key,
                std::type_identity_t<tl::expected<R, AIError>> result);
    void report(const Progress& progress, const QString& text);

    QUrl endpointURL(const QUrl& endpoint, const QString& path) const;

    MainQueue& mainQueue_;
    AIEndpoints endpoints_;
    AITimeouts timeouts_;
    QNetworkAccessManager network_;
    SerialQueue decoding_{"Quillmarrow.AI"};
    Lifetime lifetime_;
};

}  // namespace qm
