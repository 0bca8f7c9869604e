/*
 * Tests the application's AI requests for overlays, images, videos, voices, sound effects and
 * music against a scripted local server. A request passes a gate for key, model and cost limit, is
 * sent to the provider, and its answer is stored, logged and recorded as usage; the tests pin what
 * happens when one of these steps fails. The fixture sets endpoints, settings and keys first, and
 * build() then starts the model. Helpers such as overlay() and video() start a request and pump
 * events until its callback has run.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "AppModelFixture.h"
#include "FakeAIAnswers.h"
#include "ai/AIConfig.h"
#include "ai/AIUsageStore.h"
#include "app/AIGeneration.h"
#include "app/DisplayNames.h"
#include "app/MediaFolders.h"
#include "base/AppPaths.h"
#include "media/SFXStore.h"
#include "media/SFXSynth.h"
#include "scene/SourcesStore.h"
#include "sources/LoopingVideoSource.h"
#include "sources/OverlayStore.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::ScriptedAnswer;

const QString kOverlayPath = "/anthropic/v1/messages";
// The image and video paths contain the models the application picks by default, since the fixture
// chooses only the text model. If a default changes, these paths must change with it or the
// scripted answers are not found.
const QString kImagePath = "/gemini/v1beta/models/gemini-3-pro-image-preview:generateContent";
const QString kSpeechPath = "/gemini/v1beta/models/gemini-2.5-flash-preview-tts:generateContent";
// Must stay above the two paths built from it, because constants in one file are initialised from
// top to bottom.
const QString kVideoModel = "veo-3.1-fast-generate-preview";
const QString kVideoSubmit = "/gemini/v1beta/models/" + kVideoModel + ":predictLongRunning";
const QString kVideoPoll = "/gemini/v1beta/models/" + kVideoModel + "/operations/op1";
const QString kSoundPath = "/elevenlabs/v1/sound-generation";
const QString kMusicPath = "/elevenlabs/v1/music";
const char* kPage = "<!doctype html><html><body><div>Hi</div></body></html>";

using test::bodyOf;
using test::bytesAnswer;
using test::inlineAnswer;
using test::pictureBytes;
using test::textAnswer;

// Makes `folder` unwritable for anyone, root included: a file stands where it should be.
void blockFolder(const fs::path& folder) {
    // The folder is moved aside with its contents, which frees its path for the plain file.
    // Creating anything below that path then fails.
    fs::rename(folder, folder.string() + ".moved");
    test::writeFile(folder, "not a folder");
}

class AIGenerationTest : public ::testing::Test {
  protected:
    // The body runs after all members are built, so the server already has its address although it
    // is declared last. The model is not built here, which lets a test change settings or write
    // files for the start to read.
    AIGenerationTest() {
        const QString base = server.base().toString();
        f.ports.aiEndpoints.anthropic = QUrl(base + "/anthropic");
        f.ports.aiEndpoints.gemini = QUrl(base + "/gemini");
        f.ports.aiEndpoints.elevenlabs = QUrl(base + "/elevenlabs");
        f.settings.setString("Quillmarrow.ai.textProvider", "anthropic");
        f.settings.setString("Quillmarrow.ai.textModel", "claude-x");
        for (const char* account : {"anthropic-api-key", "google-api-key", "elevenlabs-api-key"})
            f.keychain.save(AIConfig::kKeychainService, account, "sk-test");
    }

    // Waiting for the refresh keeps its requests out of the counts that tests take afterwards. The
    // returned reference holds until f.model is reset; after that, build() has to be called again.
    AppModel& build() {
        auto& model = f.build();
        // The start's model refresh ends against the unscripted lists and changes no choice.
        EXPECT_TRUE(f.pumpUntil([&] { return !model.ai().isRefreshing(); }));
        return model;
    }
    AppModel& model() { return *f.model; }
    AIGeneration& ai() { return f.model->aiGeneration(); }
    bool pumpUntil(const std::function<bool()>& done) { return f.pumpUntil(done); }
    // Lets the video job's polls fall due.
    bool pumpWithClockUntil(const std::function<bool()>& done) {
        // The condition itself moves the clock, half a second on each pass. A wait of six seconds
        // is therefore over after twelve passes, with real events served in between.
        return f.pumpUntil([&] {
            f.clock.advance(0.5);
            return done();
        });
    }
    std::size_t logCount() const { return f.model->messageLog().lines().size(); }
    std::vector<std::string> logSince(std::size_t count) const {
        const auto& log = f.model->messageLog().lines();
        // The start is capped at the log's size, so a count of 5 against a log of 3 lines gives an
        // empty list, not an iterator past the end.
        return {log.begin() + std::ptrdiff_t(std::min(count, log.size())), log.end()};
    }
    std::size_t usageCount() const { return f.model->aiUsage().events().size(); }

    std::optional<OverlayItem> overlay(const QString& prompt, const QString& name = "Confetti") {
        // Two levels are needed to tell "not called yet" from "called without an item". The caller
        // gets nullopt in both cases, but a request that never ended has also failed the
        // expectation below.
        std::optional<std::optional<OverlayItem>> result;
        ai().generateOverlay(prompt, name, [&](std::optional<OverlayItem> item) { result = item; });
        EXPECT_TRUE(pumpUntil([&] { return result.has_value(); }));
        return result ? *result : std::nullopt;
    }
    std::optional<std::string> image(const QString& name = "Logo") {
        std::optional<std::optional<std::string>> result;
        ai().generateImage("a logo", name, "16:9",
                           [&](std::optional<std::string> id) { result = id; });
        EXPECT_TRUE(pumpUntil([&] { return result.has_value(); }));
        return result ? *result : std::nullopt;
    }
    // Scripts a whole job: the submit names the operation, the first poll already says done, and
    // the address it gives is on this same server. One poll is therefore enough to get the clip.
    void scriptVideo(const QByteArray& bytes = "mp4 bytes") {
        server.script("POST", kVideoSubmit,
                      ScriptedAnswer::json(200, "{\"name\":\"models/" + kVideoModel.toUtf8() +
                                                    "/operations/op1\"}"));
        server.script(
            "GET", kVideoPoll,
            ScriptedAnswer::json(
                200,
                R"({"done":true,"response":{"generateVideoResponse":{"generatedSamples":[{"video":{"uri":")" +
                    server.base().toString().toUtf8() + "/files/clip.mp4\"}}]}}}"));
        server.script("GET", "/files/clip.mp4", bytesAnswer(bytes));
    }
    std::optional<std::string> video(const QString& prompt, const QString& name, int seconds,
                                     bool fromProgram = false) {
        std::optional<std::optional<std::string>> result;
        ai().generateVideo(prompt, name, seconds, fromProgram,
                           [&](std::optional<std::string> id) { result = id; });
        // The clock has to move here, unlike in the other helpers, because the job waits between
        // the submit and its poll.
        EXPECT_TRUE(pumpWithClockUntil([&] { return result.has_value(); }));
        return result ? *result : std::nullopt;
    }
    // Effects and music share this path. The generator decides which service call is made and with
    // what length, while the label appears in the log, the usage record and the error texts.
    AIGeneration::Outcome sound(SFXCategory category, const QString& label,
                                AIGeneration::AudioGenerator generator,
                                const QString& name = "Boom") {
        std::optional<AIGeneration::Outcome> done;
        ai().generateElevenLabsAudio("a door slams", name, category, label, std::move(generator),
                                     [&](AIGeneration::Outcome outcome) { done = outcome; });
        EXPECT_TRUE(pumpUntil([&] { return done.has_value(); }));
        // If the callback never came, the expectation above has already failed and `ignored` is
        // just a filler.
        return done.value_or(AIGeneration::Outcome::ignored);
    }
    AIGeneration::AudioGenerator effect(std::optional<double> seconds) {
        // The length is copied into the closure, because the generator is called after this
        // function has returned. A missing length is passed on as missing, and the request body
        // then has no duration.
        return [this, seconds](const QString& p, const QString& k, auto done) {
            ai().fetchSoundEffectAudio(p, k, seconds, std::move(done));
        };
    }
    AIGeneration::AudioGenerator music(double seconds) {
        return [this, seconds](const QString& p, const QString& k, auto done) {
            ai().fetchMusicAudio(p, k, seconds, std::move(done));
        };
    }
    AIGeneration::Outcome voice(const QString& text, const QString& name = "") {
        std::optional<AIGeneration::Outcome> done;
        ai().generateVoice(text, name, "Kore",
                           [&](AIGeneration::Outcome outcome) { done = outcome; });
        EXPECT_TRUE(pumpUntil([&] { return done.has_value(); }));
        return done.value_or(AIGeneration::Outcome::ignored);
    }

    // The application comes before the server's sockets.
    struct App {
        App() { test::ensureGuiApplication(); }
    } app_;
    test::AppModelFixture f;
    test::FakeAIProvider server;
};

TEST_F(AIGenerationTest, TheGateRefusesBeforeAnyTraffic) {
    build();
    struct Case {
        const char* what;
        std::function<void(AppModel&)> setUp;
        std::function<void(AIGeneration&)> request;
        std::optional<QString> error;  // none: the request is sent
    };
    // The requests are given an empty callback, so what they did is read from the error, the busy
    // flags and the server's count.
    const auto overlay = [](AIGeneration& g) { g.generateOverlay("confetti", "", {}); };
    const auto spend = [](AppModel& m, double dollars) {
        AIUsageEvent event;
        event.kind = "video";
        event.model = "veo";
        // A fixed cost makes the amount spent exact, whatever price the model's name would give.
        event.costOverride = dollars;
        m.aiUsage().record(event);
    };
    const QString noKey = "No API key set for this provider. Add one in Setup → AI.";
    const QString limit = AIGeneration::kCostLimitText;
    // The limit counts as reached when spending equals it: 10.00 of 10.00 is refused and 9.99 is
    // sent. A limit of 0 refuses with nothing spent, whereas having no limit lets a request
    // through even after 1000. Keys made of spaces, tabs or no-break spaces count as missing.
    const Case cases[] = {
        {"a key of spaces", [](AppModel& m) { m.ai().setApiKey(AIProvider::anthropic, " \t "); },
         overlay, noKey},
        {"no image model", [](AppModel& m) { m.ai().setModel(AIMedium::image, ""); },
         [](AIGeneration& g) { g.generateImage("cat", "", "1:1", {}); },
         "No image model selected. Pick one in Setup → AI."},
        {"a video key of no-break spaces",
         [](AppModel& m) { m.ai().setApiKey(AIProvider::google, "\u00a0\u00a0"); },
         [](AIGeneration& g) { g.generateVideo("waves", "", 4, false, {}); }, noKey},
        {"no video model", [](AppModel& m) { m.ai().setModel(AIMedium::video, ""); },
         [](AIGeneration& g) { g.generateVideo("waves", "", 4, false, {}); },
         "No video model selected. Pick one in Setup → AI."},
        {"no audio model", [](AppModel& m) { m.ai().setModel(AIMedium::audio, ""); },
         [](AIGeneration& g) { g.generateVoice("hello", "", "Kore", {}); },
         "No audio model selected. Pick one in Setup → AI."},
        {"10.00 spent of 10.00",
         [&](AppModel& m) {
             m.aiUsage().setMonthlyCostLimit(10.0);
             spend(m, 10.0);
         },
         overlay, limit},
        {"a limit of 0", [](AppModel& m) { m.aiUsage().setMonthlyCostLimit(0.0); }, overlay, limit},
        {"9.99 spent of 10.00",
         [&](AppModel& m) {
             m.aiUsage().setMonthlyCostLimit(10.0);
             spend(m, 9.99);
         },
         overlay, std::nullopt},
        {"no limit", [&](AppModel& m) { spend(m, 1000); }, overlay, std::nullopt},
    };
    server.script("POST", kOverlayPath, textAnswer(kPage));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old model goes first, so that it no longer works with the file and settings changed
        // below.
        f.model.reset();
        // Spending lives in this file from one start to the next. Left in place, the 10.00 of one
        // case would count against the 9.99 of a later one.
        fs::remove(applicationSupportFile("ai-usage.json"));
        f.settings.remove(AIUsageStore::kMonthlyLimitKey);
        // Two of the cases blank a key, so both are put back before the next start.
        for (const char* account : {"anthropic-api-key", "google-api-key"})
            f.keychain.save(AIConfig::kKeychainService, account, "sk-test");
        auto& m = build();
        c.setUp(m);
        // Taken after the build and its refresh, so a refusal can be checked against the server's
        // full count of requests.
        const auto sent = server.requests().size();
        const auto asked = server.requestsTo(kOverlayPath).size();
        const auto logged = logCount();
        c.request(ai());
        if (c.error) {
            // Nothing is pumped before these checks: a refusal has to be complete when the call
            // returns. It sets the error text but writes no log line.
            EXPECT_EQ(ai().aiError(), c.error);
            EXPECT_EQ(server.requests().size(), sent);
            EXPECT_EQ(logCount(), logged);
            EXPECT_FALSE(ai().isGeneratingOverlay() || ai().isGeneratingImage() ||
                         ai().isGeneratingVideo() || ai().isGeneratingAudio());
        } else {
            EXPECT_TRUE(ai().isGeneratingOverlay());
            EXPECT_EQ(ai().aiError(), std::nullopt);
            // The request must end before the next case resets the model.
            EXPECT_TRUE(pumpUntil([&] { return !ai().isGeneratingOverlay(); }));
            EXPECT_EQ(server.requestsTo(kOverlayPath).size(), asked + 1);
        }
    }
}

TEST_F(AIGenerationTest, ABlankPromptChangesNothingAndAnAudioOnlyTextProviderFails) {
    // Set before the build, so the model starts with a text provider that can't write text.
    f.settings.setString("Quillmarrow.ai.textProvider", "elevenlabs");
    build();
    const auto logged = logCount();
    // This failure leaves an error text behind, which the blank prompts below must not touch.
    EXPECT_FALSE(overlay("confetti"));
    const QString failure =
        "Network error: ElevenLabs is audio-only; pick Claude or Gemini for text.";
    EXPECT_EQ(ai().aiError(), failure);
    EXPECT_EQ(logSince(logged),
              std::vector<std::string>{"AI overlay generation failed: " + failure.toStdString()});
    EXPECT_FALSE(ai().isGeneratingOverlay());

    int calls = 0;
    ai().generateOverlay(" \n\t\r\n ", "x", [&](std::optional<OverlayItem> item) {
        ++calls;
        EXPECT_FALSE(item);
    });
    ai().generateVoice("  \n", "x", "Kore", [&](AIGeneration::Outcome outcome) {
        ++calls;
        EXPECT_EQ(outcome, AIGeneration::Outcome::ignored);
    });
    // Both callbacks ran inside their calls, since no events were pumped in between.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ai().aiError(), failure) << "not even cleared";
    // The one extra line is from the failed request above; the blank prompts logged nothing.
    EXPECT_EQ(logCount(), logged + 1);
    EXPECT_TRUE(server.requestsTo(kOverlayPath).empty());
}

TEST_F(AIGenerationTest, AnOverlayIsAskedForWithTheInstructionsAndStoredUnderItsName) {
    const auto& instructions = AIGeneration::overlayInstructions();
    // Pins the instructions by bytes in UTF-8, not characters, and by lines. An edit to the text
    // has to update both numbers.
    EXPECT_EQ(instructions.toUtf8().size(), 3176);
    EXPECT_EQ(instructions.split('\n').size(), 23);
    EXPECT_TRUE(instructions.startsWith("You generate broadcast/streaming OVERLAY graphics"));
    EXPECT_TRUE(instructions.endsWith("Favor smooth, GPU-friendly effects (transform/opacity)."));

    build();
    // The answers are used in order. The first wraps the page in a sentence and a code fence and
    // has the helper's own token counts, 1200 and 3400; the second is the bare page with 5 and 6.
    server.script("POST", kOverlayPath,
                  std::vector{textAnswer(QString("Here it is:\n```html\n") + kPage + "\n```\n"),
                              textAnswer(kPage, 5, 6)});
    const auto logged = logCount();
    const auto stored = overlay("  confetti rain \n");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "Confetti");
    const auto page = model().overlayStore().pageURL(*stored);
    ASSERT_TRUE(page);
    EXPECT_EQ(test::readFile(*page), kPage) << "the fence is cut away";
    EXPECT_EQ(logSince(logged),
              std::vector<std::string>{"Generated overlay “Confetti” (1200+3400 tokens)."});
    const auto sent = server.requestsTo(kOverlayPath);
    ASSERT_EQ(sent.size(), 1u);
    const auto body = bodyOf(sent[0]);
    // The fixed instructions travel as the system text. The user message holds just a short
    // lead-in and the prompt, trimmed of its outer spaces and newline.
    EXPECT_EQ(body["system"].toString(), instructions);
    EXPECT_EQ(body["messages"].toArray()[0].toObject()["content"].toString(),
              "Create an overlay: confetti rain");
    EXPECT_EQ(body["model"].toString(), "claude-x");
    ASSERT_EQ(usageCount(), 1u);
    // A reference into the store's list, read before the next request adds an event to that list.
    const auto& event = model().aiUsage().events().back();
    EXPECT_EQ(event.kind, "overlay");
    EXPECT_EQ(event.model, "claude-x");
    EXPECT_EQ(event.inputTokens, 1200);
    EXPECT_EQ(event.outputTokens, 3400);
    EXPECT_EQ(event.images, 0);
    EXPECT_FALSE(event.costOverride);

    // A name made of blanks is treated like no name and gives the default one.
    const auto unnamed = overlay("confetti", " \t ");
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->name, "AI Overlay");
    EXPECT_EQ(model().messageLog().lines().back(), "Generated overlay “AI Overlay” (5+6 tokens).");
}

TEST_F(AIGenerationTest, AnAnswerWithoutHTMLOrARefusedStoreStoresNothing) {
    build();
    server.script(
        "POST", kOverlayPath,
        std::vector{textAnswer("I would rather describe it in words."), textAnswer(kPage)});
    auto logged = logCount();
    EXPECT_FALSE(overlay("confetti"));
    const QString noHTML = AIOverlayError::noHTML().description();
    EXPECT_EQ(ai().aiError(), noHTML);
    EXPECT_EQ(logSince(logged),
              std::vector<std::string>{"AI overlay generation failed: " + noHTML.toStdString()});
    // An answer without a page is not recorded as usage, in contrast to the store failure below.
    EXPECT_EQ(usageCount(), 0u);

    // The second answer does hold a page, so now only the storing can fail. That ends without an
    // item, an error text or a log line, but the usage is recorded.
    blockFolder(model().overlayStore().dir());
    logged = logCount();
    EXPECT_FALSE(overlay("confetti"));
    // The error from the first request is gone: a new request that passes the gate clears it.
    EXPECT_EQ(ai().aiError(), std::nullopt);
    EXPECT_EQ(logCount(), logged);
    EXPECT_EQ(usageCount(), 1u) << "the answer was paid for";
    EXPECT_TRUE(model().overlayStore().overlays().empty());
    EXPECT_FALSE(ai().isGeneratingOverlay());
}

TEST_F(AIGenerationTest, TheUsageHistoryKeepsTheNewest2000Events) {
    Json events = Json::array();
    for (int i = 0; i < 2000; ++i) {
        AIUsageEvent event;
        // Forty days back lies in an earlier month on whatever day the test runs, since no month
        // has more than 31 days.
        event.date = f.wall.now() - 86400.0 * 40;
        event.kind = "overlay";
        // Numbered names show which event is dropped when the list is full.
        event.model = "m" + std::to_string(i);
        events.push_back(event);
    }
    // Written before the build, because the store reads its history when the model starts.
    test::writeFile(applicationSupportFile("ai-usage.json"), events.dump());
    build();
    ASSERT_EQ(usageCount(), 2000u);
    server.script("POST", kOverlayPath, textAnswer(kPage));
    overlay("confetti");
    const auto& kept = model().aiUsage().events();
    ASSERT_EQ(kept.size(), 2000u);
    // The request makes 2001 events, so the oldest one, m0, falls out and m1 becomes the first.
    // The new event stands at the end.
    EXPECT_EQ(kept.front().model, "m1");
    EXPECT_EQ(kept.back().model, "claude-x");
    // The file is cut to the same size as the list in memory.
    EXPECT_EQ(Json::parse(test::readFile(applicationSupportFile("ai-usage.json"))).size(), 2000u);
}

// Requests of one medium may overlap; the panel sees it busy until the last one ends.
TEST_F(AIGenerationTest, TheBusyFlagHoldsUntilTheLastOverlappingRequestEnds) {
    build();
    server.script("POST", kOverlayPath, std::vector{textAnswer(kPage, 1, 1), textAnswer(kPage)});
    int ended = 0;
    // Collects the flag from two places, the change signal and the end of a request, so the order
    // of the values shows when it flips.
    std::vector<bool> flags;
    QObject::connect(&ai(), &AIGeneration::isGeneratingOverlayChanged,
                     [&] { flags.push_back(ai().isGeneratingOverlay()); });
    const auto count = [&](std::optional<OverlayItem>) {
        ++ended;
        flags.push_back(ai().isGeneratingOverlay());
    };
    ai().generateOverlay("first", "A", count);
    ai().generateOverlay("second", "B", count);
    ASSERT_TRUE(pumpUntil([&] { return ended == 2; }));
    // The first start signals true, and the second signals nothing as the flag is already up. The
    // first request to end still sees true. The last one signals false and then sees false in its
    // callback, so the flag is down before that callback runs.
    EXPECT_EQ(flags, (std::vector<bool>{true, true, false, false}));
}

TEST_F(AIGenerationTest, AnImageIsSavedByItsTypeAndJoinsTheShow) {
    build();
    struct Case {
        const char* mimeType;
        const char* format;
        const char* extension;
    };
    // The type named in the answer decides the extension, and image/webp is stored as .png. The
    // bytes only need to be a picture that can be decoded, which is why the second case sends PNG
    // data.
    const Case cases[] = {{"image/jpeg", "JPG", ".jpg"}, {"image/webp", "PNG", ".png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mimeType);
        // One side is a std::string so that the text is compared; two plain char pointers would
        // compare addresses.
        const bool jpeg = c.extension == std::string(".jpg");
        server.script("POST", kImagePath, inlineAnswer(pictureBytes(c.format), c.mimeType));
        // The JPEG case also checks that a name is trimmed, the other that an empty name becomes
        // "AI Image".
        const auto id = image(jpeg ? "  Logo\t" : "");
        ASSERT_TRUE(id);
        // A generated image's id is "image:" followed by the path of its file, so cutting the
        // prefix gives the path.
        const fs::path file = id->substr(std::string("image:").size());
        EXPECT_EQ(file.parent_path(), generatedFolderURL());
        EXPECT_EQ(file.extension(), c.extension);
        // The stem is "ai-" and 36 characters of upper-case hex digits and dashes, the length of a
        // UUID in text form.
        EXPECT_TRUE(QRegularExpression("^ai-[0-9A-F-]{36}$")
                        .match(QString::fromStdString(file.stem().string()))
                        .hasMatch())
            << file;
        ASSERT_TRUE(model().library().sourceWithID(*id));
        const std::string name = jpeg ? "Logo" : "AI Image";
        EXPECT_EQ(model().library().displayNameForSource(*id), name);
        EXPECT_EQ(model().messageLog().lines().back(), "Generated image “" + name + "” → library.");
        const auto& event = model().aiUsage().events().back();
        EXPECT_EQ(event.kind, "image");
        EXPECT_EQ(event.images, 1);
        EXPECT_EQ(event.inputTokens, 12);
        EXPECT_EQ(event.outputTokens, 1290);
    }
    EXPECT_FALSE(ai().isGeneratingImage());
}

TEST_F(AIGenerationTest, UndecodableImageBytesKeepTheFileAndRecordNothing) {
    build();
    server.script("POST", kImagePath, inlineAnswer("not a picture", "image/png"));
    const auto logged = logCount();
    EXPECT_FALSE(image());
    EXPECT_EQ(ai().aiError(), AIGeneration::kUndecodableImageText);
    EXPECT_EQ(logCount(), logged);
    EXPECT_EQ(usageCount(), 0u);
    // The file is written before the bytes are decoded and stays there after the failure. The loop
    // over the folder counts exactly that one.
    EXPECT_EQ(std::distance(fs::directory_iterator(generatedFolderURL()), fs::directory_iterator()),
              1);
    EXPECT_FALSE(ai().isGeneratingImage());
}

TEST_F(AIGenerationTest, AVideoIsNamedFromItsPromptPricedBySecondAndReportsItsProgress) {
    build();
    scriptVideo();
    std::vector<QString> progress;
    // Connected before the request, so that the text set at the very start is caught too.
    QObject::connect(&ai(), &AIGeneration::videoProgressChanged,
                     [&] { progress.push_back(ai().videoProgress()); });
    const QString prompt = "Slow   waves roll onto a quiet\nbeach at golden hour";  // 41+
    const auto id = video(prompt, "", 6, /*fromProgram=*/true);
    ASSERT_TRUE(id);
    // Runs of spaces and the newline become single spaces, which leaves 49 characters; the name
    // keeps the first 40 and adds an ellipsis. The prompt that is sent, checked further down,
    // keeps its inner spacing.
    const std::string name = "Slow waves roll onto a quiet beach at go…";
    EXPECT_EQ(model().library().displayNameForSource(*id), name);
    EXPECT_EQ(model().messageLog().lines().back(), "Generated video “" + name + "” → library.");
    const fs::path file = id->substr(std::string("clip:").size());
    EXPECT_EQ(file.parent_path(), clipsFolderURL());
    EXPECT_TRUE(file.filename().string().starts_with("veo-"));
    EXPECT_EQ(test::readFile(file), "mp4 bytes");
    const auto& event = model().aiUsage().events().back();
    EXPECT_EQ(event.kind, "video");
    ASSERT_TRUE(event.costOverride);
    // Video is priced by length and not by tokens: 6 seconds at 0.15 make 0.90. The sum is stored
    // in the event as a fixed cost, and the token counts stay 0.
    EXPECT_DOUBLE_EQ(*event.costOverride, 6 * 0.15);
    EXPECT_EQ(event.inputTokens + event.outputTokens, 0);
    const auto submitted = server.requestsTo(kVideoSubmit);
    ASSERT_EQ(submitted.size(), 1u);
    const auto instance = bodyOf(submitted[0])["instances"].toArray()[0].toObject();
    EXPECT_FALSE(instance.contains("image")) << "no program frame yet";
    EXPECT_EQ(instance["prompt"].toString(), prompt.trimmed());
    // At least three, as the texts between start and end are not all pinned. The last one is empty
    // because the text is cleared when the job ends.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), "Starting…");
    EXPECT_EQ(progress.back(), "");
    EXPECT_TRUE(std::count(progress.begin(), progress.end(), "Submitted — Veo is rendering…"));
    EXPECT_FALSE(ai().isGeneratingVideo());

    // This name contains both "lite" and "fast". The model used above is a fast one at 0.15 a
    // second, so the 0.04 expected below shows that "lite" decides: 5 seconds cost 0.20.
    model().ai().setModel(AIMedium::video, "veo-lite-fast");
    // The answer names the first model's operation. Polling follows the returned name, not the
    // chosen model, so the poll and file already scripted serve again.
    server.script("POST", "/gemini/v1beta/models/veo-lite-fast:predictLongRunning",
                  ScriptedAnswer::json(
                      200, "{\"name\":\"models/" + kVideoModel.toUtf8() + "/operations/op1\"}"));
    ASSERT_TRUE(video("waves", "Surf", 5));
    EXPECT_DOUBLE_EQ(*model().aiUsage().events().back().costOverride, 5 * 0.04);
}

// A trim set on a generated clip is in its saved record, so a new start shows it trimmed.
TEST_F(AIGenerationTest, AGeneratedClipsTrimIsBackAfterARestart) {
    build();
    scriptVideo();
    const auto id = video("waves", "Surf", 4);
    ASSERT_TRUE(id);
    // The library hands out its general source type, and the trim can be set only on the clip's
    // own type.
    const auto clip =
        std::dynamic_pointer_cast<LoopingVideoSource>(model().library().sourceWithID(*id));
    ASSERT_TRUE(clip);
    clip->setTrim(1.5, 3.0);
    // The trim reaches the saved records while events are pumped, not within setTrim, so the test
    // waits for it to show up there.
    ASSERT_TRUE(pumpUntil([&] {
        const auto& saved = model().sourcesStore().saved();
        return std::any_of(saved.begin(), saved.end(),
                           [&](const SavedSource& s) { return s.id == *id && s.trimStart == 1.5; });
    }));
    // The records must be on disk before the model goes, as the next start reads them from there.
    model().sourcesStore().flush();
    f.model.reset();
    // The clip is looked up after the devices have been refreshed. Since `clip` still holds the
    // old object, the one found here has to come from the new model's library.
    build().refreshDevices();
    const auto restored =
        std::dynamic_pointer_cast<LoopingVideoSource>(model().library().sourceWithID(*id));
    ASSERT_TRUE(restored);
    EXPECT_DOUBLE_EQ(restored->trimStart(), 1.5);
    EXPECT_EQ(restored->trimEnd(), 3.0);
}

TEST_F(AIGenerationTest, VoiceLinesBecomeSoundsNamedByTheirIDs) {
    build();
    model().ai().setProvider(AIMedium::audio, AIProvider::google);
    model().ai().setModel(AIMedium::audio, "gemini-2.5-flash-preview-tts");
    // L16 means 16-bit samples, so 480 zero bytes are 240 silent samples, or 10 ms at 24000 a
    // second. The answer is raw sound and is stored as a .wav file.
    server.script("POST", kSpeechPath,
                  inlineAnswer(QByteArray(480, '\0'), "audio/L16;codec=pcm;rate=24000"));
    const QString text = "Welcome back everyone, the show continues right after this";
    EXPECT_EQ(voice(text), AIGeneration::Outcome::stored);
    // No name was given, so it is made from the spoken text. The expected value comes from the
    // same helper the application offers, which avoids repeating its cutting rule here.
    const std::string name = generatedMediaDisplayName(text.toStdString());
    EXPECT_EQ(model().messageLog().lines().back(), "Generated voice “" + name + "” → Audio tab.");
    const auto& sounds = model().sfxStore().sounds();
    const auto item = std::find_if(sounds.begin(), sounds.end(),
                                   [&](const SFXItem& s) { return s.name == name; });
    ASSERT_NE(item, sounds.end());
    EXPECT_EQ(item->category, SFXCategory::voice);
    EXPECT_FALSE(item->builtin);
    // The file is named by the sound's id, so two sounds with the same display name get separate
    // files.
    EXPECT_EQ(item->fileName, "ai-" + item->id.toString() + ".wav");
    EXPECT_TRUE(fs::is_regular_file(model().sfxStore().dir() / item->fileName));
    EXPECT_EQ(model().aiUsage().events().back().kind, "audio");

    // This provider has a key and now a model, so the request passes the gate and fails
    // afterwards. Unlike a refusal at the gate, such a failure is written to the log as well.
    model().ai().setProvider(AIMedium::audio, AIProvider::anthropic);
    model().ai().setModel(AIMedium::audio, "claude-x");
    EXPECT_EQ(voice("hello"), AIGeneration::Outcome::failed);
    const QString unsupported =
        "This provider has no image models. Pick Gemini (Nano Banana) in Setup → AI.";
    EXPECT_EQ(ai().aiError(), unsupported);
    EXPECT_EQ(model().messageLog().lines().back(),
              "AI voice generation failed: " + unsupported.toStdString());
    EXPECT_FALSE(ai().isGeneratingAudio());
}

TEST_F(AIGenerationTest, SoundEffectsAndMusicSendTheirLengthsAndNeedTheAudioKey) {
    build();
    server.script("POST", kSoundPath, bytesAnswer("ID3 effect"));
    server.script("POST", kMusicPath, bytesAnswer("ID3 music"));
    EXPECT_EQ(sound(SFXCategory::effect, "sound effect", effect(std::nullopt)),
              AIGeneration::Outcome::stored);
    // The empty name here and the odd length on the next line are two separate checks: the first
    // piece must be named after its prompt, the second must have its length cut to whole
    // milliseconds.
    sound(SFXCategory::music, "music", music(30), "");
    sound(SFXCategory::music, "music", music(12.3456));
    const auto effects = server.requestsTo(kSoundPath);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_FALSE(bodyOf(effects[0]).contains("duration_seconds"));
    const auto pieces = server.requestsTo(kMusicPath);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(bodyOf(pieces[0])["music_length_ms"].toInteger(), 30000);
    // 12.3456 seconds are 12345.6 ms; the fraction is cut off, where rounding would give 12346.
    EXPECT_EQ(bodyOf(pieces[1])["music_length_ms"].toInteger(), 12345);
    EXPECT_EQ(model().messageLog().lines().back(), "Generated music “Boom” → Audio tab.");
    const auto& sounds = model().sfxStore().sounds();
    const auto named = [&](const std::string& name) {
        // Built-in sounds are skipped, so one with the same name can't be mistaken for a generated
        // sound.
        return std::find_if(sounds.begin(), sounds.end(),
                            [&](const SFXItem& s) { return s.name == name && !s.builtin; });
    };
    ASSERT_NE(named("a door slams"), sounds.end()) << "an empty name takes the prompt";
    EXPECT_EQ(named("a door slams")->category, SFXCategory::music);
    ASSERT_NE(named("Boom"), sounds.end());
    EXPECT_EQ(named("Boom")->fileName, "ai-" + named("Boom")->id.toString() + ".mp3");
    const auto& event = model().aiUsage().events().back();
    // The kind is the label passed to sound(), and the model is recorded as the service's name.
    EXPECT_EQ(event.kind, "music");
    EXPECT_EQ(event.model, "elevenlabs");

    // Whatever provider speaks, effects and music need the audio service's own key.
    model().ai().setProvider(AIMedium::audio, AIProvider::google);
    // A key of spaces counts as no key, although the provider chosen for speech still has its own.
    model().ai().setApiKey(AIProvider::elevenlabs, "  ");
    EXPECT_EQ(sound(SFXCategory::effect, "sound effect", effect(2)), AIGeneration::Outcome::failed);
    EXPECT_EQ(ai().aiError(), "Add an ElevenLabs key in Setup → AI to generate sound effects.");
    sound(SFXCategory::music, "music", music(10));
    // The text is put together from the label and an "s", which is where "musics" comes from.
    EXPECT_EQ(ai().aiError(), "Add an ElevenLabs key in Setup → AI to generate musics.");
    // One effect and two pieces of music were sent earlier; the two requests without a key add
    // nothing.
    EXPECT_EQ(server.requestsTo(kSoundPath).size() + server.requestsTo(kMusicPath).size(), 3u);
}

TEST_F(AIGenerationTest, AnUnwritableSoundFolderStillLogsAndRecords) {
    build();
    server.script("POST", kSoundPath, bytesAnswer("ID3 effect"));
    // The built-in sounds are written in the background first.
    ASSERT_TRUE(pumpUntil([&] {
        const auto& all = model().sfxStore().sounds();
        // count_if gives a signed number, so it is converted before it is compared with the
        // unsigned size.
        return std::size_t(std::count_if(all.begin(), all.end(), [](const SFXItem& s) {
                   return s.builtin;
               })) == SFXSynth::presets().size();
    }));
    // Taken once the built-in sounds are all there, so the list no longer grows by itself and the
    // comparison at the end is fair.
    const auto sounds = model().sfxStore().sounds().size();
    // Blocking the folder any earlier would also stop the built-in sounds from being written, and
    // the wait above would not end.
    blockFolder(model().sfxStore().dir());
    sound(SFXCategory::effect, "sound effect", effect(3));
    // The log line and the usage record are written even though no sound joins the list. An
    // overlay whose folder is blocked differs here: its usage is recorded, but it leaves no log
    // line.
    EXPECT_EQ(model().messageLog().lines().back(), "Generated sound effect “Boom” → Audio tab.");
    EXPECT_EQ(usageCount(), 1u);
    EXPECT_EQ(model().aiUsage().events().back().kind, "sound effect");
    EXPECT_EQ(model().sfxStore().sounds().size(), sounds);
    EXPECT_EQ(ai().aiError(), std::nullopt);
}

}  // namespace
}  // namespace qm
