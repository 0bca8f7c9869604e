/*
 * Starts a model against a local HTTP server with scripted answers and checks what the start does
 * by itself: it takes over an old key, fetches the model and voice lists and replaces a saved text
 * model that is no longer offered. Endpoints, keys and settings have to be in place before
 * `f.build()`, because nothing later in the test asks for a refresh. The answers arrive while
 * `pumpUntil` runs, and the checks on the lists come after it.
 */
#include <gtest/gtest.h>

#include "AppModelFixture.h"
#include "FakeAIProvider.h"
#include "ai/AIConfig.h"
#include "ai/AIUsageStore.h"
#include "app/AppModel.h"

namespace qm {
namespace {

using test::ScriptedAnswer;

TEST(AppModelAI, TheStartRefreshesEveryKeyedProviderInTurnAndRepairsTheTextModel) {
    test::AppModelFixture f;
    test::ensureGuiApplication();  // before the server's sockets
    test::FakeAIProvider server;
    // One server plays the three providers; the path prefix tells their requests apart.
    const QString base = server.base().toString();
    f.ports.aiEndpoints.anthropic = QUrl(base + "/anthropic");
    f.ports.aiEndpoints.gemini = QUrl(base + "/gemini");
    f.ports.aiEndpoints.elevenlabs = QUrl(base + "/elevenlabs");
    // "claude-b" comes first in the answer, yet "claude-a" is the model expected at the end, so
    // taking the first entry as sent would fail.
    server.script("GET", "/anthropic/v1/models",
                  ScriptedAnswer::json(200, R"({"data":[{"id":"claude-b","display_name":"Claude B"},
                      {"id":"claude-a","display_name":"Claude A"}]})"));
    server.script("GET", "/gemini/v1beta/models",
                  ScriptedAnswer::json(200, R"({"models":[{"name":"models/gemini-3-pro",
                      "supportedGenerationMethods":["generateContent"]}]})"));
    server.script(
        "GET", "/elevenlabs/v1/models",
        ScriptedAnswer::json(200, R"([{"model_id":"eleven_v3","can_do_text_to_speech":true}])"));
    server.script("GET", "/elevenlabs/v1/voices",
                  ScriptedAnswer::json(200, R"({"voices":[{"voice_id":"v1","name":"Ann"}]})"));
    f.keychain.save(AIConfig::kKeychainService, "anthropic-api-key", "a-key");
    f.keychain.save(AIConfig::kKeychainService, "elevenlabs-api-key", "e-key");
    // Kept by an earlier version: moved into the keychain at this very start.
    f.legacySecrets->add({"com.fenwright.Quillmarrow", "google-api-key", "g-legacy-key"});
    f.settings.setString("Quillmarrow.ai.textProvider", "anthropic");
    // Not in the scripted list, which is what makes the start choose another model.
    f.settings.setString("Quillmarrow.ai.textModel", "claude-gone");

    auto& model = f.build();
    // Read before events are pumped, so the key must have been moved by the time the build
    // returns.
    EXPECT_EQ(model.ai().googleKey(), "g-legacy-key");
    EXPECT_TRUE(model.aiUsage().events().empty());
    // Four requests are one each for the first two providers and two, models and voices, for the
    // third. Both conditions are needed: the fourth request is counted before its answer has been
    // taken in, and an idle model alone does not show that the requests were made.
    ASSERT_TRUE(f.pumpUntil([&] {
        return server.requests().size() == 4 && !model.ai().isRefreshing();
    })) << server.requests().size()
        << " requests, refreshing " << model.ai().isRefreshing();

    std::vector<QString> paths;
    for (const auto& request : server.requests()) paths.push_back(request.path);
    // Comparing the ordered list, not a set, is what proves that the providers are asked one after
    // another in this order.
    EXPECT_EQ(paths, (std::vector<QString>{"/anthropic/v1/models", "/gemini/v1beta/models",
                                           "/elevenlabs/v1/models", "/elevenlabs/v1/voices"}));
    // Index 1 is the second provider's request; its header shows that the moved key is really
    // used.
    EXPECT_EQ(server.requests()[1].headers.value("x-goog-api-key").trimmed(), "g-legacy-key");
    EXPECT_EQ(model.ai().textModels(AIProvider::anthropic).size(), 2);
    EXPECT_EQ(model.ai().audioVoicesByProvider().at(AIProvider::elevenlabs),
              (QList<AIVoice>{{"v1", "Ann"}}));
    EXPECT_EQ(model.ai().textModel(), "claude-a");
    // A second Settings object reads the file afresh, so the new choice must be on disk and not
    // just in memory.
    EXPECT_EQ(Settings(f.data.path() / "preferences.json").stringValue("Quillmarrow.ai.textModel"),
              "claude-a");
}

}  // namespace
}  // namespace qm
