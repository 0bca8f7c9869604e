#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QWidget>

#include "AppModelFixture.h"
#include "FakeAIAnswers.h"
#include "KitApplication.h"
#include "WidgetTexts.h"
#include "ai/AIConfig.h"
#include "ai/AIUsageStore.h"
#include "app/AIGeneration.h"
#include "base/JsonFile.h"

namespace qm::test {

// A model whose AI services are the scripted fake on loopback and whose keys are in the
// in-memory keychain; `build()` after choosing the keys and settings.
class AIPanelFixture {
  public:
    static constexpr const char* kGeminiModels = "/gemini/v1beta/models";

    AIPanelFixture() {
        const QString base = server.base().toString();
        f.ports.aiEndpoints.anthropic = QUrl(base + "/anthropic");
        f.ports.aiEndpoints.gemini = QUrl(base + "/gemini");
        f.ports.aiEndpoints.elevenlabs = QUrl(base + "/elevenlabs");
    }

    void storeKey(const char* account, const std::string& key) {
        f.keychain.save(AIConfig::kKeychainService, account, key);
    }
    std::optional<std::string> storedKey(const char* account) {
        const auto read = f.keychain.read(AIConfig::kKeychainService, account);
        return read ? *read : std::nullopt;
    }

    AppModel& build() {
        auto& model = f.build();
        // The start's refresh ends against whatever is scripted by then.
        EXPECT_TRUE(pumpUntil([&] { return !model.ai().isRefreshing(); }));
        settle();
        return model;
    }
    AIConfig& config() { return f.model->ai(); }
    AIUsageStore& usage() { return f.model->aiUsage(); }
    AIGeneration& generation() { return f.model->aiGeneration(); }

    bool pumpUntil(const std::function<bool()>& done) { return f.pumpUntil(done); }
    // Lets the video job's polls fall due.
    bool pumpWithClockUntil(const std::function<bool()>& done) {
        return f.pumpUntil([&] {
            f.clock.advance(0.5);
            return done();
        });
    }
    // Runs the coalesced redraws and deferred deletions.
    void settle() { f.settle(); }

    // "preferences.json" as it is on disk now.
    QJsonObject preferences() const {
        return QJsonDocument::fromJson(
                   QByteArray::fromStdString(test::readFile(f.data.path() / "preferences.json")))
            .object();
    }

    // The application comes before the server's sockets.
    QApplication& app = kitApplication();
    AppModelFixture f;
    FakeAIProvider server;
};

}  // namespace qm::test
