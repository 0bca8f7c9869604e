#pragma once

#include <QList>
#include <QWidget>
#include <functional>
#include <set>
#include <string>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qm {

class DeviceCatalog;
class MainQueue;
class ObCard;
class SourceLibrary;
class SwitcherEngine;
struct VideoDeviceInfo;

// The last step: the cameras found, each added with one press as a camera source with a layer
// on the main Preview; with none, a card that says so and a new search.
class SourcePage : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kListMaxHeight = 260;
    static constexpr int kListMinHeight = 120;

    // `refreshDevices` re-reads the devices and restores what was saved for them; Rescan runs it
    // on the main queue.
    SourcePage(SourceLibrary& library, SwitcherEngine& main, DeviceCatalog& devices,
               MainQueue& mainQueue, std::function<void()> refreshDevices,
               QWidget* parent = nullptr);

    ObCard* emptyCard() const { return empty_; }
    QPushButton* rescanButton() const { return rescan_; }
    QScrollArea* list() const { return list_; }
    QLabel* footnote() const { return footnote_; }
    // The card of each listed camera, in the list's order.
    const QList<ObCard*>& cameraCards() const { return cameraCards_; }
    QPushButton* addButton(int row) const;

    void refresh();

  private:
    void add(const VideoDeviceInfo& device);
    ObCard* cameraCard(const VideoDeviceInfo& device);

    SourceLibrary& library_;
    SwitcherEngine& main_;
    DeviceCatalog& devices_;
    MainQueue& mainQueue_;
    std::function<void()> refreshDevices_;
    std::set<std::string> addedIDs_;
    ObCard* empty_;
    QPushButton* rescan_;
    QScrollArea* list_;
    QVBoxLayout* rows_;
    QLabel* footnote_;
    QList<ObCard*> cameraCards_;
};

}  // namespace qm
