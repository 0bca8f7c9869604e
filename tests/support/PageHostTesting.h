#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonValue>
#include <QThread>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/web/PageHostClient.h"

namespace qm::test {

// The Qt application of a test process that talks to page hosts. Header-only: the support
// library does not link the web layer.
inline QGuiApplication& pageHostApplication() {
    static int argc = 1;
    static char name[] = "page_host_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

// Runs the event loop until `done` holds; false after `limit`.
template <class Predicate>
bool processUntil(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Starts an asynchronous request and runs the event loop until its answer arrives (at most
// `limit`). The answer is kept in shared storage, so a late one after a time-out lands safely.
template <class Answer, class Request>
std::optional<Answer> awaitAnswer(Request request,
                                  std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto answer = std::make_shared<std::optional<Answer>>();
    request([answer](Answer value) { *answer = std::move(value); });
    processUntil([&] { return answer->has_value(); }, limit);
    return *answer;
}

// A script's result in the page of `host` (an overlay host); undefined without a host.
inline QJsonValue evaluate(PageHostClient* host, const QString& script) {
    if (!host) return QJsonValue(QJsonValue::Undefined);
    return awaitAnswer<QJsonValue>([&](auto done) { host->runJavaScript(script, done); })
        .value_or(QJsonValue(QJsonValue::Undefined));
}

}  // namespace qm::test
