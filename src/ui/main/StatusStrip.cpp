/*
 * Draws the strip as rich-text labels whose colours are written into the text itself. The
 * constructor lays out the widgets once, connects six change signals to refresh() and then calls
 * it for the first draw. From there data flows one way: refresh() reads the shared Studio
 * references again and rewrites the whole row. The button clicks change the NDI controller or the
 * settings, and the strip follows through their signals. The strip keeps references, so those
 * objects must outlive it.
 */
#include "ui/main/StatusStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QToolTip>

#include "app/DeviceCatalog.h"
#include "app/NDIController.h"
#include "app/StatusStats.h"
#include "app/StudioSettings.h"
#include "app/Watchers.h"
#include "audio/AudioMixerEngine.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/main/StatusFaces.h"

namespace qm {

namespace {

// The colour is written as #AARRGGBB so that dimmed pills keep their alpha. Escaping stops a < or
// & in the text from being read as markup. Both strings go into one arg() call, so a percent sign
// inside the text, as in "42%", is not taken for a placeholder.
QString colored(const QString& text, QColor color) {
    return QString("<span style=\"color:%1\">%2</span>")
        .arg(color.name(QColor::HexArgb), text.toHtmlEscaped());
}

// A pill as rich text: the dot, the label and the value in their colours.
QString pillText(const StatusPill& pill) {
    const QColor accent = themeColor(pill.accent);
    QColor secondary = foregroundColor(Foreground::secondary);
    QColor dot = pill.active ? accent : secondary;
    QColor label = pill.active ? accent : secondary;
    // Scales the alpha instead of setting it, so the secondary colour's own transparency still
    // counts: at alpha 0.5 the dot ends at 0.15 and the label at 0.3. The value below keeps the
    // undimmed secondary colour.
    if (!pill.active) {
        dot.setAlphaF(dot.alphaF() * 0.3);
        label.setAlphaF(label.alphaF() * 0.6);
    }
    QString text = colored("●", dot) + " " + colored(pill.label, label);
    // The value is optional; without one the pill is just the dot and its label.
    if (pill.value) {
        QColor value = pill.active ? accent : secondary;
        if (pill.active) value.setAlphaF(0.9);
        text += " " + colored(*pill.value, value);
    }
    return text;
}

// The label is made without a parent; adding it to a row that is installed on a widget makes that
// widget its owner.
QLabel* label(QHBoxLayout& row) {
    auto* item = new QLabel;
    row.addWidget(item);
    return item;
}

// A flat button whose face is a pill label.
QToolButton* pillButton(QHBoxLayout& row, QLabel*& face) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    auto* inside = new QHBoxLayout(button);
    inside->setContentsMargins(2, 0, 2, 0);
    face = label(*inside);
    // The label covers the button's face, so without this it would take the hover and clicks meant
    // for the button.
    face->setAttribute(Qt::WA_TransparentForMouseEvents);
    row.addWidget(button);
    return button;
}

void showPill(QToolButton& button, QLabel& face, const StatusPill& pill) {
    face.setText(pillText(pill));
    button.setToolTip(pill.help);
    // A tool button sizes itself from its own text and icon, both empty here, and not from the
    // layout inside it. The size therefore comes from the face, after its text is set: a 60 by 16
    // face gives a 64 by 18 button, the 4 being the two side margins.
    button.setFixedSize(face.sizeHint() + QSize(4, 2));
}

}  // namespace

StatusStrip::StatusStrip(Studio studio, QWidget* parent) : QWidget(parent), studio_(studio) {
    // Set on the strip so that the child labels inherit it; none of them sets a font of its own.
    QFont font = Font::bodyText();
    font.setWeight(QFont::DemiBold);
    setFont(font);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(3);
    diskSymbol_ = label(*row);
    diskText_ = label(*row);
    row->addSpacing(10);
    fpsSymbol_ = label(*row);
    fpsText_ = label(*row);
    row->addSpacing(10);
    recording_ = label(*row);
    row->addSpacing(10);
    live_ = label(*row);
    row->addSpacing(10);
    ndiButton_ = pillButton(*row, ndi_);
    connect(ndiButton_, &QToolButton::clicked, this, [this] {
        studio_.ndi.toggleNDIOutput();
        // Without a runtime nothing changes on the strip: say why where the operator clicked.
        if (!studio_.ndi.ndiAvailable()) {
            QToolTip::showText(ndiButton_->mapToGlobal(QPoint(0, ndiButton_->height())),
                               ndiButton_->toolTip(), ndiButton_);
        }
    });
    row->addSpacing(10);
    cameraButton_ = pillButton(*row, camera_);
    connect(cameraButton_, &QToolButton::clicked, this, [this] {
        // In any other extension state the click does nothing, and the setting stays as it was.
        if (studio_.devices.extensionStatus().kind ==
            SystemExtensionManager::Status::Kind::activated) {
            studio_.settings.setVirtualCameraEnabled(!studio_.settings.virtualCameraEnabled());
        }
    });
    soundServer_ = label(*row);
    soundServer_->setContentsMargins(10, 0, 0, 0);  // hidden, it takes no room
    for (QLabel* item : {diskSymbol_, diskText_})
        item->setToolTip("Disk free on the recording volume");
    for (QLabel* item : {fpsSymbol_, fpsText_}) {
        item->setToolTip("Compositor frame rate (caps at ~60; output is 30fps regardless)");
    }
    connect(&studio_.stats, &StatusStats::changed, this, &StatusStrip::refresh);
    connect(&studio_.settings, &StudioSettings::settingsChanged, this, &StatusStrip::refresh);
    connect(&studio_.devices, &DeviceCatalog::extensionStatusChanged, this, &StatusStrip::refresh);
    connect(&studio_.ndi, &NDIController::ndiSendingChanged, this, &StatusStrip::refresh);
    connect(&studio_.watchers, &Watchers::ndiSourceNamesChanged, this, &StatusStrip::refresh);
    connect(&studio_.mixer, &AudioMixerEngine::soundServerReachableChanged, this,
            &StatusStrip::refresh);
    // Comes last because refresh() writes to every label and both buttons, which must exist by
    // then.
    refresh();
}

void StatusStrip::refresh() {
    const StatusStats& stats = studio_.stats;
    const QColor disk = diskFreeColor(stats.diskFreePercent());
    diskSymbol_->setPixmap(symbolPixmap("internaldrive", 14, disk));
    diskText_->setText(colored(QString::number(stats.diskFreePercent()) + "%", disk));
    const QColor fps = fpsColor(stats.fps());
    fpsSymbol_->setPixmap(symbolPixmap("speedometer", 14, fps));
    fpsText_->setText(colored(QString::number(stats.fps()) + " fps", fps));
    // These two pills are plain labels, so they need only text and tooltip, without the resizing
    // that showPill() does for buttons.
    for (const auto& [item, pill] :
         {std::pair{recording_, recordingPill(stats)}, std::pair{live_, livePill(stats)}}) {
        item->setText(pillText(pill));
        item->setToolTip(pill.help);
    }
    showPill(*ndiButton_, *ndi_,
             ndiPill(int(studio_.watchers.ndiSourceNames().size()), studio_.ndi.ndiSending(),
                     studio_.ndi.ndiAvailable()));
    showPill(
        *cameraButton_, *camera_,
        cameraPill(studio_.devices.extensionStatus(), studio_.settings.virtualCameraEnabled()));
    const StatusPill server = soundServerPill();
    soundServer_->setText(pillText(server));
    soundServer_->setToolTip(server.help);
    // The warning's text is set either way; only its visibility follows the server, so it appears
    // as soon as the server stops answering.
    soundServer_->setVisible(!studio_.mixer.soundServerReachable());
}

}  // namespace qm
