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

// Starts one page host process for one overlay page and talks to it over a socketpair that the
// child inherits (no listening socket, no name on disk). Requests complete asynchronously on the
// main thread. The host runs web content, so nothing it reports is trusted: every size is checked
// against the shared memory and every message is size-capped. Main thread only.
class PageHostClient : public QObject {
    Q_OBJECT
  public:
    struct Page {
        QString folder;
        QString fileName;
        QSize size{1920, 1080};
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
    // `done` gets the script's result, or undefined when the host ends first.
    void runJavaScript(const QString& script, std::function<void(QJsonValue)> done);
    void resize(QSize size);
    void reload();

    // Ends the host at once (a hung or runaway page).
    void kill();

  signals:
    void loaded(bool ok);
    // The host is gone: it exited, crashed, was killed or broke the channel.
    void ended(const QString& reason);

  private:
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
    std::map<double, std::function<void(std::optional<Snapshot>)>> snapshots_;
    std::map<double, std::function<void(QJsonValue)>> scripts_;
};

// The page host program: beside the running executable, else the one of the build tree.
QString pageHostProgram();

}  // namespace qm
