#pragma once

#include <QList>
#include <QWidget>
#include <set>
#include <string>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qm {

class AppModel;
class DeviceCatalog;
class MainQueue;
class ObCard;
struct VideoDeviceInfo;

// The last step: the cameras found, each added with one press as a camera source with a layer
// on the main Preview; with none, a card that says so and a new search.
class SourcePage : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kListMaxHeight = 260;
    static constexpr int kListMinHeight = 120;

    SourcePage(AppModel& model, DeviceCatalog& devices, MainQueue& mainQueue,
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

    AppModel& model_;
    DeviceCatalog& devices_;
    MainQueue& mainQueue_;
    std::set<std::string> addedIDs_;
    ObCard* empty_;
    QPushButton* rescan_;
    QScrollArea* list_;
    QVBoxLayout* rows_;
    QLabel* footnote_;
    QList<ObCard*> cameraCards_;
};

}  // namespace qm
