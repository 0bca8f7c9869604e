#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "base/Uuid.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace qm {

class SwitcherEngine;
class ViewSettings;

// One switcher's selection as the inspector column weighs it.
struct SelectionFacts {
    std::optional<Uuid> layer;
    std::optional<Uuid> group;
};

enum class InspectedSwitcher { main, vertical };

// Whether the column shows, which switcher it inspects, and whether it has something to edit.
// A layer on the vertical canvas wins; a group counts only on the switcher inspected.
struct InspectorTarget {
    bool present = false;
    InspectedSwitcher switcher = InspectedSwitcher::main;
    bool hasSelection = false;
    bool operator==(const InspectorTarget&) const = default;
};
InspectorTarget inspectorTarget(const SelectionFacts& main, const SelectionFacts& vertical,
                                bool pinned);

// The layer inspector's column: "Properties" with the pin, then the inspector of the selected
// layer (made by its slot) or the hint. Hidden while there is nothing to show and no pin.
class InspectorColumn : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kMinimumWidth = 240;
    static constexpr int kIdealWidth = 300;
    static constexpr int kMaximumWidth = 440;
    static constexpr const char* kHint = "Select a layer to edit its properties.";

    using InspectorFactory = std::function<QWidget*(SwitcherEngine& switcher)>;

    InspectorColumn(SwitcherEngine& main, SwitcherEngine& vertical, ViewSettings& viewSettings,
                    InspectorFactory makeInspector, QWidget* parent = nullptr);

    // The split view opens the column at its ideal width, and never narrower than its minimum or
    // than the inspector's widest row.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    const InspectorTarget& target() const { return target_; }
    QToolButton* pinButton() const { return pin_; }
    QWidget* inspector() const { return inspector_; }
    QLabel* hint() const { return hint_; }

  protected:
    bool event(QEvent* event) override;

  private:
    void refresh();

    SwitcherEngine& main_;
    SwitcherEngine& vertical_;
    ViewSettings& viewSettings_;
    InspectorFactory makeInspector_;
    InspectorTarget target_;
    std::optional<InspectorTarget> shown_;
    QToolButton* pin_;
    QVBoxLayout* body_;
    QWidget* inspector_ = nullptr;
    QLabel* hint_ = nullptr;
};

}  // namespace qm
