/*
 * Translates between one loop count and a three-way picker with a stepper: 0 is Continuous, 1 is
 * Once and other counts are Repeat. User input leaves through changed(), and the owner answers
 * with setCurrent(), which is what shows or hides the stepper.
 */
#include "ui/inspector/OverlayLoopControl.h"

#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/inspector/SectionPanel.h"
#include "ui/inspector/SourcePanelRules.h"
#include "ui/kit/SegmentedPicker.h"

namespace qm {

OverlayLoopControl::OverlayLoopControl(QWidget* parent)
    : QWidget(parent),
      picker_(new SegmentedPicker(
          {QStringLiteral("Once"), QStringLiteral("Repeat"), QStringLiteral("Continuous")})),
      stepper_(new QSpinBox) {
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    rows->addLayout(labelledRow(QStringLiteral("Loop"), picker_));
    stepper_->setRange(kMinRepeatCount, kMaxRepeatCount);
    stepper_->setPrefix(QStringLiteral("Play "));
    stepper_->setSuffix(QStringLiteral("×"));
    rows->addWidget(stepper_, 0, Qt::AlignLeft);

    connect(picker_, &SegmentedPicker::chosen, this, [this](int index) {
        switch (static_cast<LoopChoice>(index)) {
            case LoopChoice::once:
                emit changed(1);
                break;
            case LoopChoice::repeat:
                // After the user steps to 7 and then picks Once, Repeat emits 7 again; before any
                // stepping it emits 3.
                emit changed(std::max(lastCount_, kMinRepeatCount));
                break;
            case LoopChoice::continuous:
                emit changed(0);
                break;
        }
    });
    connect(stepper_, &QSpinBox::valueChanged, this, [this](int count) {
        lastCount_ = count;
        emit changed(count);
    });
}

void OverlayLoopControl::setCurrent(int count) {
    const LoopChoice choice = loopChoiceOf(count);
    picker_->setCurrent(static_cast<int>(choice));
    stepper_->setVisible(choice == LoopChoice::repeat);
    // Showing Once puts 2 into the stepper. Unblocked, that would overwrite lastCount_ and emit
    // changed(2), undoing the choice.
    const QSignalBlocker blocker(stepper_);
    stepper_->setValue(std::max(count, kMinRepeatCount));
}

}  // namespace qm
