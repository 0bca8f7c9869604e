/*
 * Builds the motion rows: a picker for the kind of animation and, below it, the speed controls.
 * Both read and write the layer through the form, and each refresh hides the speed rows while no
 * animation is active.
 */
#include "ui/inspector/MotionSection.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/inspector/LayerForm.h"
#include "ui/inspector/LayerInspectorRules.h"
#include "ui/inspector/SectionPanel.h"
#include "ui/kit/SliderRow.h"

namespace qm {

QWidget* makeMotionSection(LayerForm& form) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* pickerRow = new QHBoxLayout;
    pickerRow->addWidget(new QLabel(QStringLiteral("Motion")));
    pickerRow->addWidget(form.picker(
                             {QStringLiteral("None"), QStringLiteral("Fade in / out"),
                              QStringLiteral("Rotate right"), QStringLiteral("Rotate left"),
                              QStringLiteral("Jitter")},
                             [](const LayerState& l) { return static_cast<int>(l.animation.kind); },
                             [](LayerState& l, int i) {
                                 // The getter reports the kind by its enum number and this looks
                                 // the index up in allKinds, so labels, enum and allKinds have to
                                 // share one order; at() throws for an index beyond the end.
                                 l.animation.kind =
                                     LayerAnimation::allKinds.at(static_cast<size_t>(i));
                             }),
                         1);
    layout->addLayout(pickerRow);
    // Slider and note share one parent widget, so a single call shows or hides both.
    auto* running = new QWidget;
    auto* runningRows = new QVBoxLayout(running);
    runningRows->setContentsMargins(0, 0, 0, 0);
    runningRows->setSpacing(6);
    runningRows->addWidget(form.slider(
        QStringLiteral("Speed"), 0.1, 3.0, [](const LayerState& l) { return l.animation.speed; },
        [](LayerState& l, double v) { l.animation.speed = v; }, 44,
        [](const LayerState& l) { return speedText(l.animation.speed); }));
    runningRows->addWidget(note(QStringLiteral(
        "Runs live on Preview and Program. Disable it while you reposition the layer.")));
    layout->addWidget(running);
    form.onRefresh(
        [running](const LayerState& l) { running->setVisible(animationActive(l.animation)); });
    return content;
}

}  // namespace qm
