#pragma once

#include <sys/types.h>

#include <QWebSocket>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "TempDir.h"

namespace qm::test {

// A headless Chromium of the test's own (private profile, DevTools on a free loopback port),
// driven over the DevTools protocol by a QWebSocket on the test's event loop. Started in the
// constructor with a bounded wait, stopped in the destructor.
class HeadlessChromium {
  public:
    HeadlessChromium();
    ~HeadlessChromium();
    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;

    static bool isInstalled();
    bool isRunning() const { return connected_; }

    // Opens a page in a new tab and attaches to it; returns the session id, empty on failure.
    std::string openPage(const std::string& url);
    // Evaluates `expression` in the page (promises are awaited); nullopt on an exception or
    // when no answer comes within `seconds`.
    std::optional<nlohmann::json> evaluate(const std::string& session,
                                           const std::string& expression, double seconds = 20);
    // Evaluates `expression` until it gives `expected` or `seconds` pass; returns the last value.
    nlohmann::json waitFor(const std::string& session, const std::string& expression,
                           const nlohmann::json& expected, double seconds = 30);

  private:
    std::optional<nlohmann::json> call(const std::string& method, nlohmann::json params,
                                       const std::string& session, double seconds);

    TempDir profile_;
    pid_t pid_ = -1;
    QWebSocket socket_;
    bool connected_ = false;
    int nextID_ = 1;
    std::map<int, nlohmann::json> answers_;
};

}  // namespace qm::test
