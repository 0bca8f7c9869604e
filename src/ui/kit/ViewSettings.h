#pragma once

#include <QObject>
#include <QString>
#include <string_view>

class QAbstractButton;

namespace qm {

class Settings;

// Settings that belong to views, keyed as stored.
enum class ViewFlag {
    showVerticalCanvas,
    inspectorPinned,
    scenesListView,
    studioCompactList,
    audioMixerCollapsed,
    audioMixerVertical
};
enum class ViewNumber { monitorHeight, sidebarLayersFraction };

std::string_view key(ViewFlag flag);
std::string_view key(ViewNumber number);

// The view settings over the user defaults, shared by every view so that two views bound to one
// key agree at once. A stored value of another type reads as the default. Main thread only.
class ViewSettings : public QObject {
    Q_OBJECT
  public:
    explicit ViewSettings(Settings& settings, QObject* parent = nullptr);

    bool flag(ViewFlag flag) const;
    void setFlag(ViewFlag flag, bool value);
    double number(ViewNumber number) const;
    void setNumber(ViewNumber number, double value);

    static bool defaultValue(ViewFlag flag);
    static double defaultValue(ViewNumber number);

  signals:
    void changed(const QString& key);

  private:
    Settings& settings_;
};

// Keeps a checkable button and a flag in step, both ways.
void bindToggle(QAbstractButton& button, ViewSettings& settings, ViewFlag flag);

}  // namespace qm
