/*
 * Builds the rows that edit one fill, each a pair of functions that read a value from the fill and
 * write it back through the form. A refresh callback then shows or hides the second colour and the
 * angle to suit the current style.
 */
#include "ui/inspector/FillEditor.h"

#include <QVBoxLayout>

#include "ui/inspector/SectionPanel.h"
#include "ui/inspector/SourcePanelRules.h"

namespace qm {

namespace {
const QColor kColourFallback(255, 255, 255);
}  // namespace

FillEditor::FillEditor(const SourceForm<ShapeFill>& fill, const QString& opacityLabel,
                       QWidget* parent)
    : QWidget(parent) {
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);

    rows->addLayout(labelledRow(QStringLiteral("Fill"),
                                fill.picker(
                                    {QStringLiteral("Solid"), QStringLiteral("Linear"),
                                     QStringLiteral("Radial"), QStringLiteral("Swirl")},
                                    [](const ShapeFill& f) { return static_cast<int>(f.style); },
                                    [](ShapeFill& f, int i) {
                                        // Reading casts the style to an index, while writing looks
                                        // the index up in `kShapeFillStyles`. The captions, the
                                        // enum values and that table must therefore share one
                                        // order. An index beyond the table makes `at` throw.
                                        f.style = kShapeFillStyles.at(static_cast<size_t>(i)).first;
                                    })));

    rows->addWidget(fill.colour(
        QStringLiteral("Colour"), kColourFallback, [](const ShapeFill& f) { return f.color1; },
        [](ShapeFill& f, RGBAColor c) { f.color1 = c; }));
    auto* second = fill.colour(
        QStringLiteral("Colour 2"), kColourFallback, [](const ShapeFill& f) { return f.color2; },
        [](ShapeFill& f, RGBAColor c) { f.color2 = c; });
    rows->addWidget(second);
    auto* angle = fill.slider(
        QStringLiteral("Angle"), 0, 360, [](const ShapeFill& f) { return f.angle; },
        [](ShapeFill& f, double v) { f.angle = v; }, 44,
        [](const ShapeFill& f) { return angleText(f.angle); });
    rows->addWidget(angle);
    rows->addWidget(fill.slider(
        opacityLabel, 0, 1, [](const ShapeFill& f) { return static_cast<double>(f.opacity); },
        [](ShapeFill& f, double v) { f.opacity = static_cast<float>(v); }));

    // Only visibility changes here. A hidden second colour or angle keeps its value in the fill
    // and is there again when a style that uses it returns.
    fill.onRefresh(this, [second, angle](const ShapeFill& f) {
        second->setVisible(fillShowsSecondColour(f.style));
        angle->setVisible(fillShowsAngle(f.style));
    });
}

}  // namespace qm
