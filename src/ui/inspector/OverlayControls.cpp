/*
 * Builds the settings form of a web overlay from the parameters in its schema, choosing a loop
 * control, a checkbox or a text field for each. Widgets are filled once while the form is built,
 * from the stored value or else the parameter's default. After that, values flow from widget to
 * overlay: an edit updates the overlay's config map, is pushed to the page and is handed to the
 * store.
 */
#include "ui/inspector/OverlayControls.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "scene/SourcesStore.h"
#include "sources/WebOverlaySource.h"
#include "ui/inspector/OverlayLoopControl.h"
#include "ui/inspector/SectionPanel.h"
#include "ui/inspector/SourcePanelRules.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"

namespace qm {

namespace {
constexpr char kLoopKey[] = "loopCount";
constexpr int kParamLabelWidth = 90;
}  // namespace

OverlayControls::OverlayControls(std::shared_ptr<WebOverlaySource> overlay, SourcesStore& sources,
                                 QWidget* parent)
    : QWidget(parent), overlay_(std::move(overlay)), sources_(sources) {
    auto* content = new QWidget;
    QVBoxLayout* rows = formColumn(content);

    auto* replay = new QToolButton;
    replay->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    replay->setIcon(symbolIcon("arrow.counterclockwise"));
    replay->setText(QStringLiteral("Replay animation"));
    replay->setToolTip(QStringLiteral(
        "Restart the animation from the beginning (re-trigger a lower-third / intro)"));
    connect(replay, &QToolButton::clicked, this, [this] { overlay_->replay(); });
    rows->addWidget(replay, 0, Qt::AlignLeft);

    for (const OverlayParam& param : overlay_->schema()) rows->addWidget(row(param));

    rows->addWidget(note(QStringLiteral(
        "Loop: Once plays a single time (use Replay to re-trigger), Repeat plays a set number of "
        "times, Continuous runs forever. Changes apply live; add the overlay again for a second "
        "independent copy (e.g. multiple clocks).")));

    QVBoxLayout* column = formColumn(this);
    column->addWidget(sectionPanel(QStringLiteral("Overlay settings"), content));
}

QWidget* OverlayControls::row(const OverlayParam& param) {
    const std::string key = param.key;
    // The key is tested before the type, so a parameter named "loopCount" gets the loop control
    // whatever type it declares.
    if (key == kLoopKey) {
        auto* loop = new OverlayLoopControl;
        // The stored count is shown before the connection is made, so that filling the control
        // cannot cause a write.
        loop->setCurrent(loopCountOf(valueOf(param)));
        connect(loop, &OverlayLoopControl::changed, this, [this, key, loop](int count) {
            write(key, QString::number(count));
            // Handing the count back makes the control show or hide its stepper: choosing Once
            // writes "1", and setCurrent(1) then hides it.
            loop->setCurrent(count);
        });
        return loop;
    }
    if (param.type == "bool") {
        auto* toggle = new QCheckBox(QString::fromStdString(param.label));
        // Set before connecting, because toggled() also fires for changes made in code and would
        // write the value just read.
        toggle->setChecked(overlayFlagOn(valueOf(param)));
        connect(toggle, &QCheckBox::toggled, this, [this, key](bool on) {
            write(key, on ? QStringLiteral("1") : QStringLiteral("0"));
        });
        return toggle;
    }
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* label = makePlainLabel(QString::fromStdString(param.label));
    label->setFixedWidth(kParamLabelWidth);
    auto* field = new QLineEdit(valueOf(param));
    field->setAccessibleName(label->text());
    if (param.type == "number") field->setPlaceholderText(QStringLiteral("0"));
    // textEdited() fires for the user's edits and not for setText(). The text is stored as typed,
    // without a check, for "number" parameters too.
    connect(field, &QLineEdit::textEdited, this,
            [this, key](const QString& text) { write(key, text); });
    layout->addWidget(label);
    layout->addWidget(field, 1);
    return line;
}

QString OverlayControls::valueOf(const OverlayParam& param) const {
    const auto& config = overlay_->config();
    const auto found = config.find(param.key);
    // The default stands in only for a key that is absent; a stored entry wins even when it is
    // blank.
    return QString::fromStdString(found != config.end() ? found->second : param.defaultValue);
}

void OverlayControls::write(const std::string& key, const QString& value) {
    // The map must change first, since the save below passes the whole map and not just this key.
    overlay_->config()[key] = value.toStdString();
    overlay_->pushConfig();
    sources_.setOverlayConfig(overlay_->id(), overlay_->config());
}

}  // namespace qm
