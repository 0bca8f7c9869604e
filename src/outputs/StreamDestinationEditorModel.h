#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "outputs/StreamDestination.h"

namespace qm {

class Keychain;
class StreamDestinationStore;
class TwitchAccount;

// The destination editor's state and rules: platform defaults, loading an existing destination
// (its key read once per editor), the confirm rule and the save. Nothing is written before
// `save`. Lives as long as its sheet; main thread only.
class StreamDestinationEditorModel : public QObject {
    Q_OBJECT
  public:
    StreamDestinationEditorModel(StreamDestinationStore& store, Keychain& keychain,
                                 TwitchAccount& twitch, std::optional<StreamDestination> existing,
                                 std::function<void()> dismiss, QObject* parent = nullptr);

    const std::optional<StreamDestination>& existing() const { return existing_; }
    StreamPlatform platform() const { return platform_; }
    const QString& name() const { return name_; }
    void setName(const QString& name);
    const QString& serverURL() const { return serverURL_; }
    void setServerURL(const QString& url);
    const QString& streamKey() const { return streamKey_; }
    void setStreamKey(const QString& key);
    bool showKey() const { return showKey_; }
    void setShowKey(bool show);
    const StreamQuality& quality() const { return quality_; }
    void setResolution(StreamResolution resolution);
    void setFps(std::int64_t fps);
    void setAudioBitrateKbps(std::int64_t kbps);
    // The slider's value, stored in whole steps of 250 kbps (truncated).
    void setVideoBitrateFromSlider(double value);
    bool bandwidthTest() const { return bandwidthTest_; }
    void setBandwidthTest(bool on);
    StreamCanvas canvas() const { return canvas_; }
    void setCanvas(StreamCanvas canvas);
    bool loadedKey() const { return loadedKey_; }

    void applyPlatformDefaults(StreamPlatform platform);
    void loadExisting();
    // Writes the destination and its key, then closes the editor.
    void save();
    // Closes the editor without writing anything.
    void cancel();
    // The key comes back later; it is dropped if the editor has gone by then.
    void fillKeyFromTwitch();

    // What the form shows.
    QString title() const;
    QString confirmLabel() const;
    bool canConfirm() const;
    QString namePlaceholder() const;
    bool showsVerticalWarning() const;
    bool showsTwitchKeyButton() const;
    QString twitchKeyButtonHelp() const;
    static QString bitrateLabel(std::int64_t kbps);

    static constexpr const char* kVerticalWarning =
        "This platform wants vertical 9:16 video — switch Canvas to “Vertical” below and arrange "
        "it in the Vertical tab.";

  signals:
    void changed();

  private:
    StreamDestinationStore& store_;
    Keychain& keychain_;
    TwitchAccount& twitch_;
    const std::optional<StreamDestination> existing_;
    std::function<void()> dismiss_;

    StreamPlatform platform_ = StreamPlatform::twitch;
    QString name_, serverURL_, streamKey_;
    bool showKey_ = false;
    StreamQuality quality_;
    bool bandwidthTest_ = false;
    StreamCanvas canvas_ = StreamCanvas::main;
    bool loadedKey_ = false;
};

}  // namespace qm
