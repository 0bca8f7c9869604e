/*
 * Runs a page host as a child process and turns its messages into callbacks and signals. `start`
 * makes the shared frame memory and a socket pair, launches the host with both, and then opens the
 * channel. Each request that wants an answer gets an id and waits in `snapshots_`, `scripts_` or
 * `states_` until `handle` sees that id again; pixels arrive through the shared memory, and the
 * channel carries only their description. When the process or the channel fails, `end` answers
 * whatever still waits with an empty value.
 */
#include "platform/web/PageHostClient.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <cmath>

#include "platform/web/PageChannel.h"
#include "platform/web/PageHostLimits.h"

namespace qm {

namespace {

// Answers the request `id` of `pending` with `value`, when it still waits.
template <class Pending, class Value>
void fail(Pending& pending, double id, Value value) {
    // The request may be gone already: a send that breaks the channel can run `end`, which answers
    // it first. The entry is erased before its callback runs, so the callback may make new
    // requests. A snapshot keeps its callback in `done`, while the other maps hold the bare
    // function.
    auto it = pending.find(id);
    if (it == pending.end()) return;
    auto waiting = std::move(it->second);
    pending.erase(it);
    if constexpr (requires { waiting.done; }) {
        waiting.done(std::move(value));
    } else {
        waiting(std::move(value));
    }
}

}  // namespace

std::shared_ptr<FrameMemory> FrameMemory::create(std::size_t capacity) {
    const int fd = memfd_create("quillmarrow-page-frames", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    // A new memfd is empty, and touching mapped pages past its end would raise SIGBUS, so it is
    // sized before mapping.
    if (ftruncate(fd, off_t(capacity)) != 0) {
        close(fd);
        return nullptr;
    }
    // Mapped for reading only; the host reaches the same memory through the descriptor it
    // inherits.
    void* mapped = mmap(nullptr, capacity, PROT_READ, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    return std::shared_ptr<FrameMemory>(
        new FrameMemory(fd, capacity, static_cast<const std::uint8_t*>(mapped)));
}

FrameMemory::~FrameMemory() {
    munmap(const_cast<std::uint8_t*>(bytes_), capacity_);
    close(fd_);
}

QString pageHostProgram() {
    const QString beside =
        QCoreApplication::applicationDirPath() + QStringLiteral("/quillmarrow-page-host");
    // The fallback path is returned unchecked, so a missing program shows up later as a failed
    // start.
    if (QFileInfo(beside).isExecutable()) return beside;
    return QStringLiteral(QM_PAGE_HOST_BUILD_PATH);
}

PageHostClient::PageHostClient(Page page, QObject* parent)
    : QObject(parent), page_(std::move(page)) {
    connect(&process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        end(status == QProcess::CrashExit
                ? QStringLiteral("the page host crashed")
                : QStringLiteral("the page host exited with code %1").arg(code));
    });
    // QProcess emits no `finished` for a program that never started, so that case needs its own
    // handler. A crash after the start arrives through `finished`.
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) end(QStringLiteral("the page host did not start"));
    });
}

PageHostClient::~PageHostClient() {
    // Disconnected first, so that killing the process cannot call `end` on an object being
    // destroyed. Requests still waiting are dropped without an answer.
    disconnect(&process_, nullptr, this, nullptr);
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(2000);
    }
}

bool PageHostClient::start() {
    memory_ = FrameMemory::create(kFrameCapacity);
    int pair[2];
    if (!memory_ || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        failure_ = QStringLiteral("no channel to a page host could be made");
        return false;
    }
    const int childEnd = pair[1];
    const int framesFd = memory_->fd();
    // This runs in the child between fork and exec, where only plain system calls such as `fcntl`
    // and `dup2` are fit to use. Without the detour through numbers from 10 up, a frames
    // descriptor that happened to be 3 would be overwritten by the channel before it was copied.
    process_.setChildProcessModifier([childEnd, framesFd] {
        // Move both descriptors out of the way, then onto 3 and 4 (dup2 clears close-on-exec).
        const int channel = fcntl(childEnd, F_DUPFD, 10);
        const int frames = fcntl(framesFd, F_DUPFD, 10);
        dup2(channel, 3);
        dup2(frames, 4);
    });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Overlays never show; the browser's window shows on the desktop when made interactive.
    const bool desktop =
        !page_.browserProfile.isEmpty() && !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       desktop ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
    // Chromium's sandbox cannot run as root; only then is it turned off.
    if (geteuid() == 0) {
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    }
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(
        pageHostProgram(),
        page_.browserProfile.isEmpty()
            ? QStringList{QStringLiteral("--folder"), page_.folder, QStringLiteral("--page"),
                          page_.fileName, QStringLiteral("--width"),
                          QString::number(page_.size.width()), QStringLiteral("--height"),
                          QString::number(page_.size.height())}
            : QStringList{QStringLiteral("--browser"), page_.browserProfile});
    // The child has its own copy. If this one stayed open, the socket would not report a close
    // when the host exits.
    close(childEnd);
    // A failed start may run `end` from inside this wait, but `running_` is still false, so no
    // `ended` is emitted and the caller learns of it from the return value. No channel owns
    // `pair[0]` yet, so it is closed by hand.
    if (!process_.waitForStarted(5000)) {
        close(pair[0]);
        failure_ = QStringLiteral("the page host did not start: ") + process_.errorString();
        return false;
    }
    channel_ = new PageChannel(pair[0], this);
    connect(channel_, &PageChannel::received, this, &PageHostClient::handle);
    // Once the channel is broken the host cannot be steered, so it is killed too. The later
    // `finished` signal calls `end` again, which then has nothing to answer.
    connect(channel_, &PageChannel::broken, this, [this](const QString& reason) {
        kill();
        end(QStringLiteral("the page host broke the channel: ") + reason);
    });
    running_ = true;
    return true;
}

qint64 PageHostClient::processId() const { return process_.processId(); }

void PageHostClient::snapshot(bool afterPaint, std::function<void(std::optional<Snapshot>)> done) {
    // A whole-page snapshot may use all of the memory from offset 0.
    requestSnapshot({{"op", "snapshot"}, {"afterPaint", afterPaint}}, 0,
                    memory_ ? memory_->capacity() : 0, std::move(done));
}

void PageHostClient::snapshotView(int view, std::function<void(std::optional<Snapshot>)> done) {
    // The two zeros are placeholders; `requestSnapshot` replaces them with the view's slot.
    requestSnapshot({{"op", "snapshot"}, {"view", view}}, 0, 0, std::move(done));
}

void PageHostClient::requestSnapshot(QJsonObject message, std::size_t offset, std::size_t capacity,
                                     std::function<void(std::optional<Snapshot>)> done) {
    if (!running_) {
        done(std::nullopt);
        return;
    }
    if (message.contains("view")) {
        // A view's answer must lie in the slot that view was opened with.
        auto slot = viewSlots_.find(message.value("view").toInt());
        if (slot == viewSlots_.end()) {
            done(std::nullopt);
            return;
        }
        // Slots lie one after another in the memory: slot 2 starts at twice `kBrowserSlotBytes`
        // and may fill one slot's length.
        offset = std::size_t(slot->second) * kBrowserSlotBytes;
        capacity = kBrowserSlotBytes;
    }
    const double id = nextId();
    message.insert("id", id);
    // Stored before sending, so that a break during the send finds the request and answers it;
    // `fail` then does nothing more. The expected place is kept along with it, to check the answer
    // against.
    snapshots_[id] = PendingSnapshot{std::move(done), offset, capacity};
    ++snapshotsAsked_;
    if (!send(message)) fail(snapshots_, id, std::nullopt);
}

bool PageHostClient::runJavaScript(const QString& script, std::function<void(QJsonValue)> done) {
    return requestScript({{"op", "run"}, {"script", script}}, std::move(done));
}

void PageHostClient::runJavaScriptInView(int view, const QString& script,
                                         std::function<void(QJsonValue)> done) {
    requestScript({{"op", "run"}, {"view", view}, {"script", script}}, std::move(done));
}

// `done` may be empty, and then the answer is ignored when it comes. A false return means the
// script was not sent, and by then a given `done` has already been called with an undefined value.
bool PageHostClient::requestScript(QJsonObject message, std::function<void(QJsonValue)> done) {
    if (!running_) {
        if (done) done(QJsonValue(QJsonValue::Undefined));
        return false;
    }
    const double id = nextId();
    message.insert("id", id);
    if (done) scripts_[id] = std::move(done);
    if (send(message)) return true;
    fail(scripts_, id, QJsonValue(QJsonValue::Undefined));
    return false;
}

void PageHostClient::viewState(int view, std::function<void(QJsonObject)> done) {
    if (!running_) {
        // An empty object stands for no answer, here as well as when sending fails or the host
        // ends.
        done({});
        return;
    }
    const double id = nextId();
    states_[id] = std::move(done);
    if (!send({{"op", "state"}, {"id", id}, {"view", view}})) fail(states_, id, QJsonObject());
}

void PageHostClient::openView(int view, int slot, const QString& address) {
    if (slot < 0 || slot >= kBrowserSlots) return;
    // Remembered here because later snapshots of the view are checked against this slot. A slot
    // outside the range is ignored, and the view is not opened.
    viewSlots_[view] = slot;
    send({{"op", "open"}, {"view", view}, {"slot", slot}, {"url", address}});
}

void PageHostClient::closeView(int view) {
    // From now on `snapshotView` answers this view with nothing. A snapshot already asked for
    // keeps its own offset and capacity, so its answer can still be accepted.
    viewSlots_.erase(view);
    send({{"op", "close"}, {"view", view}});
}

void PageHostClient::loadInView(int view, const QString& address) {
    send({{"op", "load"}, {"view", view}, {"url", address}});
}

void PageHostClient::setViewAddressText(int view, const QString& text) {
    send({{"op", "address"}, {"view", view}, {"text", text}});
}

void PageHostClient::setViewCaptureTitle(int view, const QString& title) {
    send({{"op", "captureTitle"}, {"view", view}, {"title", title}});
}

void PageHostClient::showViewInteractive(int view) { send({{"op", "interact"}, {"view", view}}); }

void PageHostClient::reloadView(int view) { send({{"op", "reloadView"}, {"view", view}}); }

void PageHostClient::goBackInView(int view) { send({{"op", "back"}, {"view", view}}); }

void PageHostClient::goForwardInView(int view) { send({{"op", "forward"}, {"view", view}}); }

bool PageHostClient::send(const QJsonObject& message) {
    // A broken channel reports itself and ends the host; an oversized message fails alone.
    return running_ && channel_->send(message);
}

void PageHostClient::resize(QSize size) {
    // Kept even when no host runs, since `start` passes this size on the command line.
    page_.size = size;
    send({{"op", "resize"}, {"width", size.width()}, {"height", size.height()}});
}

void PageHostClient::reload() { send({{"op", "reload"}}); }

// Only asks for the kill; `end` follows when the process reports that it finished.
void PageHostClient::kill() {
    if (process_.state() != QProcess::NotRunning) process_.kill();
}

void PageHostClient::quit(int waitMs) {
    if (process_.state() == QProcess::NotRunning) return;
    // The channel flushes what it sends, which matters because no event loop runs between this and
    // the wait. `finished` can be emitted during the wait, so `end` and `ended` may run before
    // `quit` returns.
    send({{"op", "quit"}});
    if (!process_.waitForFinished(waitMs)) kill();
}

// An unknown `op` or an id that no longer waits is ignored. As in `fail`, an entry is erased
// before its callback runs, so the callback may ask again.
void PageHostClient::handle(const QJsonObject& message) {
    const QString op = message.value("op").toString();
    if (op == QLatin1String("snapshot")) {
        handleSnapshot(message);
    } else if (op == QLatin1String("result")) {
        auto it = scripts_.find(message.value("id").toDouble());
        if (it == scripts_.end()) return;
        auto done = std::move(it->second);
        scripts_.erase(it);
        done(message.value("value"));
    } else if (op == QLatin1String("state")) {
        auto it = states_.find(message.value("id").toDouble());
        if (it == states_.end()) return;
        auto done = std::move(it->second);
        states_.erase(it);
        done(message);
    } else if (op == QLatin1String("loaded")) {
        emit loaded(message.value("ok").toBool());
    } else if (op == QLatin1String("navigate")) {
        // A missing view number is reported as -1.
        emit viewAddressEntered(message.value("view").toInt(-1), message.value("text").toString());
    } else if (op == QLatin1String("usePage")) {
        emit viewUsePageClicked(message.value("view").toInt(-1), message.value("url").toString());
    }
}

void PageHostClient::handleSnapshot(const QJsonObject& message) {
    // Ids are doubles throughout because that is how JSON numbers are read back.
    auto it = snapshots_.find(message.value("id").toDouble());
    if (it == snapshots_.end()) return;
    PendingSnapshot pending = std::move(it->second);
    snapshots_.erase(it);
    // Read as doubles so that fractions and huge values reach the checks below unchanged; a
    // missing field reads as 0.
    const double offset = message.value("offset").toDouble();
    const double width = message.value("width").toDouble();
    const double height = message.value("height").toDouble();
    const double bytesPerRow = message.value("bytesPerRow").toDouble();
    // The host's numbers must describe whole rows inside the region this request was given. At
    // four bytes a pixel, an 800x600 picture needs rows of at least 3200 bytes and so 1,920,000
    // bytes of capacity. A width of 800.5 fails the `floor` test, and a missing width fails `width
    // >= 1`. The integer casts further down rely on these limits.
    const bool sane =
        !message.value("failed").toBool() && width >= 1 && width <= kMaxPageWidth && height >= 1 &&
        height <= kMaxPageHeight && bytesPerRow >= width * 4 && offset == double(pending.offset) &&
        bytesPerRow * height <= double(pending.capacity) &&
        pending.offset + pending.capacity <= memory_->capacity() && width == std::floor(width) &&
        height == std::floor(height) && bytesPerRow == std::floor(bytesPerRow);
    if (!sane) {
        pending.done(std::nullopt);
        return;
    }
    pending.done(Snapshot{memory_, memory_->bytes() + pending.offset, int(width), int(height),
                          std::size_t(bytesPerRow)});
}

void PageHostClient::end(const QString& reason) {
    const bool wasRunning = running_;
    // Cleared before any callback runs, so a request made from inside one is refused at once
    // instead of waiting on a dead host.
    running_ = false;
    failure_ = reason;
    // The maps are moved out first because a callback may reach this object again while the loops
    // run. A moved-from map has unspecified contents, hence the explicit clearing.
    auto snapshots = std::move(snapshots_);
    auto scripts = std::move(scripts_);
    auto states = std::move(states_);
    snapshots_.clear();
    scripts_.clear();
    states_.clear();
    viewSlots_.clear();
    for (auto& [id, pending] : snapshots) pending.done(std::nullopt);
    for (auto& [id, done] : scripts) done(QJsonValue(QJsonValue::Undefined));
    for (auto& [id, done] : states) done({});
    // Emitted after the callbacks, and only by the first call after a successful start, so
    // listeners get the first reason when a broken channel is followed by the process finishing.
    if (wasRunning) emit ended(reason);
}

}  // namespace qm
