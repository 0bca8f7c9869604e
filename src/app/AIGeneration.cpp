/*
 * Carries an overlay request from the operator's prompt to a stored page. The gate counts the
 * request as running, the client of the chosen provider streams the answer, and a guarded callback
 * takes it to the HTML check, the usage record and the overlay store. Each path after the gate has
 * to lower the running count once, through fail or setRunning, and then call done if there is one.
 * The counters, error text and video progress emit their signals only when the visible value
 * changes.
 */
#include "app/AIGeneration.h"

#include <QFile>

#include "ai/AIUsageStore.h"
#include "ai/OverlayExtraction.h"
#include "app/DisplayNames.h"
#include "sources/OverlayStore.h"

// The request gate, the state every medium shares, and HTML overlays.

namespace qm {

namespace {
// Goes into the log only; the error shown to the operator is the bare description.
constexpr const char* kOverlayFailed = "AI overlay generation failed: ";

QString trimmedSpacesAndTabs(const QString& text) {
    return QString::fromStdString(trimSpacesAndTabs(text.toStdString()));
}
}  // namespace

AIGeneration::AIGeneration(Services services, Studio studio, QObject* parent)
    : QObject(parent), services_(services), studio_(std::move(studio)) {}

AIGeneration::~AIGeneration() = default;

const QString& AIGeneration::overlayInstructions() {
    // The resource is read on the first call and kept in a static, so the returned reference stays
    // valid across calls.
    static const QString text = [] {
        QFile file(QStringLiteral(":/qm/app/OverlayInstructions.txt"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }();
    return text;
}

// Uses the stored key of the medium's provider; passWithKey serves callers that bring their own
// key and missing-key text.
std::optional<AIGeneration::Passed> AIGeneration::pass(const QString& prompt, AIMedium medium,
                                                       const char* noModelText) {
    const auto provider = services_.config.provider(medium);
    return passWithKey(prompt, medium, services_.config.apiKey(provider),
                       AIOverlayError::missingKey().description(), noModelText);
}

std::optional<AIGeneration::Passed> AIGeneration::passWithKey(const QString& prompt,
                                                              AIMedium medium, const QString& key,
                                                              const QString& missingKeyText,
                                                              const char* noModelText) {
    const QString trimmed = prompt.trimmed();
    // Leaves aiError as it was, unlike the refusals below.
    if (trimmed.isEmpty()) return std::nullopt;
    // A video key is checked as its form checks it: a no-break space is no key there.
    const bool noKey = medium == AIMedium::video ? trimHorizontalSpace(key.toStdString()).empty()
                                                 : trimmedSpacesAndTabs(key).isEmpty();
    if (noKey) {
        setAIError(missingKeyText);
        return std::nullopt;
    }
    const auto& model = services_.config.model(medium);
    // A null noModelText turns this check off, as overlay requests do.
    if (noModelText && model.isEmpty()) {
        setAIError(QString::fromUtf8(noModelText));
        return std::nullopt;
    }
    if (services_.usage.monthlyLimitReached()) {
        setAIError(QString::fromUtf8(kCostLimitText));
        return std::nullopt;
    }
    // Refusals above return before this point and owe nothing. From here on the request must be
    // closed by one matching decrement.
    setRunning(medium, +1);
    setAIError(std::nullopt);
    return Passed{trimmed, key, model, services_.config.provider(medium)};
}

// The gate returns nullopt for both kinds of refusal, so this repeats its prompt test to tell them
// apart; the trimming has to stay the same as in passWithKey.
AIGeneration::Outcome AIGeneration::refusal(const QString& prompt) {
    return prompt.trimmed().isEmpty() ? Outcome::ignored : Outcome::failed;
}

void AIGeneration::setRunning(AIMedium medium, int delta) {
    // Comparing the flag before and after keeps overlapping requests quiet: a count going 0, 1, 2,
    // 1, 0 emits twice, at the first step and the last.
    const bool was = busy(medium);
    // The enum value is the index, so it has to stay within the four slots of running_.
    running_[std::size_t(medium)] += delta;
    if (busy(medium) == was) return;
    switch (medium) {
        case AIMedium::text:
            emit isGeneratingOverlayChanged();
            break;
        case AIMedium::image:
            emit isGeneratingImageChanged();
            break;
        case AIMedium::video:
            emit isGeneratingVideoChanged();
            break;
        case AIMedium::audio:
            emit isGeneratingAudioChanged();
            break;
    }
}

void AIGeneration::setAIError(std::optional<QString> text) {
    if (aiError_ == text) return;
    aiError_ = std::move(text);
    emit aiErrorChanged();
}

void AIGeneration::setVideoProgress(const QString& text) {
    if (videoProgress_ == text) return;
    videoProgress_ = text;
    emit videoProgressChanged();
}

void AIGeneration::fail(AIMedium medium, const std::string& logPrefix, const QString& description) {
    // The error is set before the count drops, so a listener to the busy signal already finds it.
    // Calling done is left to the caller.
    setAIError(description);
    studio_.log(logPrefix + description.toStdString());
    setRunning(medium, -1);
}

void AIGeneration::record(AIUsageEvent event) { services_.usage.record(std::move(event)); }

void AIGeneration::generateOverlay(const QString& prompt, const QString& name,
                                   Done<OverlayItem> done) {
    const auto request = pass(prompt, AIMedium::text, nullptr);
    if (!request) {
        if (done) done(std::nullopt);
        return;
    }
    // The request is captured by value because the answer can arrive after this function has
    // returned. Usage is therefore recorded under the model that was asked, even if the
    // configuration has changed meanwhile.
    auto answered = lifetime_.guard(
        [this, request = *request, name, done](tl::expected<AITextResult, AIError> answer) {
            if (!answer) {
                fail(AIMedium::text, kOverlayFailed, description(answer.error()));
                if (done) done(std::nullopt);
                return;
            }
            overlayAnswered(request, name, std::move(*answer), done);
        });
    const QString message = QStringLiteral("Create an overlay: ") + request->prompt;
    switch (request->provider) {
        case AIProvider::anthropic:
            services_.client.streamAnthropicText(request->model, request->key,
                                                 overlayInstructions(), message, answered);
            return;
        case AIProvider::google:
            services_.client.streamGeminiText(request->model, request->key, overlayInstructions(),
                                              message, answered);
            return;
        case AIProvider::elevenlabs:
            // The gate has already counted this request, so it must end through fail; a bare
            // return would leave the overlay flag busy.
            fail(AIMedium::text, kOverlayFailed,
                 AIOverlayError::transport(
                     QStringLiteral("ElevenLabs is audio-only; pick Claude or Gemini for text."))
                     .description());
            if (done) done(std::nullopt);
            return;
    }
}

void AIGeneration::overlayAnswered(const Passed& request, const QString& name, AITextResult answer,
                                   const Done<OverlayItem>& done) {
    const QString html = extractHTML(answer.text);
    // Ends the request before any usage is recorded or anything is stored.
    if (!looksLikeHTML(html)) {
        fail(AIMedium::text, kOverlayFailed, AIOverlayError::noHTML().description());
        if (done) done(std::nullopt);
        return;
    }
    AIUsageEvent event;
    event.inputTokens = answer.inputTokens;
    event.outputTokens = answer.outputTokens;
    event.kind = "overlay";
    event.model = request.model.toStdString();
    // Recorded before the store is called, so the tokens count whether or not it returns an item.
    record(std::move(event));

    auto shownName = trimSpacesAndTabs(name.toStdString());
    // A name of nothing but spaces and tabs gets this default.
    if (shownName.empty()) shownName = "AI Overlay";
    auto item = services_.overlays.add(shownName, html.toStdString());
    if (item)
        studio_.log("Generated overlay “" + shownName + "” (" + std::to_string(answer.inputTokens) +
                    "+" + std::to_string(answer.outputTokens) + " tokens).");
    // Lowered before done runs, so a callback that reads the busy flag or starts another overlay
    // finds this request already finished.
    setRunning(AIMedium::text, -1);
    if (done) done(std::move(item));
}

}  // namespace qm
