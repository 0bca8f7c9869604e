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

std::shared_ptr<FrameMemory> FrameMemory::create(std::size_t capacity) {
    const int fd = memfd_create("quillmarrow-page-frames", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    if (ftruncate(fd, off_t(capacity)) != 0) {
        close(fd);
        return nullptr;
    }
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
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) end(QStringLiteral("the page host did not start"));
    });
}

PageHostClient::~PageHostClient() {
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
    process_.setChildProcessModifier([childEnd, framesFd] {
        // Move both descriptors out of the way, then onto 3 and 4 (dup2 clears close-on-exec).
        const int channel = fcntl(childEnd, F_DUPFD, 10);
        const int frames = fcntl(framesFd, F_DUPFD, 10);
        dup2(channel, 3);
        dup2(frames, 4);
    });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Chromium's sandbox cannot run as root; only then is it turned off.
    if (geteuid() == 0) {
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    }
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(pageHostProgram(),
                   {QStringLiteral("--folder"), page_.folder, QStringLiteral("--page"),
                    page_.fileName, QStringLiteral("--width"), QString::number(page_.size.width()),
                    QStringLiteral("--height"), QString::number(page_.size.height())});
    close(childEnd);
    if (!process_.waitForStarted(5000)) {
        close(pair[0]);
        failure_ = QStringLiteral("the page host did not start: ") + process_.errorString();
        return false;
    }
    channel_ = new PageChannel(pair[0], this);
    connect(channel_, &PageChannel::received, this, &PageHostClient::handle);
    connect(channel_, &PageChannel::broken, this, [this](const QString& reason) {
        kill();
        end(QStringLiteral("the page host broke the channel: ") + reason);
    });
    running_ = true;
    return true;
}

qint64 PageHostClient::processId() const { return process_.processId(); }

void PageHostClient::snapshot(bool afterPaint, std::function<void(std::optional<Snapshot>)> done) {
    if (!running_) {
        done(std::nullopt);
        return;
    }
    const double id = nextId();
    snapshots_[id] = std::move(done);
    ++snapshotsAsked_;
    channel_->send({{"op", "snapshot"}, {"id", id}, {"afterPaint", afterPaint}});
}

void PageHostClient::runJavaScript(const QString& script, std::function<void(QJsonValue)> done) {
    if (!running_) {
        if (done) done(QJsonValue(QJsonValue::Undefined));
        return;
    }
    const double id = nextId();
    if (done) scripts_[id] = std::move(done);
    if (!channel_->send({{"op", "run"}, {"id", id}, {"script", script}})) {
        if (auto it = scripts_.find(id); it != scripts_.end()) {
            auto callback = std::move(it->second);
            scripts_.erase(it);
            callback(QJsonValue(QJsonValue::Undefined));
        }
    }
}

void PageHostClient::resize(QSize size) {
    page_.size = size;
    if (running_)
        channel_->send({{"op", "resize"}, {"width", size.width()}, {"height", size.height()}});
}

void PageHostClient::reload() {
    if (running_) channel_->send({{"op", "reload"}});
}

void PageHostClient::kill() {
    if (process_.state() != QProcess::NotRunning) process_.kill();
}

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
    } else if (op == QLatin1String("loaded")) {
        emit loaded(message.value("ok").toBool());
    }
}

void PageHostClient::handleSnapshot(const QJsonObject& message) {
    auto it = snapshots_.find(message.value("id").toDouble());
    if (it == snapshots_.end()) return;
    auto done = std::move(it->second);
    snapshots_.erase(it);
    const double width = message.value("width").toDouble();
    const double height = message.value("height").toDouble();
    const double bytesPerRow = message.value("bytesPerRow").toDouble();
    const bool sane = !message.value("failed").toBool() && width >= 1 && width <= kMaxPageWidth &&
                      height >= 1 && height <= kMaxPageHeight && bytesPerRow >= width * 4 &&
                      bytesPerRow * height <= double(memory_->capacity()) &&
                      width == std::floor(width) && height == std::floor(height) &&
                      bytesPerRow == std::floor(bytesPerRow);
    if (!sane) {
        done(std::nullopt);
        return;
    }
    done(Snapshot{memory_, memory_->bytes(), int(width), int(height), std::size_t(bytesPerRow)});
}

void PageHostClient::end(const QString& reason) {
    const bool wasRunning = running_;
    running_ = false;
    failure_ = reason;
    auto snapshots = std::move(snapshots_);
    auto scripts = std::move(scripts_);
    snapshots_.clear();
    scripts_.clear();
    for (auto& [id, done] : snapshots) done(std::nullopt);
    for (auto& [id, done] : scripts) done(QJsonValue(QJsonValue::Undefined));
    if (wasRunning) emit ended(reason);
}

}  // namespace qm
