#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ai/AIConfig.h"
#include "ai/AIServiceClient.h"
#include "base/Lifetime.h"
#include "base/PixelBuffer.h"
#include "media/SFXItem.h"

namespace qm {

class AIUsageStore;
class BaseSource;
class OverlayStore;
class SFXStore;
class SourcesStore;
struct AIUsageEvent;
struct OverlayItem;

// Turns an operator's prompt into an overlay, an image, a clip, a voice line, a sound effect or a
// music piece with the outside AI services. Every request passes one gate (prompt, key, model,
// monthly cost limit) before any traffic; results land in the overlay store, the show or the
// sound library and never go on air by themselves.
//
// Main thread only: the service calls come back on the main queue, and nothing is touched after
// the generation is gone. Requests of one medium may overlap; its busy flag holds while any runs.
class AIGeneration : public QObject {
    Q_OBJECT
  public:
    struct Services {
        AIServiceClient& client;
        AIConfig& config;
        AIUsageStore& usage;
        OverlayStore& overlays;
        SFXStore& sounds;
        SourcesStore& sources;
    };
    // What a generation needs of the rest of the studio.
    struct Studio {
        std::function<void(const std::string&)> log;
        std::function<void(std::shared_ptr<BaseSource>)> registerSource;
        // Enters a clip into the show and keeps its record, its trim followed.
        std::function<void(const std::string& id, const std::string& name,
                           const std::filesystem::path& file)>
            registerClip;
        // Decodes an image file off the main thread; `done` runs on the main queue with the
        // picture, null when the file is no image.
        std::function<void(const std::filesystem::path&, std::function<void(PixelBufferRef)> done)>
            decodeStill;
        // The latest program picture as PNG, none before the first frame; `done` on the main queue.
        std::function<void(std::function<void(std::optional<QByteArray>)> done)> programFramePNG;
        std::function<std::filesystem::path()> generatedFolder;
        std::function<std::filesystem::path()> clipsFolder;
    };

    template <class T>
    using Done = std::function<void(std::optional<T>)>;
    // How a sound request ended: its sound kept, its prompt empty (nothing done, nothing said),
    // or refused or failed with `aiError` set.
    enum class Outcome { stored, ignored, failed };
    using SoundDone = std::function<void(Outcome)>;
    // Fetches the audio of a sound effect or a music piece for the trimmed prompt and the stored
    // audio-service key.
    using AudioGenerator = std::function<void(const QString& prompt, const QString& key,
                                              AIServiceClient::Done<QByteArray> done)>;

    static constexpr const char* kCostLimitText =
        "Monthly AI limit reached. Raise or clear the cap in Setup → AI.";
    static constexpr const char* kUndecodableImageText = "Generated image couldn't be decoded.";

    AIGeneration(Services services, Studio studio, QObject* parent = nullptr);
    ~AIGeneration() override;
    AIGeneration(const AIGeneration&) = delete;
    AIGeneration& operator=(const AIGeneration&) = delete;

    // The 23 lines sent to the text model with every overlay request.
    static const QString& overlayInstructions();

    // Each `done` runs once when the request ends, with the result or none; at once when the gate
    // refuses it.
    void generateOverlay(const QString& prompt, const QString& name, Done<OverlayItem> done = {});
    // The result is the new source's id.
    void generateImage(const QString& prompt, const QString& name, const QString& aspectRatio,
                       Done<std::string> done = {});
    void generateVideo(const QString& prompt, const QString& name, int durationSeconds,
                       bool startFromProgramFrame, Done<std::string> done = {});
    void generateVoice(const QString& text, const QString& name, const QString& voiceID,
                       SoundDone done = {});
    // `kindLabel` names the sound in texts and usage ("sound effect", "music").
    void generateElevenLabsAudio(const QString& prompt, const QString& name, SFXCategory category,
                                 const QString& kindLabel, AudioGenerator generator,
                                 SoundDone done = {});
    // The two generators: a duration only when one is given; the length in whole milliseconds.
    void fetchSoundEffectAudio(const QString& prompt, const QString& key,
                               std::optional<double> durationSeconds,
                               AIServiceClient::Done<QByteArray> done);
    void fetchMusicAudio(const QString& prompt, const QString& key, double lengthSeconds,
                         AIServiceClient::Done<QByteArray> done);

    bool isGeneratingOverlay() const { return busy(AIMedium::text); }
    bool isGeneratingImage() const { return busy(AIMedium::image); }
    bool isGeneratingVideo() const { return busy(AIMedium::video); }
    bool isGeneratingAudio() const { return busy(AIMedium::audio); }
    const QString& videoProgress() const { return videoProgress_; }
    // The text of the last refused or failed request; cleared when a request passes the gate.
    const std::optional<QString>& aiError() const { return aiError_; }

  signals:
    void isGeneratingOverlayChanged();
    void isGeneratingImageChanged();
    void isGeneratingVideoChanged();
    void isGeneratingAudioChanged();
    void videoProgressChanged();
    void aiErrorChanged();

  private:
    struct Passed {
        QString prompt;  // trimmed
        QString key;     // as stored
        QString model;
        AIProvider provider;
    };

    // The gate; none when refused (with `aiError` set unless the prompt was empty). A request
    // that passes is counted as running.
    std::optional<Passed> pass(const QString& prompt, AIMedium medium, const char* noModelText);
    std::optional<Passed> passWithKey(const QString& prompt, AIMedium medium, const QString& key,
                                      const QString& missingKeyText, const char* noModelText);
    static Outcome refusal(const QString& prompt);
    bool busy(AIMedium medium) const { return running_[std::size_t(medium)] > 0; }
    void setRunning(AIMedium medium, int delta);
    void setAIError(std::optional<QString> text);
    void setVideoProgress(const QString& text);
    // Ends a request that failed: the error shown and logged after `logPrefix`.
    void fail(AIMedium medium, const std::string& logPrefix, const QString& description);
    void record(AIUsageEvent event);

    void overlayAnswered(const Passed& request, const QString& name, AITextResult answer,
                         const Done<OverlayItem>& done);
    void imageAnswered(const Passed& request, const QString& name, const AIImageResult& image,
                       const Done<std::string>& done);
    void startVideo(const Passed& request, const QString& name, int durationSeconds,
                    std::optional<QByteArray> startImage, const Done<std::string>& done);
    void videoAnswered(const Passed& request, const QString& name, int durationSeconds,
                       const QByteArray& video, const Done<std::string>& done);
    // Writes a sound into the library; the item is added only when the file was written.
    void keepSound(const QByteArray& bytes, const QString& extension, const std::string& name,
                   SFXCategory category);

    Services services_;
    Studio studio_;
    std::array<int, 4> running_{};
    QString videoProgress_;
    std::optional<QString> aiError_;
    Lifetime lifetime_;
};

}  // namespace qm
