/*
 * Builds the rows for a layer's mask: the mode is bound to the layer through the form, while the
 * drawing controls act on the switcher directly. Button clicks change the switcher and leave the
 * widgets alone; the refresh closure sets check mark, visibility, enabled state and count from the
 * switcher and the layer. The switcher is held by reference, so it has to outlive these widgets.
 */
#include "ui/inspector/MaskingSection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "switcher/SwitcherEngine.h"
#include "ui/inspector/LayerForm.h"
#include "ui/inspector/LayerInspectorRules.h"
#include "ui/inspector/SectionPanel.h"
#include "ui/kit/TextStyles.h"

namespace qm {

namespace {

QToolButton* smallButton(const QString& text) {
    auto* button = new QToolButton;
    button->setText(text);
    return button;
}

}  // namespace

QWidget* makeMaskingSection(LayerForm& form) {
    SwitcherEngine& switcher = form.binding().switcher();
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel(QStringLiteral("Mode")));
    // The entry's position is the MaskMode value, cast both ways, so the labels have to stay in
    // the enum's order.
    modeRow->addWidget(form.picker(
                           {QStringLiteral("Off"), QStringLiteral("Cut out regions"),
                            QStringLiteral("Keep only regions")},
                           [](const LayerState& l) { return static_cast<int>(l.maskMode); },
                           [](LayerState& l, int i) { l.maskMode = static_cast<MaskMode>(i); }),
                       1);
    layout->addLayout(modeRow);

    auto* draw = new QCheckBox(QStringLiteral("Draw regions on Preview"));
    // Switching off also empties the draft, so the points of an unfinished region do not wait for
    // the next time.
    QObject::connect(draw, &QCheckBox::toggled, draw, [&switcher](bool on) {
        switcher.setMaskEditing(on);
        if (!on) switcher.setMaskDraft({});
    });
    layout->addWidget(draw);

    auto* drawing = new QWidget;
    auto* drawingRows = new QVBoxLayout(drawing);
    drawingRows->setContentsMargins(0, 0, 0, 0);
    drawingRows->setSpacing(6);
    drawingRows->addWidget(note(QStringLiteral("Click on the Preview to drop points around a "
                                               "region, then “Close region”. Add as many regions "
                                               "as you like."),
                                Foreground::secondary));
    auto* buttons = new QHBoxLayout;
    auto* close = smallButton(QStringLiteral("Close region"));
    auto* undo = smallButton(QStringLiteral("Undo point"));
    QObject::connect(close, &QToolButton::clicked, close,
                     [&switcher] { switcher.commitMaskDraft(); });
    QObject::connect(undo, &QToolButton::clicked, undo, [&switcher] { switcher.undoMaskPoint(); });
    buttons->addWidget(close);
    buttons->addWidget(undo);
    buttons->addStretch(1);
    drawingRows->addLayout(buttons);
    layout->addWidget(drawing);

    auto* countRow = new QHBoxLayout;
    auto* count = new QLabel;
    count->setFont(textFont(TextStyle::callout));
    setForeground(*count, Foreground::secondary);
    auto* clear = smallButton(QStringLiteral("Clear all"));
    QObject::connect(clear, &QToolButton::clicked, clear, [&switcher] { switcher.clearMask(); });
    countRow->addWidget(count);
    countRow->addStretch(1);
    countRow->addWidget(clear);
    layout->addLayout(countRow);
    layout->addWidget(note(QStringLiteral(
        "Cut out = regions become holes (the layer/scene below shows through). Keep only = "
        "everything except the regions is hidden. Draw before rotating the layer.")));

    // The order counts: the check mark still tells whether drawing was on at the last refresh, so
    // the draft is judged by it before the box is updated. With the box checked, editing off and
    // two points left, the draft is emptied.
    form.onRefresh([&switcher, draw, drawing, close, undo, count, clear](const LayerState& l) {
        // Drawing turned off from elsewhere drops the unfinished region too.
        if (draw->isChecked() && !switcher.maskEditing() && !switcher.maskDraft().empty())
            switcher.setMaskDraft({});
        {
            // Without the blocker a changed check mark would emit toggled and send the state
            // straight back to the switcher.
            const QSignalBlocker blocker(draw);
            draw->setChecked(switcher.maskEditing());
        }
        drawing->setVisible(switcher.maskEditing());
        // A region needs three corners: with two points "Close region" stays disabled while "Undo
        // point" works.
        close->setEnabled(switcher.maskDraft().size() >= 3);
        undo->setEnabled(!switcher.maskDraft().empty());
        count->setText(regionCountText(l.maskPolygons.size()));
        clear->setVisible(!l.maskPolygons.empty());
    });
    return content;
}

}  // namespace qm
