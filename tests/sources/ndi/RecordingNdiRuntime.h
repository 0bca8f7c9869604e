/*
 * Forwards NDI calls to an in-process loopback network and notes settings, sends and late sends on
 * the way, so tests can check them afterwards. Create calls note their settings and then either
 * refuse with null or forward. Sends are recorded first and forwarded once lock_ is released.
 * Captures pass through a gate with its own lock and condition variable, which lets a test freeze
 * them and learn when they have begun.
 */
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "platform/ndi/LoopbackNdiRuntime.h"

namespace qm::test {

// The loopback network with a record of every setting passed and every send, and switches
// that make a call fail as a refusing runtime would.
class RecordingNdiRuntime final : public ndi::NdiRuntime {
  public:
    // The pixel pointer is set to null in the record because the sender may reuse its memory after
    // the call. The first byte is copied out to identify the picture.
    struct SentVideo {
        ndi::VideoFrame fields;  // `data` is not kept
        std::uint8_t firstByte = 0;
    };
    struct SentAudio {
        ndi::AudioFrame fields;  // `data` is not kept
        float firstSample = 0;
    };

    // These switches are plain bools that tests write without a lock, so set them before other
    // threads start calling the runtime.
    bool failInitialize = false;
    bool failFinder = false;
    bool failReceiver = false;
    bool failSender = false;

    // With the switch set, the loopback's own initialize is not called at all.
    bool initialize() override { return !failInitialize && loopback.initialize(); }
    std::string version() override { return loopback.version(); }

    ndi::FinderInstance createFinder(const ndi::FinderSettings& settings) override {
        std::lock_guard guard(lock_);
        // Settings are noted before the switch is looked at, so refused attempts are in the list
        // too. The receiver and sender versions do the same.
        finderSettings.push_back(settings);
        return failFinder ? nullptr : loopback.createFinder(settings);
    }
    std::vector<std::string> currentSources(ndi::FinderInstance finder) override {
        // Atomic because the finder's sources may be read on another thread while a test watches
        // the count.
        ++sourceReads;
        return loopback.currentSources(finder);
    }
    void destroyFinder(ndi::FinderInstance finder) override { loopback.destroyFinder(finder); }

    ndi::ReceiverInstance createReceiver(const ndi::ReceiverSettings& settings) override {
        std::lock_guard guard(lock_);
        receiverSettings.push_back(settings);
        return failReceiver ? nullptr : loopback.createReceiver(settings);
    }
    ndi::CaptureResult capture(ndi::ReceiverInstance receiver, ndi::VideoFrame& video,
                               ndi::AudioFrame& audio, int timeoutMs) override {
        {
            std::unique_lock guard(holdLock_);
            // The entry is counted and announced before the wait, so waitForCaptures also sees a
            // capture that is being held. The wait gives up holdLock_, which lets holdCaptures
            // change the flag. The scope ends before the loopback call, so a capture sitting out
            // its timeout does not block the gate.
            ++capturesEntered_;
            holdChanged_.notify_all();
            holdChanged_.wait(guard, [&] { return !holding_; });
        }
        return loopback.capture(receiver, video, audio, timeoutMs);
    }
    // While held, every capture waits, past its timeout, until released.
    void holdCaptures(bool hold) {
        {
            std::lock_guard guard(holdLock_);
            holding_ = hold;
        }
        // Held captures and waitForCaptures share this condition variable, so all waiters are
        // woken and each rechecks its own condition.
        holdChanged_.notify_all();
    }
    // Waits until `count` captures have begun in all; false after `timeout`.
    bool waitForCaptures(int count, std::chrono::milliseconds timeout) {
        std::unique_lock guard(holdLock_);
        // The count is not reset on release. To wait for one more capture after three have begun,
        // pass 4.
        return holdChanged_.wait_for(guard, timeout, [&] { return capturesEntered_ >= count; });
    }
    void freeVideo(ndi::ReceiverInstance receiver, const ndi::VideoFrame& video) override {
        loopback.freeVideo(receiver, video);
    }
    void freeAudio(ndi::ReceiverInstance receiver, const ndi::AudioFrame& audio) override {
        loopback.freeAudio(receiver, audio);
    }
    void destroyReceiver(ndi::ReceiverInstance receiver) override {
        loopback.destroyReceiver(receiver);
    }

    ndi::SenderInstance createSender(const ndi::SenderSettings& settings) override {
        std::lock_guard guard(lock_);
        senderSettings.push_back(settings);
        return failSender ? nullptr : loopback.createSender(settings);
    }
    void sendVideo(ndi::SenderInstance sender, const ndi::VideoFrame& video) override {
        {
            std::lock_guard guard(lock_);
            // A late send is counted but still recorded and forwarded, so it also shows up in
            // sentVideo.
            if (destroyed_.count(sender)) ++sendsAfterDestroy_;
            SentVideo sent{video, video.data ? video.data[0] : std::uint8_t(0)};
            sent.fields.data = nullptr;
            sentVideo_.push_back(sent);
        }
        loopback.sendVideo(sender, video);
    }
    void sendAudio(ndi::SenderInstance sender, const ndi::AudioFrame& audio) override {
        {
            std::lock_guard guard(lock_);
            if (destroyed_.count(sender)) ++sendsAfterDestroy_;
            float first = 0;
            // Copying the bytes reads the float without relying on the alignment of `data`. With
            // planar audio this is the first sample of channel 0; null data records 0.
            if (audio.data) std::memcpy(&first, audio.data, sizeof first);
            SentAudio sent{audio, first};
            sent.fields.data = nullptr;
            sentAudio_.push_back(sent);
        }
        loopback.sendAudio(sender, audio);
    }
    void destroySender(ndi::SenderInstance sender) override {
        {
            std::lock_guard guard(lock_);
            // The handle is marked before the loopback destroys the sender, so a send that arrives
            // during the destruction already counts as late.
            destroyed_.insert(sender);
        }
        loopback.destroySender(sender);
    }

    std::vector<SentVideo> sentVideo() {
        std::lock_guard guard(lock_);
        // Returns a copy made under the lock, so the caller can walk it while other threads keep
        // sending.
        return sentVideo_;
    }
    std::vector<SentAudio> sentAudio() {
        std::lock_guard guard(lock_);
        return sentAudio_;
    }
    int sendsAfterDestroy() {
        std::lock_guard guard(lock_);
        return sendsAfterDestroy_;
    }

    // Public so that a test can create receivers on the same network directly, without touching
    // the records, switches or capture gate above.
    ndi::LoopbackNdiRuntime loopback;
    std::atomic<int> sourceReads{0};
    std::vector<ndi::FinderSettings> finderSettings;      // guarded by lock_
    std::vector<ndi::ReceiverSettings> receiverSettings;  // guarded by lock_
    std::vector<ndi::SenderSettings> senderSettings;      // guarded by lock_

  private:
    std::mutex lock_;
    std::set<ndi::SenderInstance> destroyed_;
    std::vector<SentVideo> sentVideo_;
    std::vector<SentAudio> sentAudio_;
    int sendsAfterDestroy_ = 0;
    std::mutex holdLock_;
    std::condition_variable holdChanged_;
    bool holding_ = false;     // guarded by holdLock_
    int capturesEntered_ = 0;  // guarded by holdLock_
};

}  // namespace qm::test
