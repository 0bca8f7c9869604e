/*
 * Builds the form that edits a shape source's configuration. The controls are made through a form
 * object that reads the configuration afresh, replaces one field, stores the whole and then
 * refreshes the controls registered with it.
 */
#include "ui/inspector/ShapeControls.h"

#include <QVBoxLayout>

#include "sources/ShapeSource.h"
#include "ui/inspector/FillEditor.h"
#include "ui/inspector/SectionPanel.h"
#include "ui/inspector/SourceForm.h"
#include "ui/kit/SymbolIcon.h"

namespace qm {

ShapeControls::ShapeControls(std::shared_ptr<ShapeSource> shape, QWidget* parent)
    : QWidget(parent) {
    // Both functions hold the shared pointer, and the controls' connections hold copies of them,
    // so the source outlives this local form.
    const SourceForm<ShapeConfig> form([shape] { return shape->config(); },
                                       [shape](const ShapeConfig& c) { shape->setConfig(c); });
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);

    QStringList titles;
    for (const auto& [type, raw] : kShapeTypes)
        titles << QString::fromStdString(shapeDisplayName(type));
    // Reading uses the enum's number as the row and writing uses the row as an index into
    // kShapeTypes, so both must have the same order.
    QComboBox* picker = form.picker(
        titles, [](const ShapeConfig& c) { return static_cast<int>(c.shape); },
        [](ShapeConfig& c, int i) { c.shape = kShapeTypes.at(static_cast<size_t>(i)).first; });
    for (size_t i = 0; i < kShapeTypes.size(); ++i)
        picker->setItemIcon(static_cast<int>(i), symbolIcon(kShapeTypes[i].second));
    rows->addLayout(labelledRow(QStringLiteral("Shape"), picker));

    rows->addWidget(
        new FillEditor(form.part<ShapeFill>([](const ShapeConfig& c) { return c.fill; },
                                            [](ShapeConfig& c, ShapeFill f) { c.fill = f; }),
                       QStringLiteral("Transparency")));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sectionPanel(QStringLiteral("Shape"), content));
    // Fills the controls for the first time, so it has to follow their registration.
    form.refresh();
}

}  // namespace qm
