/*
 * Sends one image request through the whole application model on a real clock, with a local server
 * in the provider's place. The answer's picture must end up as a source in the library, a line in
 * the log, a saved source record and a usage record. The endpoints and the key are set on the
 * fixture before the model is built, and the two files are read back from disk at the end.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "FakeAIProvider.h"
#include "GuiApplication.h"
#include "RealClockAppModel.h"
#include "WaitUntil.h"
#include "ai/AIConfig.h"
#include "app/AIGeneration.h"
#include "base/AppPaths.h"
#include "base/JsonFile.h"
#include "scene/SourcesStore.h"

namespace qm {
namespace {

// An image request on the studio's own clock and main queue, from the answer to the saved files.
TEST(AIGenerationOnTheMainQueue, AGeneratedImageIsInTheShowItsRecordsAndTheLog) {
    test::ensureGuiApplication();
    test::FakeAIProvider server;
    test::RealClockAppModel app;
    const QString base = server.base().toString();
    app.ports.aiEndpoints.anthropic = QUrl(base + "/anthropic");
    app.ports.aiEndpoints.gemini = QUrl(base + "/gemini");
    app.ports.aiEndpoints.elevenlabs = QUrl(base + "/elevenlabs");
    app.keychain.save(AIConfig::kKeychainService, "google-api-key", "sk-image");

    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    // The picture travels as base64 text inside a candidate's content part, next to its MIME type.
    const QJsonObject part{
        {"inlineData", QJsonObject{{"mimeType", "image/png"}, {"data", QString(png.toBase64())}}}};
    server.script(
        "POST", "/gemini/v1beta/models/gemini-3-pro-image-preview:generateContent",
        test::ScriptedAnswer::json(
            200, QJsonDocument(
                     QJsonObject{{"candidates",
                                  QJsonArray{QJsonObject{
                                      {"content", QJsonObject{{"parts", QJsonArray{part}}}}}}}})
                     .toJson(QJsonDocument::Compact)));

    auto& model = app.build();
    // The outer optional tells that the callback ran, the inner one whether it brought an id. A
    // failed request thus ends the wait at once instead of running into the time limit.
    std::optional<std::optional<std::string>> result;
    model.aiGeneration().generateImage("a green field", "Field", "16:9",
                                       [&](std::optional<std::string> id) { result = id; });
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // The answer arrives through Qt's event loop, so the wait itself has to run that loop,
            // in slices of at most 5 ms.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return result.has_value();
        },
        std::chrono::seconds(30)));
    ASSERT_TRUE(*result);
    const std::string id = **result;
    EXPECT_TRUE(model.library().sourceWithID(id));
    EXPECT_EQ(model.messageLog().lines().back(), "Generated image “Field” → library.");

    // Writes out a save that may still be waiting, so that the file read next is up to date.
    model.sourcesStore().flush();
    const auto sources = Json::parse(test::readFile(model.sourcesStore().fileURL()));
    const auto saved = std::find_if(sources.begin(), sources.end(),
                                    [&](const Json& s) { return s.value("id", "") == id; });
    ASSERT_NE(saved, sources.end());
    EXPECT_EQ(saved->value("kind", ""), "image");
    EXPECT_EQ(saved->value("name", ""), "Field");
    const auto usage = Json::parse(test::readFile(applicationSupportFile("ai-usage.json")));
    ASSERT_EQ(usage.size(), 1u);
    EXPECT_EQ(usage[0].value("kind", ""), "image");
    EXPECT_EQ(usage[0].value("images", 0), 1);
}

}  // namespace
}  // namespace qm
