/*
 * Common ground for the client tests: a fake HTTP server, a Qt main queue, and clients whose
 * endpoints all point at that server. A test scripts answers on the server, starts an operation
 * with the callback from Awaited, and then waits, which runs the event loop until the callback has
 * fired or the time is up.
 */
#pragma once

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <memory>
#include <optional>

#include "FakeAIProvider.h"
#include "QtEvents.h"
#include "ai/AIServiceClient.h"
#include "base/MainQueue.h"

// GoogleTest finds this by argument-dependent lookup, so it has to stay in QString's own
// namespace, the global one.
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace qm::test {

// The three services behind one fake, each under its own path prefix.
inline AIEndpoints endpointsAt(const FakeAIProvider& server) {
    AIEndpoints endpoints;
    endpoints.anthropic = QUrl(server.base().toString() + "/anthropic");
    endpoints.gemini = QUrl(server.base().toString() + "/gemini");
    endpoints.elevenlabs = QUrl(server.base().toString() + "/elevenlabs");
    return endpoints;
}

// Text that is not a JSON object gives an empty object, not an error.
inline QJsonObject jsonOf(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }

// What an operation's `done` was given; waits on the Qt event loop, bounded.
template <class R>
class Awaited {
  public:
    // The callback holds a pointer to this object, which must therefore stay in place until the
    // operation has answered.
    AIServiceClient::Done<R> done() {
        return [this](tl::expected<R, AIError> result) {
            ++calls_;
            result_ = std::move(result);
        };
    }
    bool wait(double seconds = 30) {
        return processEventsUntil([this] { return result_.has_value(); }, seconds);
    }
    // Valid only after an answer has arrived, so check wait() first.
    const tl::expected<R, AIError>& result() const { return *result_; }
    bool arrived() const { return result_.has_value(); }
    int calls() const { return calls_; }
    QString errorText() const {
        return result_ && !*result_ ? description(result_->error()) : QString("(no error)");
    }

  private:
    std::optional<tl::expected<R, AIError>> result_;
    int calls_ = 0;
};

class AIClientTest : public ::testing::Test {
  protected:
    // Members are built in order of declaration, so the application exists before the server and
    // the queue.
    struct App {
        App() { ensureCoreApplication(); }
    } app_;
    FakeAIProvider server_;
    QtMainQueue queue_;

    std::unique_ptr<AIServiceClient> makeClient(AITimeouts timeouts = {}) {
        return std::make_unique<AIServiceClient>(queue_, endpointsAt(server_), timeouts);
    }
};

}  // namespace qm::test
