/*
 * Runs one update check, from the stored feed address to a message on the presenter.
 * `checkForUpdates` turns away an empty or non-https address at once; otherwise it hands the fetch
 * to `fetchUpdateFeed`, whose result comes back to `present`. On every path the presenter is
 * called first and `checkFinished` is emitted after it, so a listener finds the outcome already
 * shown.
 */
#include "platform/update/UpdaterManager.h"

#include "base/Settings.h"

namespace qm {

UpdateController::UpdateController(Settings& settings, QString currentVersion,
                                   UpdatePresenter& presenter, UpdateFeedLimits limits)
    : settings_(settings),
      currentVersion_(std::move(currentVersion)),
      presenter_(presenter),
      limits_(std::move(limits)) {}

void UpdateController::checkForUpdates() {
    ++checksStarted_;
    const QString address =
        QString::fromStdString(settings_.stringValue(kFeedKey).value_or("")).trimmed();
    if (address.isEmpty()) {
        presenter_.showUpdateMessage("No update feed is configured.");
        emit checkFinished();
        return;
    }
    const QUrl feed(address, QUrl::StrictMode);
    if (!feed.isValid() || feed.scheme() != "https" || feed.host().isEmpty()) {
        presenter_.showUpdateMessage("The update feed must be an https:// address.");
        emit checkFinished();
        return;
    }
    fetchUpdateFeed(network_, feed, limits_,
                    [this](const tl::expected<FeedEntry, QString>& result) { present(result); });
}

void UpdateController::present(const tl::expected<FeedEntry, QString>& result) {
    // A feed version of "1.10" is offered to a running "1.9"; an equal or older one counts as up
    // to date.
    if (!result)
        presenter_.showUpdateMessage("The update check failed: " + result.error());
    else if (compareVersions(result->version, currentVersion_) > 0)
        presenter_.showUpdateAvailable("Quillmarrow " + result->version + " is available.",
                                       result->page);
    else
        presenter_.showUpdateMessage("Quillmarrow " + currentVersion_ + " is up to date.");
    emit checkFinished();
}

UpdaterManager::UpdaterManager(Settings& settings, QString currentVersion,
                               UpdatePresenter& presenter, UpdateFeedLimits limits)
    : controller_(std::make_unique<UpdateController>(settings, std::move(currentVersion), presenter,
                                                     std::move(limits))) {}

}  // namespace qm
