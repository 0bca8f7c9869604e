#pragma once

#include <QImage>
#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace qm {

// The stills of clip files the pickers show, one cache held by whoever presents them, made on a
// pool of its own ("Quillmarrow.ClipStills", at most two threads, one decoder per task) and kept
// for the newest 64 files. A file is known by its canonical path, size and modification time, so an
// edited file makes a new still. Requests for one file while it decodes share that decode; a
// request whose receiver is gone before its decode starts is dropped, and a finished still is kept
// either way.
//
// Main thread only, but for the pool's tasks, which touch only what they were given and the
// decode counter.
class ClipStillCache : public QObject {
    Q_OBJECT
  public:
    static constexpr std::size_t kCapacity = 64;
    static constexpr int kMaxThreads = 2;

    explicit ClipStillCache(QObject* parent = nullptr);
    ~ClipStillCache() override;

    // Hands `receiver` the still of `file` on the main thread (null for a file that is not a
    // movie), unless `receiver` is gone by then.
    void request(const std::filesystem::path& file, QObject& receiver,
                 std::function<void(const QImage&)> done);

    // Decodes started so far.
    int decodeCount() const { return decodes_->load(); }
    std::size_t cachedCount() const { return stills_.size(); }

  private:
    struct Key {
        std::string path;
        std::uintmax_t size = 0;
        std::int64_t modified = 0;
        auto operator<=>(const Key&) const = default;
    };
    struct Waiter;
    struct Pending;

    void finished(const Key& key, const QImage& still);
    void dropped(const Key& key);
    void keep(const Key& key, const QImage& still);

    QThreadPool pool_;
    std::shared_ptr<std::atomic<int>> decodes_ = std::make_shared<std::atomic<int>>(0);
    std::list<Key> recency_;  // newest first
    std::map<Key, std::pair<QImage, std::list<Key>::iterator>> stills_;
    std::map<Key, std::shared_ptr<Pending>> pending_;
};

}  // namespace qm
