/*
 * Drives AIConfig against an in-memory keychain, a settings file in a temporary directory and the
 * fake server. Keys and choices are put into the stores first, then a config is built and read
 * back, or a key is set and the resulting refresh is followed through the server's request log.
 * Refreshes finish on the event loop, so the tests wait for a callback, a flag or a filled list
 * before they check. The last test swaps in the real desktop keychain and is skipped where its
 * programs are missing.
 */
#include "AIClientFixture.h"
#include "ChildProcess.h"
#include "LogCapture.h"
#include "SecretServiceDaemon.h"
#include "TempDir.h"
#include "ai/AIConfig.h"
#include "base/Settings.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "platform/keychain/SecretServiceKeychain.h"

namespace qm {
namespace {

using test::ScriptedAnswer;

const QString kAnthropicModels = "/anthropic/v1/models";
const QString kGeminiModels = "/gemini/v1beta/models";

// dir_ has to come before settings_, whose initializer uses its path. The stores belong to the
// fixture and not to the config, so they outlast each config a test builds.
class AIConfigTest : public test::AIClientTest {
  protected:
    test::TempDir dir_;
    Settings settings_{dir_ / "preferences.json"};
    InMemoryKeychain keychain_;
    std::unique_ptr<AIServiceClient> client_ = makeClient();

    // Each call builds a new config over the same stores, which stands for a fresh start of the
    // application. Anything it should load has to be stored before the call.
    std::unique_ptr<AIConfig> makeConfig() {
        return std::make_unique<AIConfig>(*client_, keychain_, settings_, queue_);
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void storeKey(const char* account, const std::string& key) {
        ASSERT_TRUE(keychain_.save(AIConfig::kKeychainService, account, key));
    }
    // A failed read and a missing item both come back as nullopt.
    std::optional<std::string> storedKey(const char* account) {
        return keychain_.read(AIConfig::kKeychainService, account).value_or(std::nullopt);
    }
    // Returns once the completion callback has run, so lists and errors can be checked right after
    // it.
    void refresh(AIConfig& config) {
        bool done = false;
        config.refreshModels([&] { done = true; });
        ASSERT_TRUE(test::processEventsUntil([&] { return done; }, 30));
    }
};

// A provider name is matched exactly, so "Anthropic" with a capital falls back to google. A model
// stored as an empty string stays empty, while one that was never stored gets the default. A key
// of only spaces and tabs does not make its provider configured, yet apiKey() returns every key
// just as it was stored, line feed included.
TEST_F(AIConfigTest, StoredKeysAndChoicesLoadAsTheyWereKept) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> settings;
        std::map<const char*, std::string> keys;
        std::array<AIProvider, 4> providers;
        std::array<QString, 4> models;
        QList<AIProvider> configured;
    };
    using P = AIProvider;
    // Indexed like AIMedium: text, image, audio, video.
    const std::array<QString, 4> defaults{"gemini-3-pro", "gemini-3-pro-image-preview",
                                          "gemini-2.5-flash-preview-tts",
                                          "veo-3.1-fast-generate-preview"};
    const std::vector<Case> cases{
        {"first launch", {}, {}, {P::google, P::google, P::google, P::google}, defaults, {}},
        {"stored choices, odd provider names",
         {{"Quillmarrow.ai.textProvider", "anthropic"},
          {"Quillmarrow.ai.textModel", "claude-opus"},
          {"Quillmarrow.ai.imageProvider", "Google"},
          {"Quillmarrow.ai.audioProvider", "elevenlabs"},
          {"Quillmarrow.ai.audioModel", ""},
          {"Quillmarrow.ai.videoProvider", "Anthropic"}},
         {},
         {P::anthropic, P::google, P::elevenlabs, P::google},
         {"claude-opus", defaults[1], "", defaults[3]},
         {}},
        {"keys of spaces and with a line feed",
         {},
         {{"anthropic-api-key", " \t "},
          {"google-api-key", "g-key\n"},
          {"elevenlabs-api-key", "e"}},
         {P::google, P::google, P::google, P::google},
         defaults,
         {P::google, P::elevenlabs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one settings file and one keychain, so whatever an earlier case stored
        // has to go first. A new case that uses another settings key must add it to this list.
        for (const char* key : {"Quillmarrow.ai.textProvider", "Quillmarrow.ai.textModel",
                                "Quillmarrow.ai.imageProvider", "Quillmarrow.ai.audioProvider",
                                "Quillmarrow.ai.audioModel", "Quillmarrow.ai.videoProvider"})
            settings_.remove(key);
        for (const auto& [key, value] : c.settings) settings_.setString(key, value);
        for (const char* account : {"anthropic-api-key", "google-api-key", "elevenlabs-api-key"})
            keychain_.remove(AIConfig::kKeychainService, account);
        for (const auto& [account, key] : c.keys) storeKey(account, key);
        auto config = makeConfig();
        for (std::size_t m = 0; m < 4; ++m) {
            EXPECT_EQ(config->provider(AIMedium(m)), c.providers[m]) << m;
            EXPECT_EQ(config->model(AIMedium(m)), c.models[m]) << m;
        }
        EXPECT_EQ(config->configuredProviders(), c.configured);
        for (const auto& [account, key] : c.keys)
            EXPECT_EQ(config
                          ->apiKey(account == std::string("anthropic-api-key") ? P::anthropic
                                   : account == std::string("google-api-key")  ? P::google
                                                                               : P::elevenlabs)
                          .toStdString(),
                      key);
        // Gemini's voices are there without any request. Model lists stay empty until a refresh,
        // and building a config does not start one.
        ASSERT_EQ(config->audioVoicesByProvider().size(), 1u);
        EXPECT_EQ(config->audioVoicesByProvider().at(P::google), geminiVoices());
        EXPECT_TRUE(config->modelsByProvider().empty());
        EXPECT_FALSE(config->isRefreshing());
    }
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(AIConfigTest, SettingAKeyStoresItAndRefreshesOnlyWhenItChanged) {
    server_.script("GET", kGeminiModels,
                   ScriptedAnswer::json(200, R"({"models":[{"name":"models/gemini-x",
                       "supportedGenerationMethods":["generateContent"]}]})"));
    auto config = makeConfig();
    int keyChanged = 0;
    QObject::connect(config.get(), &AIConfig::googleKeyChanged, [&] { ++keyChanged; });

    config->setApiKey(AIProvider::google, "g-key\n");
    EXPECT_EQ(storedKey("google-api-key"), "g-key\n");
    // setApiKey starts the refresh by itself. A list can be filled while the refresh is still
    // running, so the flag is waited for as well before requests are counted.
    ASSERT_TRUE(test::processEventsUntil([&] { return !config->modelsByProvider().empty(); }, 30));
    ASSERT_TRUE(test::processEventsUntil([&] { return !config->isRefreshing(); }, 30));
    const auto requests = server_.requestsTo(kGeminiModels);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].headers.value("x-goog-api-key"), " g-key");
    EXPECT_EQ(keyChanged, 1);

    // The same key again: stored again, nothing fetched.
    keychain_.remove(AIConfig::kKeychainService, "google-api-key");
    config->setApiKey(AIProvider::google, "g-key\n");
    EXPECT_EQ(storedKey("google-api-key"), "g-key\n");
    // That nothing is sent cannot be waited for, so the event loop gets a short time in which a
    // wrong request would show up.
    test::processEventsFor(0.3);
    EXPECT_EQ(server_.requestsTo(kGeminiModels).size(), 1u);
    EXPECT_EQ(keyChanged, 1);

    // Cleared: the item goes, the refresh skips the provider and keeps its lists.
    config->setApiKey(AIProvider::google, "");
    EXPECT_EQ(storedKey("google-api-key"), std::nullopt);
    ASSERT_TRUE(test::processEventsUntil([&] { return !config->isRefreshing(); }, 30));
    test::processEventsFor(0.2);
    EXPECT_EQ(server_.requestsTo(kGeminiModels).size(), 1u);
    EXPECT_EQ(config->modelsByProvider().at(AIProvider::google).size(), 1);
    EXPECT_EQ(config->audioVoicesByProvider().at(AIProvider::google), geminiVoices());
}

// The chosen text model "claude-gone" is not in the fetched list, so the first model by label
// replaces it. The labels sort as "A model", "a model", "b", which makes the choice m2. The model
// with an empty display name takes its id "b" as label.
TEST_F(AIConfigTest, ARefreshSortsByLabelRecordsErrorsAndRepairsChoices) {
    storeKey("anthropic-api-key", "a-key");
    storeKey("google-api-key", "g-key");
    settings_.setString("Quillmarrow.ai.textProvider", "anthropic");
    settings_.setString("Quillmarrow.ai.textModel", "claude-gone");
    settings_.setString("Quillmarrow.ai.imageModel", "kept-image-model");
    server_.script("GET", kAnthropicModels,
                   ScriptedAnswer::json(200, R"({"data":[{"id":"b","display_name":""},
                       {"id":"m1","display_name":"a model"},{"id":"m2","display_name":"A model"}]})"));
    server_.script("GET", kGeminiModels, ScriptedAnswer::json(500, "down"));
    auto config = makeConfig();
    refresh(*config);

    QStringList labels;
    for (const auto& model : config->modelsByProvider().at(AIProvider::anthropic))
        labels.append(model.label());
    EXPECT_EQ(labels, (QStringList{"A model", "a model", "b"}));
    EXPECT_EQ(config->textModel(), "m2");
    EXPECT_EQ(settings_.stringValue("Quillmarrow.ai.textModel"), "m2");
    // A second Settings object reads the file again, which proves that the repaired choice reached
    // the disk and not just memory.
    EXPECT_EQ(Settings(dir_ / "preferences.json").stringValue("Quillmarrow.ai.textModel"), "m2");
    // Gemini failed: its error is kept, and the image model it offers nothing for survives.
    EXPECT_EQ(config->refreshError().at(AIProvider::google), "AI provider error (500): down");
    EXPECT_EQ(config->imageModel(), "kept-image-model");
    EXPECT_FALSE(config->refreshError().contains(AIProvider::anthropic));

    // A later success removes the recorded error, even when the list it brings is empty.
    server_.script("GET", kGeminiModels, ScriptedAnswer::json(200, R"({"models":[]})"));
    refresh(*config);
    EXPECT_FALSE(config->refreshError().contains(AIProvider::google));
}

// Two refreshes overlap: the first uses the old key and gets a slow answer, the second starts when
// the key changes and finishes first. The late answer must not overwrite the newer list.
TEST_F(AIConfigTest, OverlappingRefreshesKeepTheFlagUpAndDropAnswersForAnOldKey) {
    storeKey("anthropic-api-key", "old-key");
    // The body comes in two pieces 400 ms apart, which leaves time to change the key and receive
    // the second answer in between.
    ScriptedAnswer slow{200, {}, {R"({"data":[{"id":"old-model"}],)", R"("has_more":false})"}, 400};
    server_.script("GET", kAnthropicModels,
                   {slow, ScriptedAnswer::json(200, R"({"data":[{"id":"new-model"}]})")});
    auto config = makeConfig();
    int flagChanges = 0;
    QObject::connect(config.get(), &AIConfig::isRefreshingChanged, [&] { ++flagChanges; });
    bool firstDone = false;
    config->refreshModels([&] { firstDone = true; });
    // The first request must have reached the server before the key changes, so that it is the one
    // that takes the slow answer.
    ASSERT_TRUE(test::processEventsUntil([&] { return server_.requests().size() == 1; }, 30));
    config->setApiKey(AIProvider::anthropic, "new-key");
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return config->modelsByProvider().contains(AIProvider::anthropic); }, 30));
    // The new list is in, but the first refresh is still open, so the flag stays up.
    EXPECT_TRUE(config->isRefreshing());
    ASSERT_TRUE(test::processEventsUntil([&] { return firstDone; }, 30));
    EXPECT_FALSE(config->isRefreshing());
    // Once up and once down: the second refresh starting and ending inside the first causes no
    // signal of its own.
    EXPECT_EQ(flagChanges, 2);
    EXPECT_EQ(config->modelsByProvider().at(AIProvider::anthropic),
              (QList<AIModelInfo>{{"new-model", "new-model"}}));
}

// When the keychain refuses a write, the config reports it once and goes on using the key from
// memory, for the getter as well as for requests. Neither the message nor the log may contain the
// key.
TEST_F(AIConfigTest, AKeyTheKeychainRefusesIsReportedAndStillUsed) {
    test::LogCapture log;
    keychain_.setFailWrites(true);
    auto config = makeConfig();
    QStringList messages;
    QObject::connect(config.get(), &AIConfig::message,
                     [&](const QString& line) { messages.append(line); });
    config->setApiKey(AIProvider::google, "sk-refused-key-123");
    ASSERT_EQ(messages.size(), 1);
    const QString line = messages.front();
    EXPECT_TRUE(line.startsWith("The Gemini (Google) key could not be kept in the keychain: "))
        << line.toStdString();
    EXPECT_FALSE(line.contains("sk-refused-key-123"));
    EXPECT_EQ(config->googleKey(), "sk-refused-key-123");
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return server_.requestsTo(kGeminiModels).size() == 1; }, 30));
    EXPECT_EQ(server_.requestsTo(kGeminiModels)[0].headers.value("x-goog-api-key").trimmed(),
              "sk-refused-key-123");
    for (const auto& written : log.lines())
        EXPECT_EQ(written.find("sk-refused-key-123"), std::string::npos);
}

TEST_F(AIConfigTest, KeysLiveInTheDesktopKeychainAcrossStarts) {
    for (const char* program : {"dbus-daemon", "gnome-keyring-daemon", "secret-tool"}) {
        if (!test::isInstalled(program)) GTEST_SKIP() << program << " is not installed";
    }
    // Declared before the keychain and the configs, so the daemon is still running when they are
    // destroyed.
    test::SecretServiceDaemon service;
    ASSERT_TRUE(service.busRunning());
    ASSERT_TRUE(service.startKeyring());
    SecretServiceKeychain keychain;
    {
        // Each config ends with its block, so the next one cannot get the key from its
        // predecessor's memory. No event loop is run in between, so the key must be stored without
        // waiting for one.
        AIConfig first(*client_, keychain, settings_, queue_);
        first.setApiKey(AIProvider::elevenlabs, "xi-kept-key");
    }
    {
        AIConfig second(*client_, keychain, settings_, queue_);
        EXPECT_EQ(second.elevenlabsKey(), "xi-kept-key");
        second.setApiKey(AIProvider::elevenlabs, "");
    }
    AIConfig third(*client_, keychain, settings_, queue_);
    EXPECT_EQ(third.elevenlabsKey(), "");
    // The fallback "x" tells a failed read from a missing item: only a read that succeeds and
    // finds nothing gives nullopt.
    EXPECT_EQ(keychain.read(AIConfig::kKeychainService, "elevenlabs-api-key").value_or("x"),
              std::nullopt);
}

}  // namespace
}  // namespace qm
