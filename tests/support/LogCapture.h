/*
 * Swaps in a Qt message handler that stores each message's text instead of passing it on, and puts
 * the previous handler back when the object goes. The handler is a plain function with no object
 * to write to, so the lines sit in a static store behind a static mutex, which lets other threads
 * log while a test reads.
 */
#pragma once

#include <QString>
#include <QtGlobal>
#include <mutex>
#include <string>
#include <vector>

namespace qm::test {

// Collects the log lines written while it exists (one at a time per process).
class LogCapture {
  public:
    LogCapture() {
        {
            std::lock_guard guard(lock());
            store().clear();
        }
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Returns a copy, so the caller can walk it while logging goes on.
    static std::vector<std::string> lines() {
        std::lock_guard guard(lock());
        return store();
    }
    // Matches a whole message, not a part of one.
    static bool contains(const std::string& line) {
        for (const auto& written : lines()) {
            if (written == line) return true;
        }
        return false;
    }

  private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        std::lock_guard guard(lock());
        store().push_back(message.toStdString());
    }
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& store() {
        static std::vector<std::string> s;
        return s;
    }
    QtMessageHandler previous_ = nullptr;
};

}  // namespace qm::test
