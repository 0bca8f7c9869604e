#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qm {

class AudioMixerEngine;
class BaseSource;
class LayoutStore;
class NDIManager;
class NDISenderHolder;
class SourcesStore;
class SwitcherEngine;

// NDI sources as live sources with their own mixer channel, and the program as an NDI output.
//
// Main thread only.
class NDIController : public QObject {
    Q_OBJECT
  public:
    struct Ports {
        NDIManager* runtime;  // NDI unavailable when absent
        AudioMixerEngine& mixer;
        SourcesStore& sourcesStore;
        const SwitcherEngine& switcher;
        const LayoutStore& layouts;
        // The program frames reach the sender it holds.
        std::shared_ptr<NDISenderHolder> senderHolder;
        std::function<std::shared_ptr<BaseSource>(const std::string& id)> sourceWithID;
        std::function<void(std::shared_ptr<BaseSource>)> registerSource;
        std::function<void(const std::string&)> log;
    };

    explicit NDIController(Ports ports);
    NDIController(const NDIController&) = delete;
    NDIController& operator=(const NDIController&) = delete;

    std::optional<std::string> addNDISource(const std::string& ndiName);
    static std::string ndiDisplayName(const std::string& ndiName);
    // Connects the NDI sources the switcher's scenes and the layouts show and the show lacks.
    void restoreSceneNDISources();
    // Removes the audio channel of an NDI source leaving the show; nothing for other sources.
    void removeSourceChannel(const std::string& sourceID);
    const bool& ndiSending() const { return ndiSending_; }
    // Whether the NDI runtime is installed and started.
    bool ndiAvailable() const;
    void toggleNDIOutput();

  signals:
    void ndiSendingChanged();

  private:
    Ports ports_;
    bool ndiSending_ = false;
    std::map<std::string, std::string> ndiAudioChannelIDs_;
};

}  // namespace qm
