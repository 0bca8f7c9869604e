#include "ui/panels/ClipStillCache.h"

#include <QPointer>
#include <chrono>
#include <vector>

#include "sources/MovieStill.h"

namespace qm {

namespace {
constexpr double kStillTime = 0.1;
constexpr QSize kMaxStillSize{320, 240};

void deliverLater(QObject& receiver, std::function<void(const QImage&)> done, QImage still) {
    QMetaObject::invokeMethod(
        &receiver, [done = std::move(done), still = std::move(still)] { done(still); },
        Qt::QueuedConnection);
}
}  // namespace

struct ClipStillCache::Waiter {
    QPointer<QObject> receiver;
    std::function<void(const QImage&)> done;
};

struct ClipStillCache::Pending {
    std::vector<Waiter> waiters;
    // Waiters whose receiver still exists; read by the task before it decodes.
    std::shared_ptr<std::atomic<int>> live = std::make_shared<std::atomic<int>>(0);
};

ClipStillCache::ClipStillCache(QObject* parent) : QObject(parent) {
    pool_.setMaxThreadCount(kMaxThreads);
    pool_.setObjectName(QStringLiteral("Quillmarrow.ClipStills"));
}

ClipStillCache::~ClipStillCache() { pool_.waitForDone(); }

void ClipStillCache::request(const std::filesystem::path& file, QObject& receiver,
                             std::function<void(const QImage&)> done) {
    std::error_code error;
    const auto canonical = std::filesystem::canonical(file, error);
    Key key;
    if (!error) key.size = std::filesystem::file_size(canonical, error);
    if (!error) {
        key.modified =
            std::filesystem::last_write_time(canonical, error).time_since_epoch().count();
    }
    if (error) {
        deliverLater(receiver, std::move(done), {});
        return;
    }
    key.path = canonical.string();
    if (const auto cached = stills_.find(key); cached != stills_.end()) {
        recency_.splice(recency_.begin(), recency_, cached->second.second);
        deliverLater(receiver, std::move(done), cached->second.first);
        return;
    }
    auto& pending = pending_[key];
    const bool started = pending != nullptr;
    if (!started) pending = std::make_shared<Pending>();
    pending->waiters.push_back({&receiver, std::move(done)});
    ++*pending->live;
    connect(&receiver, &QObject::destroyed, this, [live = pending->live] { --*live; });
    if (started) return;
    pool_.start([this, key, live = pending->live, decodes = decodes_] {
        if (live->load() == 0) {
            QMetaObject::invokeMethod(
                this, [this, key] { dropped(key); }, Qt::QueuedConnection);
            return;
        }
        ++*decodes;
        QImage still = movieStill(key.path, kStillTime, kMaxStillSize);
        QMetaObject::invokeMethod(
            this, [this, key, still = std::move(still)] { finished(key, still); },
            Qt::QueuedConnection);
    });
}

void ClipStillCache::finished(const Key& key, const QImage& still) {
    const auto found = pending_.find(key);
    std::vector<Waiter> waiters;
    if (found != pending_.end()) {
        waiters = std::move(found->second->waiters);
        pending_.erase(found);
    }
    keep(key, still);
    for (auto& waiter : waiters) {
        if (waiter.receiver) waiter.done(still);
    }
}

void ClipStillCache::dropped(const Key& key) {
    const auto found = pending_.find(key);
    if (found == pending_.end()) return;
    std::vector<Waiter> waiters = std::move(found->second->waiters);
    pending_.erase(found);
    // Asked for again after the task looked: those are served by a decode of their own.
    for (auto& waiter : waiters) {
        if (waiter.receiver)
            request(std::filesystem::path(key.path), *waiter.receiver, std::move(waiter.done));
    }
}

void ClipStillCache::keep(const Key& key, const QImage& still) {
    if (const auto cached = stills_.find(key); cached != stills_.end()) {
        cached->second.first = still;
        recency_.splice(recency_.begin(), recency_, cached->second.second);
        return;
    }
    recency_.push_front(key);
    stills_.emplace(key, std::make_pair(still, recency_.begin()));
    while (stills_.size() > kCapacity) {
        stills_.erase(recency_.back());
        recency_.pop_back();
    }
}

}  // namespace qm
