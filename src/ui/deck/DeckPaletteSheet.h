#pragma once

#include <QDialog>
#include <set>
#include <string>
#include <vector>

#include "ui/deck/DeckServices.h"
#include "ui/deck/PaletteCatalog.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace qm {

class Collapsible;
class CoalescedRefresh;
class FilterField;

// The window-modal sheet from which tiles are added to the active show: ten sections under a
// filter; each row's button appends one tile with that row's action and shows a green check
// mark for 1.2 s. The rows follow the stores while it is open, keeping the filter and the open
// channel groups. Main thread only.
class DeckPaletteSheet : public QDialog {
    Q_OBJECT
  public:
    static constexpr double kCheckSeconds = 1.2;

    explicit DeckPaletteSheet(DeckServices services, QWidget* parent = nullptr);

    FilterField* filter() const { return filter_; }
    // The row titles shown now, section by section (groups' rows under their group, open or
    // not), and the section headers and notes.
    std::vector<std::string> shownTitles() const;
    std::vector<std::string> sectionHeaders() const;
    std::vector<std::string> notes() const;
    // The add button of the first shown row with that title, or null.
    QToolButton* addButton(const std::string& title) const;
    Collapsible* group(const std::string& channelID) const;
    bool showsCheck(const std::string& key) const { return added_.count(key) > 0; }

    void add(const DeckAction& action, const std::string& key);

  private:
    void rebuild();
    QWidget* rowWidget(const PaletteRow& row);
    void refreshIndicators();

    DeckServices services_;
    FilterField* filter_;
    QWidget* list_;
    QVBoxLayout* listColumn_;
    CoalescedRefresh* refresh_;
    std::set<std::string> added_;
    std::set<std::string> openGroups_;
    std::vector<std::pair<std::string, QToolButton*>> buttons_;  // key, add button
    std::vector<std::pair<std::string, QToolButton*>> titled_;   // title, add button
    std::vector<std::pair<std::string, Collapsible*>> groups_;
    std::vector<std::string> headers_;
    std::vector<std::string> notes_;
};

}  // namespace qm
