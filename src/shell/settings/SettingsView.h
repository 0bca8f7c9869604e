#pragma once

#include <QTabWidget>

class QScrollArea;

namespace qm {

class AccountsSettingsPane;
class AudioSettingsPane;
class GeneralSettingsPane;
class OutputsSettingsPane;
class RemoteSettingsPane;

// The panes of the settings window, made by whoever composes it.
struct SettingsPanes {
    GeneralSettingsPane* general;
    OutputsSettingsPane* outputs;
    AudioSettingsPane* audio;
    AccountsSettingsPane* accounts;
    RemoteSettingsPane* remote;
    // The AI tab's content.
    QWidget* ai;
};

// The settings window's content: six tabs, opening on General, 640 px wide and as tall as its
// panes need. The tab widget keeps the chosen tab while the window lives.
class SettingsView : public QTabWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 640;
    static constexpr int kAIMinimumHeight = 460;

    explicit SettingsView(SettingsPanes panes, QWidget* parent = nullptr);

    GeneralSettingsPane* general() const { return general_; }
    OutputsSettingsPane* outputs() const { return outputs_; }
    AudioSettingsPane* audio() const { return audio_; }
    AccountsSettingsPane* accounts() const { return accounts_; }
    RemoteSettingsPane* remote() const { return remote_; }
    QScrollArea* ai() const { return ai_; }

  private:
    GeneralSettingsPane* general_;
    OutputsSettingsPane* outputs_;
    AudioSettingsPane* audio_;
    AccountsSettingsPane* accounts_;
    RemoteSettingsPane* remote_;
    QScrollArea* ai_;
};

}  // namespace qm
