/*
 * Starts a Chromium process and drives it with JSON messages over one WebSocket. The constructor
 * spawns the browser, waits for the port file in its profile, then connects; when a step fails,
 * the object stays not running. Commands go out with a fresh id through `call`, which runs the
 * event loop until the socket's handler has filed the answer under that id. `openPage` yields the
 * session id that `evaluate` and `waitFor` need.
 */
#include "HeadlessChromium.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <QUrl>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "QtEvents.h"

extern char** environ;

namespace qm::test {

namespace {
constexpr const char* kProgram = "chromium";
}

// The shell prints where it found the program and nothing otherwise, so empty output means not
// installed.
bool HeadlessChromium::isInstalled() {
    return !runCommandOutput("sh -c 'command -v chromium'", 5).empty();
}

HeadlessChromium::HeadlessChromium() {
    ensureCoreApplication();
    // Must outlive the spawn: the argument list holds only a pointer into this string.
    const std::string profile = "--user-data-dir=" + profile_.path().string();
    std::vector<const char*> arguments = {kProgram,
                                          "--headless",
                                          "--disable-gpu",
                                          "--no-first-run",
                                          "--disable-extensions",
                                          "--disable-background-networking",
                                          "--disable-component-update",
                                          "--disable-sync",
                                          "--remote-debugging-address=127.0.0.1",
                                          "--remote-debugging-port=0",
                                          profile.c_str()};
    // Chromium's sandbox refuses to run as root.
    if (geteuid() == 0) arguments.push_back("--no-sandbox");
    arguments.push_back("about:blank");
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid_, kProgram, &actions, nullptr,
                                     const_cast<char* const*>(arguments.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // Keeps the destructor from stopping a process that was never started.
        pid_ = -1;
        return;
    }
    // Chromium writes its port and the browser's path here once DevTools listens.
    const auto portFile = profile_.path() / "DevToolsActivePort";
    std::string port, path;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(portFile);
        // Both lines are needed: a file caught with only the port in it leaves the path empty and
        // is read again 50 ms later.
        if (in && std::getline(in, port) && std::getline(in, path) && !path.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The browser may still be running here; `pid_` stays set so that the destructor stops it.
    if (path.empty()) return;
    QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& text) {
        // With exceptions off, unreadable text becomes a discarded value, which is no object and
        // is dropped below.
        auto message = nlohmann::json::parse(text.toStdString(), nullptr, false);
        // Events carry no id; a throw here would escape the event loop and leak the browser.
        if (!message.is_object() || !message.contains("id") || !message["id"].is_number_integer())
            return;
        const int id = message["id"].get<int>();
        answers_[id] = std::move(message);
    });
    socket_.open(QUrl(QString::fromStdString("ws://127.0.0.1:" + port + path)));
    processEventsUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState; }, 10);
    connected_ = socket_.state() == QAbstractSocket::ConnectedState;
}

HeadlessChromium::~HeadlessChromium() {
    // The profile directory is a member and so goes only after this body, once the browser has
    // been told to stop.
    socket_.abort();
    if (pid_ > 0) terminateChild(pid_);
}

// An error reply and a timeout both give nullopt. Ids are not reused, so an answer that comes
// after its timeout cannot be taken for that of a later call.
std::optional<nlohmann::json> HeadlessChromium::call(const std::string& method,
                                                     nlohmann::json params,
                                                     const std::string& session, double seconds) {
    const int id = nextID_++;
    nlohmann::json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (!session.empty()) message["sessionId"] = session;
    socket_.sendTextMessage(QString::fromStdString(message.dump()));
    if (!processEventsUntil([&] { return answers_.count(id) > 0; }, seconds)) return std::nullopt;
    auto answer = std::move(answers_[id]);
    answers_.erase(id);
    if (answer.contains("error")) return std::nullopt;
    return answer["result"];
}

std::string HeadlessChromium::openPage(const std::string& url) {
    const auto target = call("Target.createTarget", {{"url", url}}, "", 10);
    if (!target) return {};
    // `flatten` lets the page's commands share this socket, marked by a top-level sessionId as
    // `call` writes it.
    const auto attached = call("Target.attachToTarget",
                               {{"targetId", (*target)["targetId"]}, {"flatten", true}}, "", 10);
    return attached ? (*attached)["sessionId"].get<std::string>() : std::string();
}

std::optional<nlohmann::json> HeadlessChromium::evaluate(const std::string& session,
                                                         const std::string& expression,
                                                         double seconds) {
    const auto result =
        call("Runtime.evaluate",
             {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, session,
             seconds);
    if (!result || result->contains("exceptionDetails")) return std::nullopt;
    // The reply nests the value one level deeper; an expression that gives undefined has no value
    // there and comes back as JSON null, not as nullopt.
    return (*result)["result"].value("value", nlohmann::json());
}

nlohmann::json HeadlessChromium::waitFor(const std::string& session, const std::string& expression,
                                         const nlohmann::json& expected, double seconds) {
    nlohmann::json last;
    processEventsUntil(
        [&] {
            if (last == expected) return true;  // asked once more at the end
            // A failed or unanswered evaluation counts as null, so a page that is not ready yet is
            // asked again after 0.05 s.
            last = evaluate(session, expression, 2).value_or(nlohmann::json());
            if (last != expected) processEventsFor(0.05);
            return last == expected;
        },
        seconds);
    return last;
}

}  // namespace qm::test
