#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

#include "platform/update/UpdateFeed.h"

namespace qm {

class Settings;

// Where the outcome of a check goes: a dialog in the program, a recorder in tests.
class UpdatePresenter {
  public:
    virtual ~UpdatePresenter() = default;
    // A newer version; `page` is empty when the feed gave no https:// address to open.
    virtual void showUpdateAvailable(const QString& message, const QUrl& page) = 0;
    // Up to date, nothing configured, or why the check failed.
    virtual void showUpdateMessage(const QString& message) = 0;
};

// Checks the feed at the setting "Quillmarrow.updateFeedURL" against the running version and
// says what it found. It never downloads or runs anything. Main thread only.
class UpdateController : public QObject {
    Q_OBJECT
  public:
    static constexpr std::string_view kFeedKey = "Quillmarrow.updateFeedURL";

    UpdateController(Settings& settings, QString currentVersion, UpdatePresenter& presenter,
                     UpdateFeedLimits limits);

    void checkForUpdates();
    int checksStarted() const { return checksStarted_; }

  signals:
    // A check ended and its outcome was presented.
    void checkFinished();

  private:
    void present(const tl::expected<FeedEntry, QString>& result);

    Settings& settings_;
    QString currentVersion_;
    UpdatePresenter& presenter_;
    UpdateFeedLimits limits_;
    QNetworkAccessManager network_;
    int checksStarted_ = 0;
};

// The update command's owner: made by the first "Check for Updates…", it makes its controller
// once and keeps it for the rest of the run.
class UpdaterManager {
  public:
    UpdaterManager(Settings& settings, QString currentVersion, UpdatePresenter& presenter,
                   UpdateFeedLimits limits = {});
    UpdateController& controller() { return *controller_; }

  private:
    std::unique_ptr<UpdateController> controller_;
};

}  // namespace qm
