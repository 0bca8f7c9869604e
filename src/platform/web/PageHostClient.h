#pragma once

#include <QJsonValue>
#include <QObject>
#include <QProcess>
#include <QSize>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qm {

class PageChannel;

// The shared memory a page host renders its snapshots into, mapped read-only here. Kept alive
// by every snapshot handed out, so a conversion may outlive the host that wrote it.
class FrameMemory {
  public:
    static std::shared_ptr<FrameMemory> create(std::size_t capacity);
    ~FrameMemory();
    FrameMemory(const FrameMemory&) = delete;
    FrameMemory& operator=(const FrameMemory&) = delete;

    int fd() const { return fd_; }
    std::size_t capacity() const { return capacity_; }
    const std::uint8_t* bytes() const { return bytes_; }

  private:
    FrameMemory(int fd, std::size_t capacity, const std::uint8_t* bytes)
        : fd_(fd), capacity_(capacity), bytes_(bytes) {}
    int fd_;
    std::size_t capacity_;
    const std::uint8_t* bytes_;
};

// Starts one page host process, for one overlay page or for every browser source's view, and talks
// to it over a socketpair that the child inherits (no listening socket, no name on disk). Requests
// complete asynchronously on the main thread. The host runs web content, so nothing it reports is
// trusted: every size is checked against the shared memory and every message is size-capped. Main
// thread only.
class PageHostClient : public QObject {
    Q_OBJECT
  public:
    struct Page {
        QString folder;
        QString fileName;
        QSize size{1920, 1080};
        // When set: the browser page host, with its views on the persistent profile in this
        // folder, on the desktop's display (offscreen without one).
        QString browserProfile;
    };
    // A premultiplied BGRA picture in the shared memory, valid while `memory` is held and no
    // newer snapshot has been asked for.
    struct Snapshot {
        std::shared_ptr<const FrameMemory> memory;
        const std::uint8_t* bytes = nullptr;
        int width = 0;
        int height = 0;
        std::size_t bytesPerRow = 0;
    };

    explicit PageHostClient(Page page, QObject* parent = nullptr);
    // Ends the host.
    ~PageHostClient() override;

    // False (with the reason in `failure`) when the process cannot be started.
    bool start();
    bool isRunning() const { return running_; }
    QString failure() const { return failure_; }
    qint64 processId() const;
    // How many snapshots have been asked for so far.
    std::uint64_t snapshotsAsked() const { return snapshotsAsked_; }

    void snapshot(bool afterPaint, std::function<void(std::optional<Snapshot>)> done);
    // `done` gets the script's result, or undefined when the host ends first. False, with
    // `done` answered at once, when nothing was sent: the host is not running, or the script is
    // larger than one message to the host carries.
    bool runJavaScript(const QString& script, std::function<void(QJsonValue)> done);
    void resize(QSize size);
    void reload();

    // The browser page host's views, each numbered by the studio and rendering into its own
    // slot (0 to kBrowserSlots - 1) of the shared memory.
    void openView(int view, int slot, const QString& address);
    void closeView(int view);
    void loadInView(int view, const QString& address);
    void setViewAddressText(int view, const QString& text);
    void setViewCaptureTitle(int view, const QString& title);
    void showViewInteractive(int view);
    // The view's page reloads, or goes back or forward in its history; nothing without one.
    void reloadView(int view);
    void goBackInView(int view);
    void goForwardInView(int view);
    void snapshotView(int view, std::function<void(std::optional<Snapshot>)> done);
    void runJavaScriptInView(int view, const QString& script, std::function<void(QJsonValue)> done);
    // What the view's window shows: "address", "captureTitle", "interactive", "url",
    // "windowId", "x", "y"; empty when the host ends first or has no such view.
    void viewState(int view, std::function<void(QJsonObject)> done);

    // Ends the host at once (a hung or runaway page).
    void kill();
    // Asks the host to end by itself (a profile writes out what it keeps), killing it when it
    // has not ended after `waitMs`. Blocks the caller meanwhile: for the end of the program.
    void quit(int waitMs);

  signals:
    void loaded(bool ok);
    // The host is gone: it exited, crashed, was killed or broke the channel.
    void ended(const QString& reason);
    // A browser view's address field took Return, with its text.
    void viewAddressEntered(int view, const QString& text);
    // A browser view's "Use this page", with the page's current address (maybe empty).
    void viewUsePageClicked(int view, const QString& address);

  private:
    struct PendingSnapshot {
        std::function<void(std::optional<Snapshot>)> done;
        std::size_t offset = 0;  // where the answer must lie in the shared memory
        std::size_t capacity = 0;
    };
    void requestSnapshot(QJsonObject message, std::size_t offset, std::size_t capacity,
                         std::function<void(std::optional<Snapshot>)> done);
    bool requestScript(QJsonObject message, std::function<void(QJsonValue)> done);
    bool send(const QJsonObject& message);
    void handle(const QJsonObject& message);
    void handleSnapshot(const QJsonObject& message);
    void end(const QString& reason);
    double nextId() { return ++lastId_; }

    Page page_;
    QProcess process_;
    std::shared_ptr<FrameMemory> memory_;
    PageChannel* channel_ = nullptr;  // child of this
    bool running_ = false;
    QString failure_;
    double lastId_ = 0;
    std::uint64_t snapshotsAsked_ = 0;
    std::map<double, PendingSnapshot> snapshots_;
    std::map<double, std::function<void(QJsonValue)>> scripts_;
    std::map<double, std::function<void(QJsonObject)>> states_;
    std::map<int, int> viewSlots_;  // browser view -> its slot
};

// The page host program: beside the running executable, else the one of the build tree.
QString pageHostProgram();

}  // namespace qm
