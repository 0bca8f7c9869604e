#pragma once

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "platform/web/PageHostClient.h"

namespace qm {

// The one page host of every web browser source: their persistent profile (cookies, log-ins) may
// not be open in two processes at once, so all their pages live in one process, each view
// rendering into its own frame slot. The host starts when a source first asks for it; one that
// dies is logged once and replaced at a later request, at most every 2 s; it is asked to end
// (writing its profile out) when this object goes. Shared by the sources; main thread only.
class BrowserPageHost {
  public:
    static constexpr double kRestartSpacing = 2;
    static constexpr int kQuitWaitMs = 5000;

    BrowserPageHost(std::filesystem::path profileFolder, MainQueue& mainQueue,
                    const HostClock& clock);
    ~BrowserPageHost();
    BrowserPageHost(const BrowserPageHost&) = delete;
    BrowserPageHost& operator=(const BrowserPageHost&) = delete;

    const std::filesystem::path& profileFolder() const { return profileFolder_; }

    // A free view number (which is also its frame slot), or nothing when every slot is taken.
    std::optional<int> reserveView();
    // Closes the view in the running host and frees its number.
    void releaseView(int view);

    // The running host, starting one when none runs and the spacing allows; null otherwise.
    PageHostClient* client();
    // The running host without starting one.
    PageHostClient* runningClient() const;
    // Counts the hosts started: a view opened in an earlier one must be opened again.
    std::uint64_t generation() const { return generation_; }

  private:
    const std::filesystem::path profileFolder_;
    MainQueue& mainQueue_;
    const HostClock& clock_;
    std::unique_ptr<PageHostClient> client_;
    std::uint64_t generation_ = 0;
    double startedAt_ = -1e9;
    std::set<int> views_;
};

}  // namespace qm
