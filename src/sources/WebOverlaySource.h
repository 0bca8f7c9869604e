#pragma once

#include <QSizeF>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/HostClock.h"
#include "base/Lifetime.h"
#include "base/MainQueue.h"
#include "base/MainQueueTimer.h"
#include "platform/web/PageHostClient.h"
#include "scene/BaseSource.h"
#include "scene/TransitionSource.h"
#include "sources/OverlayItem.h"
#include "sources/ParkableSource.h"

namespace qm {

// One HTML overlay as a live source. Its page renders in a page host of its own (a separate
// process); a snapshot timer on the main queue asks for one snapshot at a time, 15 a second while
// live and 2 while idle, and the shared queue "Quillmarrow.WebOverlay.convert" turns each into the
// latest frame. Parameter values reach the page through `applyQuillmarrowConfig` after every
// load and every edit.
//
// A page host that dies, stops answering for 5 s or passes the memory cap (checked every 250 ms,
// whatever the snapshot rate) is ended; the last frame stays, one log line names the overlay, and
// a new host starts at a later tick, at most every 2 s. Values too large to hand to the page are
// not sent, and a log line says so. Main thread only, except the conversion.
class WebOverlaySource final : public BaseSource, public ParkableSource, public TransitionSource {
  public:
    static constexpr double kLiveFPS = 15;
    static constexpr double kIdleInterval = 0.5;
    static constexpr double kRestartSpacing = 2;
    static constexpr double kAnswerTimeout = 5;
    static constexpr std::uint64_t kDefaultMemoryCap = 1ull << 30;
    static constexpr double kMemoryCheckInterval = 0.25;

    WebOverlaySource(std::string id, std::string displayName, std::filesystem::path htmlURL,
                     const std::map<std::string, std::string>& saved, MainQueue& mainQueue,
                     const HostClock& clock);
    ~WebOverlaySource() override;

    const std::filesystem::path& htmlURL() const { return htmlURL_; }
    const std::vector<OverlayParam>& schema() const { return schema_; }
    std::map<std::string, std::string>& config() { return config_; }
    QSizeF pageSize() const { return pageSize_; }
    bool active() const { return active_; }
    void setActive(bool active) { active_ = active; }
    double liveFPS() const { return liveFPS_; }
    void setLiveFPS(double fps) { liveFPS_ = fps; }
    void setMemoryCap(std::uint64_t bytes) { memoryCap_ = bytes; }
    bool hasPage() const { return pageLoaded_; }
    // True from asking for a snapshot until its frame is published or dropped.
    bool isSnapshotting() const { return snapshotting_; }
    // The running page host, for tests and diagnostics; null while parked or restarting.
    PageHostClient* pageHost() const { return host_.get(); }

    // Never fails; the page loads on the main queue.
    tl::expected<void, SourceError> start() override;
    void stop() override;
    void loadPage();
    void teardown();
    // Off air the page host goes (the source stays running and keeps its last frame); back on
    // air a running overlay loads its page again.
    void park() override { teardown(); }
    void unpark() override;
    void restartTimer();
    void resizePage(double width, double height);
    void pushConfig();
    void replay();

    void wakeForTransition() override { loadPage(); }
    bool acceptsPose() const override { return false; }
    void setPose(double, double, bool) override {}

  private:
    bool startHost();
    void dropHost();
    void capture();
    void checkHost();
    void checkMemory();
    // Logs `why`, ends the page host and has a new one started at the next tick.
    void endHost(const char* why);

    const std::filesystem::path htmlURL_;
    MainQueue& mainQueue_;
    const HostClock& clock_;
    std::vector<OverlayParam> schema_;
    std::map<std::string, std::string> config_;
    QSizeF pageSize_{1920, 1080};
    bool active_ = true;
    double liveFPS_ = kLiveFPS;
    std::uint64_t memoryCap_ = kDefaultMemoryCap;
    bool pageLoaded_ = false;  // wanted: between loadPage and teardown
    bool snapshotting_ = false;
    double snapshotAskedAt_ = 0;
    bool probing_ = false;  // a script that shows the page still runs is on its way
    double probeAskedAt_ = 0;
    double hostStartedAt_ = -1e9;
    std::unique_ptr<PageHostClient> host_;
    MainQueueTimer timer_;
    MainQueueTimer memoryTimer_;
    Lifetime lifetime_;
};

}  // namespace qm
