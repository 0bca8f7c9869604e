/*
 * Builds the two sections that edit a text source: the text with its font, size, colour and
 * alignment, and an optional background panel. The controls work on one form over the whole
 * configuration, and the background's fill editor uses a narrower form derived from it. An edit
 * stores the whole configuration and then refreshes the controls of both sections.
 */
#include "ui/inspector/TextControls.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "sources/TextSource.h"
#include "ui/inspector/FillEditor.h"
#include "ui/inspector/FontFamilyPicker.h"
#include "ui/inspector/SectionPanel.h"
#include "ui/inspector/SourceForm.h"
#include "ui/inspector/SourcePanelRules.h"

namespace qm {

namespace {

// The text field grows to four visible lines before it scrolls.
constexpr int kTextLines = 4;

}  // namespace

TextControls::TextControls(std::shared_ptr<TextSource> text, const QStringList& families,
                           QWidget* parent)
    : QWidget(parent) {
    // The form is a local object, but the controls keep copies of it, and with them the shared
    // pointer to the source.
    const SourceForm<TextConfig> form([text] { return text->config(); },
                                      [text](const TextConfig& c) { text->setConfig(c); });

    auto* textSection = new QWidget;
    QVBoxLayout* rows = formColumn(textSection);
    rows->addWidget(form.textField(
        QStringLiteral("Text"), kTextLines,
        [](const TextConfig& c) { return QString::fromStdString(c.text); },
        [](TextConfig& c, const QString& t) { c.text = t.toStdString(); }));
    auto* fontRow = labelledRow(QStringLiteral("Font"), fontFamilyPicker(form, families));
    rows->addLayout(fontRow);
    // The readout is truncated, not rounded, so a stored size of 24.9 reads "24" while the
    // configuration keeps the fraction.
    rows->addWidget(form.slider(
        QStringLiteral("Size"), 24, 480, [](const TextConfig& c) { return c.fontSize; },
        [](TextConfig& c, double v) { c.fontSize = v; }, 44,
        [](const TextConfig& c) { return textSizeText(c.fontSize); }));
    auto* traits = new QHBoxLayout;
    traits->setSpacing(16);
    traits->addWidget(form.toggle(
        QStringLiteral("Bold"), [](const TextConfig& c) { return c.bold; },
        [](TextConfig& c, bool on) { c.bold = on; }));
    traits->addWidget(form.toggle(
        QStringLiteral("Italic"), [](const TextConfig& c) { return c.italic; },
        [](TextConfig& c, bool on) { c.italic = on; }));
    // The stretch takes the spare width, which keeps both checkboxes together on the left.
    traits->addStretch(1);
    rows->addLayout(traits);
    rows->addWidget(form.colour(
        QStringLiteral("Colour"), QColor(255, 255, 255),
        [](const TextConfig& c) { return c.color; },
        [](TextConfig& c, RGBAColor color) { c.color = color; }));
    // Titles, enum numbers and kTextAligns must keep the same order, because the enum's number
    // picks the segment and the segment indexes the table.
    rows->addLayout(
        labelledRow(QStringLiteral("Align"),
                    form.segments(
                        {QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")},
                        [](const TextConfig& c) { return static_cast<int>(c.alignment); },
                        [](TextConfig& c, int i) {
                            c.alignment = kTextAligns.at(static_cast<size_t>(i)).first;
                        })));

    auto* backgroundSection = new QWidget;
    QVBoxLayout* background = formColumn(backgroundSection);
    background->addWidget(form.toggle(
        QStringLiteral("Background panel"), [](const TextConfig& c) { return c.backgroundEnabled; },
        [](TextConfig& c, bool on) { c.backgroundEnabled = on; }));
    // These rows get a widget of their own so that a single call can show or hide them together.
    auto* panelRows = new QWidget;
    QVBoxLayout* panel = formColumn(panelRows);
    // The editor sees just the fill. Its edits are put into a freshly read TextConfig that is
    // stored whole, so the other fields keep their current values, and the shared refresh list
    // then updates this panel as well.
    panel->addWidget(
        new FillEditor(form.part<ShapeFill>([](const TextConfig& c) { return c.background; },
                                            [](TextConfig& c, ShapeFill f) { c.background = f; }),
                       QStringLiteral("Opacity")));
    panel->addWidget(form.slider(
        QStringLiteral("Roundness"), 0, 1, [](const TextConfig& c) { return c.cornerRadius; },
        [](TextConfig& c, double v) { c.cornerRadius = v; }));
    panel->addWidget(form.slider(
        QStringLiteral("Padding"), 0, 1, [](const TextConfig& c) { return c.padding; },
        [](TextConfig& c, double v) { c.padding = v; }));
    background->addWidget(panelRows);
    // Turning the background off hides the rows but leaves fill, roundness and padding stored, so
    // turning it on again brings them back.
    form.onRefresh(panelRows, [panelRows](const TextConfig& c) {
        panelRows->setVisible(c.backgroundEnabled);
    });

    QVBoxLayout* sections = formColumn(this);
    sections->setSpacing(10);
    sections->addWidget(sectionPanel(QStringLiteral("Text"), textSection));
    sections->addWidget(sectionPanel(QStringLiteral("Background"), backgroundSection));
    // Comes last because it fills the registered controls and sets the visibility of panelRows,
    // which must already sit inside its section.
    form.refresh();
}

}  // namespace qm
