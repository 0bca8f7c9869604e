/*
 * Takes a prompt from the operator through an AI service to a stored media item. A request first
 * goes through pass or passWithKey, which yields the key and prompt or nothing, and then to
 * services_.client, whose answer arrives later in a callback wrapped by lifetime_.guard. The
 * answer is written to disk, handed to the studio or the sound store, recorded as a usage event
 * and logged. After that setRunning gets its -1, and the caller's done comes last, so a caller
 * that looks at the busy state from done sees this run already taken off.
 */
#include <cmath>

#include "ai/AIUsageStore.h"
#include "ai/VeoVideo.h"
#include "app/AIGeneration.h"
#include "app/DisplayNames.h"
#include "base/JsonFile.h"
#include "media/SFXStore.h"
#include "scene/SourcesStore.h"
#include "scene/StaticSource.h"

// Images, clips, voice lines, sound effects and music: each answer is written to a file of ours
// (named by a new UUID) before it joins the show or the sound library.

namespace qm {

namespace fs = std::filesystem;

namespace {
constexpr const char* kImageFailed = "AI image generation failed: ";
constexpr const char* kVideoFailed = "AI video generation failed: ";
constexpr const char* kVoiceFailed = "AI voice generation failed: ";

// The operator's name trimmed of spaces and tabs, else `fallback`.
std::string mediaName(const QString& name, const std::string& fallback) {
    // A name of blanks trims to nothing and takes the fallback, while "  Rain " becomes "Rain".
    auto trimmed = trimSpacesAndTabs(name.toStdString());
    return trimmed.empty() ? fallback : trimmed;
}

// The operator's name wins; the prompt supplies a display name when that is blank. Clips and
// sounds are named this way, whereas images fall back to a fixed text.
std::string nameFromPrompt(const QString& name, const QString& prompt) {
    return mediaName(name, generatedMediaDisplayName(prompt.toStdString()));
}

// Gives the file's name without its folder, so the message stays short and shows no path.
QString writeFailure(const fs::path& file, const std::string& reason) {
    return QString::fromStdString("Couldn't write " + file.filename().string() + ": " + reason);
}

// An empty done is allowed and skipped. Callers that pass std::nullopt have to spell out
// finish<std::string>, because T can't be deduced from nullopt.
template <class T>
void finish(const AIGeneration::Done<T>& done, std::optional<T> result) {
    if (done) done(std::move(result));
}

// The overload for sounds, which report an outcome instead of the id of a new source.
void finish(const AIGeneration::SoundDone& done, AIGeneration::Outcome outcome) {
    if (done) done(outcome);
}
}  // namespace

void AIGeneration::generateImage(const QString& prompt, const QString& name,
                                 const QString& aspectRatio, Done<std::string> done) {
    const auto request =
        pass(prompt, AIMedium::image, "No image model selected. Pick one in Setup → AI.");
    if (!request) return finish<std::string>(done, std::nullopt);
    // Images are generated through Google alone; another provider's model is turned down here,
    // before a request is sent.
    if (request->provider != AIProvider::google) {
        fail(AIMedium::image, kImageFailed, description(AIImageError::unsupportedProvider));
        return finish<std::string>(done, std::nullopt);
    }
    // The request is copied into the callback, since the local optional is gone by the time the
    // answer arrives.
    services_.client.geminiGenerateImage(
        request->model, request->key, request->prompt, aspectRatio,
        lifetime_.guard(
            [this, request = *request, name, done](tl::expected<AIImageResult, AIError> image) {
                if (!image) {
                    fail(AIMedium::image, kImageFailed, description(image.error()));
                    return finish<std::string>(done, std::nullopt);
                }
                imageAnswered(request, name, *image, done);
            }));
}

void AIGeneration::imageAnswered(const Passed& request, const QString& name,
                                 const AIImageResult& image, const Done<std::string>& done) {
    // The extension follows the answer's MIME type: "image/jpeg" gives .jpg, and whatever mentions
    // neither jpeg nor jpg gives .png.
    const bool jpeg = image.mimeType.contains(QLatin1String("jpeg")) ||
                      image.mimeType.contains(QLatin1String("jpg"));
    const fs::path file = studio_.generatedFolder() /
                          ("ai-" + Uuid::generate().toString() + (jpeg ? ".jpg" : ".png"));
    if (const auto written = writeFileAtomically(
            file, std::string_view(image.data.constData(), std::size_t(image.data.size())));
        !written) {
        fail(AIMedium::image, kImageFailed, writeFailure(file, written.error()));
        return finish<std::string>(done, std::nullopt);
    }
    // The picture is decoded from the file just written, not from the bytes in memory, so the
    // write has to succeed first. The answer is captured as well because its token counts are
    // needed once decoding is done.
    studio_.decodeStill(file, lifetime_.guard([this, request, name, image, file,
                                               done](PixelBufferRef picture) {
        // This text stands alone without the kImageFailed prefix, so the error is set directly and
        // the running count is lowered here instead of through fail.
        if (!picture) {
            setAIError(QString::fromUtf8(kUndecodableImageText));
            setRunning(AIMedium::image, -1);
            return finish<std::string>(done, std::nullopt);
        }
        const auto shownName = mediaName(name, "AI Image");
        // The id is built from the path, and the live source and its saved record share it.
        // Changing the scheme in one place would part the two.
        const std::string id = "image:" + file.string();
        studio_.registerSource(std::make_shared<StaticSource>(id, shownName, std::move(picture)));
        services_.sources.upsert(fileSourceRecord(id, SavedSource::Kind::image, shownName, file));

        AIUsageEvent event;
        event.inputTokens = image.inputTokens;
        event.outputTokens = image.outputTokens;
        event.kind = "image";
        event.model = request.model.toStdString();
        event.images = 1;
        record(std::move(event));
        studio_.log("Generated image “" + shownName + "” → library.");
        setRunning(AIMedium::image, -1);
        finish<std::string>(done, id);
    }));
}

void AIGeneration::generateVideo(const QString& prompt, const QString& name, int durationSeconds,
                                 bool startFromProgramFrame, Done<std::string> done) {
    const auto request =
        pass(prompt, AIMedium::video, "No video model selected. Pick one in Setup → AI.");
    if (!request) return finish<std::string>(done, std::nullopt);
    // Shown before the frame is fetched, because that fetch is asynchronous and the operator would
    // otherwise see no progress meanwhile.
    setVideoProgress(QStringLiteral("Starting…"));
    if (!startFromProgramFrame) {
        startVideo(*request, name, durationSeconds, std::nullopt, done);
        return;
    }
    // If no frame can be had, png is empty and the video starts from the prompt alone, just as
    // when no start frame was asked for.
    studio_.programFramePNG(lifetime_.guard(
        [this, request = *request, name, durationSeconds, done](std::optional<QByteArray> png) {
            startVideo(request, name, durationSeconds, std::move(png), done);
        }));
}

void AIGeneration::startVideo(const Passed& request, const QString& name, int durationSeconds,
                              std::optional<QByteArray> startImage, const Done<std::string>& done) {
    // Clears the progress text unless another video is still being generated, whose text it would
    // wipe. The check relies on this run having left the running count already, so it comes after
    // fail or after the setRunning call in videoAnswered.
    const auto ended = [this](const Done<std::string>& done, std::optional<std::string> id) {
        if (!busy(AIMedium::video)) setVideoProgress({});
        finish(done, std::move(id));
    };
    services_.client.veoGenerateVideo(
        request.model, request.key, request.prompt, startImage, QStringLiteral("16:9"),
        durationSeconds, QStringLiteral("720p"),
        lifetime_.guard([this](const QString& text) { setVideoProgress(text); }),
        lifetime_.guard([this, request, name, durationSeconds, done,
                         ended](tl::expected<QByteArray, AIError> video) {
            if (!video) {
                fail(AIMedium::video, kVideoFailed, description(video.error()));
                return ended(done, std::nullopt);
            }
            // The caller's done is wrapped in ended, so the progress text is also settled when
            // videoAnswered fails to write the file.
            videoAnswered(request, name, durationSeconds, *video,
                          [ended, done](std::optional<std::string> id) { ended(done, id); });
        }));
}

void AIGeneration::videoAnswered(const Passed& request, const QString& name, int durationSeconds,
                                 const QByteArray& video, const Done<std::string>& done) {
    const fs::path file = studio_.clipsFolder() / ("veo-" + Uuid::generate().toString() + ".mp4");
    // The clip is registered after the write has succeeded, so the library gets no entry for a
    // file that isn't there.
    if (const auto written = writeFileAtomically(
            file, std::string_view(video.constData(), std::size_t(video.size())));
        !written) {
        fail(AIMedium::video, kVideoFailed, writeFailure(file, written.error()));
        return finish<std::string>(done, std::nullopt);
    }
    const auto shownName = nameFromPrompt(name, request.prompt);
    const std::string id = "clip:" + file.string();
    studio_.registerClip(id, shownName, file);

    AIUsageEvent event;
    event.kind = "video";
    event.model = request.model.toStdString();
    // Cost comes from the requested length, not from the clip's measured one: 8 seconds count as
    // eight times the model's rate per second.
    event.costOverride = veoCostPerSecond(request.model) * durationSeconds;
    record(std::move(event));
    studio_.log("Generated video “" + shownName + "” → library.");
    setRunning(AIMedium::video, -1);
    finish<std::string>(done, id);
}

void AIGeneration::keepSound(const QByteArray& bytes, const QString& extension,
                             const std::string& name, SFXCategory category) {
    // One UUID serves as both the sound's id and the middle of its file name, which ties the
    // library entry to its file.
    const auto id = Uuid::generate();
    const std::string fileName = "ai-" + id.toString() + "." + extension.toStdString();
    const auto written =
        writeFileAtomically(services_.sounds.dir() / fileName,
                            std::string_view(bytes.constData(), std::size_t(bytes.size())));
    // The entry holds the bare file name, relative to the store's folder, and is added once the
    // file is in place.
    if (written) services_.sounds.appendGenerated({id, name, fileName, false, category});
}

void AIGeneration::generateVoice(const QString& text, const QString& name, const QString& voiceID,
                                 SoundDone done) {
    const auto request =
        pass(text, AIMedium::audio, "No audio model selected. Pick one in Setup → AI.");
    if (!request) return finish(done, refusal(text));
    // Shared by the branches below, so a failed request is reported and ends the same way with
    // either service.
    const auto failed = [this, done](const QString& description) {
        fail(AIMedium::audio, kVoiceFailed, description);
        finish(done, Outcome::failed);
    };
    // The common end of both services. Guard's result is called from inside other callbacks, which
    // is why the lambdas holding a copy of it are mutable.
    auto spoken = lifetime_.guard(
        [this, request = *request, name, done](const QByteArray& bytes, const QString& extension,
                                               qint64 inputTokens, qint64 outputTokens) {
            const auto shownName = nameFromPrompt(name, request.prompt);
            keepSound(bytes, extension, shownName, SFXCategory::voice);
            AIUsageEvent event;
            event.inputTokens = inputTokens;
            event.outputTokens = outputTokens;
            event.kind = "audio";
            event.model = request.model.toStdString();
            record(std::move(event));
            studio_.log("Generated voice “" + shownName + "” → Audio tab.");
            setRunning(AIMedium::audio, -1);
            finish(done, Outcome::stored);
        });
    switch (request->provider) {
        case AIProvider::google:
            // Speech comes back in the image result type, and its mimeType is passed on as the
            // file extension. It must therefore be a bare one: "wav" gives "ai-<uuid>.wav", while
            // a value with a slash would change the path.
            services_.client.geminiTextToSpeech(
                request->model, request->key, request->prompt, voiceID,
                lifetime_.guard([spoken,
                                 failed](tl::expected<AIImageResult, AIError> audio) mutable {
                    if (!audio) return failed(description(audio.error()));
                    spoken(audio->data, audio->mimeType, audio->inputTokens, audio->outputTokens);
                }));
            return;
        case AIProvider::elevenlabs:
            // The arguments run voice, model, text, key here, unlike the Gemini call. No token
            // counts come with this answer, so zeros are recorded.
            services_.client.elevenLabsTextToSpeech(
                voiceID, request->model, request->prompt, request->key,
                lifetime_.guard([spoken, failed](tl::expected<QByteArray, AIError> mp3) mutable {
                    if (!mp3) return failed(description(mp3.error()));
                    spoken(*mp3, QStringLiteral("mp3"), 0, 0);
                }));
            return;
        // With a case for each provider and no default, the compiler can warn when a provider is
        // added and not handled here.
        case AIProvider::anthropic:
            failed(description(AIImageError::unsupportedProvider));
            return;
    }
}

// Shared by sound effects and music: the generator makes the actual request, and kindLabel words
// the messages and becomes the usage event's kind. A plain "s" forms the plural, so a label of
// "jingle" asks for a key to generate "jingles".
void AIGeneration::generateElevenLabsAudio(const QString& prompt, const QString& name,
                                           SFXCategory category, const QString& kindLabel,
                                           AudioGenerator generator, SoundDone done) {
    const auto request = passWithKey(
        prompt, AIMedium::audio, services_.config.elevenlabsKey(),
        QStringLiteral("Add an ElevenLabs key in Setup → AI to generate ") + kindLabel + "s.",
        nullptr);
    if (!request) return finish(done, refusal(prompt));
    generator(request->prompt, request->key,
              lifetime_.guard([this, prompt = request->prompt, name, category, kindLabel,
                               done](tl::expected<QByteArray, AIError> audio) {
                  const auto label = kindLabel.toStdString();
                  if (!audio) {
                      fail(AIMedium::audio,
                           "AI " + label + " generation failed: ", description(audio.error()));
                      return finish(done, Outcome::failed);
                  }
                  const auto shownName = nameFromPrompt(name, prompt);
                  keepSound(*audio, QStringLiteral("mp3"), shownName, category);
                  AIUsageEvent event;
                  event.kind = label;
                  event.model = "elevenlabs";
                  record(std::move(event));
                  studio_.log("Generated " + label + " “" + shownName + "” → Audio tab.");
                  setRunning(AIMedium::audio, -1);
                  finish(done, Outcome::stored);
              }));
}

void AIGeneration::fetchSoundEffectAudio(const QString& prompt, const QString& key,
                                         std::optional<double> durationSeconds,
                                         AIServiceClient::Done<QByteArray> done) {
    services_.client.elevenLabsSoundEffect(prompt, durationSeconds, key, std::move(done));
}

void AIGeneration::fetchMusicAudio(const QString& prompt, const QString& key, double lengthSeconds,
                                   AIServiceClient::Done<QByteArray> done) {
    // The service takes whole milliseconds, and fractions are cut off rather than rounded: 12.3456
    // seconds become 12345.
    services_.client.elevenLabsMusic(prompt, qint64(std::trunc(lengthSeconds * 1000)), key,
                                     std::move(done));
}

}  // namespace qm
