/*
 * Builds the form for one stream destination and keeps it in step with its model. Each control
 * sends the user's edit to the model, and the model's change signal runs refresh, which writes the
 * whole state back into the controls. No value is kept in the widget alone, so choosing a platform
 * can change many fields at once. Because refresh also runs in reply to the user's own edits, its
 * writes must not look like new edits: it blocks signals, or relies on signals that only user
 * input emits.
 */
#include "ui/panels/StreamDestinationEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "outputs/StreamPlatformForm.h"
#include "ui/kit/HelpText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/panels/PanelDivider.h"
#include "ui/panels/PlatformTile.h"

namespace qm {

namespace {

QFont smallCaption() { return textFont(TextStyle::caption2); }

QLabel* rowLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QComboBox* picker(int width) {
    auto* combo = new QComboBox;
    combo->setFixedWidth(width);
    return combo;
}

// Selects the entry whose data is `value`, without telling the model it changed.
void selectData(QComboBox& combo, const QVariant& value) {
    // A value that is not in the list gives index -1, which leaves the picker blank and the model
    // as it was.
    const QSignalBlocker blocker(combo);
    combo.setCurrentIndex(combo.findData(value));
}

// Setting a line edit's text moves the cursor to the end. Typing leads back here through the
// model, so without the comparison the cursor would jump while the user edits the middle of a
// word.
void setFieldText(QLineEdit& field, const QString& text) {
    if (field.text() != text) field.setText(text);
}

}  // namespace

StreamDestinationEditor::StreamDestinationEditor(
    std::unique_ptr<StreamDestinationEditorModel> editor, QWidget* parent)
    : QWidget(parent), editor_(std::move(editor)) {
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    title_ = new QLabel(editor_->title());
    title_->setFont(textFont(TextStyle::headline));
    column->addWidget(title_);

    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The form must be built before the first refresh, which writes to the controls created in it.
    scroll_->setWidget(buildForm());
    scroll_->setMaximumHeight(kMaxFormHeight);
    column->addWidget(scroll_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = new QPushButton(QStringLiteral("Cancel"));
    confirm_ = new QPushButton(editor_->confirmLabel());
    confirm_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, [this] { editor_->cancel(); });
    // Asks the model again instead of trusting the button's enabled state alone.
    connect(confirm_, &QPushButton::clicked, this, [this] {
        if (editor_->canConfirm()) editor_->save();
    });

    // Connected once all the controls exist, since refresh touches nearly every one of them. The
    // direct call after it fills the form for the first time.
    connect(editor_.get(), &StreamDestinationEditorModel::changed, this,
            &StreamDestinationEditor::refresh);
    refresh();
}

StreamDestinationEditor::~StreamDestinationEditor() = default;

// Creates the controls and connects them, but leaves the values that depend on the model to
// refresh. The returned widget is handed to the scroll area, which takes ownership.
QWidget* StreamDestinationEditor::buildForm() {
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(12);

    auto* tiles = new QGridLayout;
    tiles->setHorizontalSpacing(6);
    tiles->setVerticalSpacing(6);
    for (std::size_t i = 0; i < kAllStreamPlatforms.size(); ++i) {
        auto* tile = new PlatformTile(kAllStreamPlatforms[i]);
        // Four tiles to a row: index 5 lands in row 1, column 1.
        tiles->addWidget(tile, int(i / 4), int(i % 4));
        connect(tile, &PlatformTile::clicked, this,
                [this, tile] { editor_->applyPlatformDefaults(tile->platform()); });
        tiles_.push_back(tile);
    }
    for (int c = 0; c < 4; ++c) tiles->setColumnStretch(c, 1);
    column->addLayout(tiles);

    auto* fields = new QGridLayout;
    fields->setVerticalSpacing(8);
    fields->setHorizontalSpacing(8);
    name_ = new QLineEdit;
    fields->addWidget(rowLabel(QStringLiteral("Name")), 0, 0);
    fields->addWidget(name_, 0, 1);
    server_ = new QLineEdit;
    server_->setPlaceholderText(QStringLiteral("rtmps://…"));
    fields->addWidget(rowLabel(QStringLiteral("Server")), 1, 0);
    fields->addWidget(server_, 1, 1);
    auto* keyRow = new QHBoxLayout;
    keyRow->setSpacing(4);
    key_ = new QLineEdit;
    key_->setPlaceholderText(QStringLiteral("stream key"));
    keyRow->addWidget(key_, 1);
    eye_ = new QToolButton;
    eye_->setAutoRaise(true);
    keyRow->addWidget(eye_);
    twitchKey_ = new QToolButton;
    twitchKey_->setAutoRaise(true);
    twitchKey_->setIcon(
        symbolIcon("person.crop.circle.badge.checkmark", themeColor(ThemeColor::purple)));
    keyRow->addWidget(twitchKey_);
    fields->addWidget(rowLabel(QStringLiteral("Key")), 2, 0);
    fields->addLayout(keyRow, 2, 1);
    column->addLayout(fields);
    // The three fields use textEdited, which setText does not emit, so refresh can fill them
    // without calling the setters again.
    connect(name_, &QLineEdit::textEdited, editor_.get(), &StreamDestinationEditorModel::setName);
    connect(server_, &QLineEdit::textEdited, editor_.get(),
            &StreamDestinationEditorModel::setServerURL);
    connect(key_, &QLineEdit::textEdited, editor_.get(),
            &StreamDestinationEditorModel::setStreamKey);
    // Only flips the flag in the model; the echo mode and the icon follow in refresh.
    connect(eye_, &QToolButton::clicked, this,
            [this] { editor_->setShowKey(!editor_->showKey()); });
    connect(twitchKey_, &QToolButton::clicked, this, [this] { editor_->fillKeyFromTwitch(); });

    auto* helpBlock = new QVBoxLayout;
    helpBlock->setSpacing(4);
    help_ = new HelpText({});
    help_->setFont(smallCaption());
    helpBlock->addWidget(help_);
    link_ = new QLabel;
    link_->setFont(smallCaption());
    // Rich text is needed for the anchor that refresh writes, and its clicks arrive through
    // linkActivated.
    link_->setTextFormat(Qt::RichText);
    connect(link_, &QLabel::linkActivated, this,
            [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
    helpBlock->addWidget(link_);
    warning_ = new QLabel;
    warning_->setFont(smallCaption());
    warning_->setWordWrap(true);
    warning_->setTextFormat(Qt::PlainText);
    warning_->setText(QString::fromUtf8(StreamDestinationEditorModel::kVerticalWarning));
    setTextColor(*warning_, themeColor(ThemeColor::orange));
    auto* warningRow = new QHBoxLayout;
    auto* warningSymbol = new QLabel;
    warningSymbol->setPixmap(symbolPixmap("rectangle.portrait", 12, themeColor(ThemeColor::orange),
                                          devicePixelRatioF()));
    warningSymbol->setAlignment(Qt::AlignTop);
    warningRow->addWidget(warningSymbol);
    warningRow->addWidget(warning_, 1);
    // Symbol and text share one box so that they can be shown and hidden together. Setting the
    // layout makes the box their parent, which refresh uses to reach it through the warning label.
    auto* warningBox = new QWidget;
    warningBox->setObjectName(QStringLiteral("VerticalWarning"));
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningBox->setLayout(warningRow);
    helpBlock->addWidget(warningBox);
    column->addLayout(helpBlock);

    column->addWidget(makePanelDivider());

    auto* settings = new QGridLayout;
    settings->setVerticalSpacing(8);
    settings->setHorizontalSpacing(8);
    canvas_ = picker(160);
    // Enumerators are stored as int item data and cast back when picked, so the order of the
    // entries can change without affecting the model.
    canvas_->addItem(QStringLiteral("Main (16:9)"), int(StreamCanvas::main));
    canvas_->addItem(QStringLiteral("Vertical (9:16)"), int(StreamCanvas::vertical));
    resolution_ = picker(120);
    resolution_->addItem(QStringLiteral("Canvas"), int(StreamResolution::source));
    resolution_->addItem(QStringLiteral("1080p"), int(StreamResolution::p1080));
    resolution_->addItem(QStringLiteral("720p"), int(StreamResolution::p720));
    // Left empty here because the rates offered depend on the platform; refresh fills it.
    fps_ = picker(120);
    audio_ = picker(120);
    for (int kbps : {128, 160, 192}) audio_->addItem(QStringLiteral("%1 kbps").arg(kbps), kbps);
    bitrate_ = new QSlider(Qt::Horizontal);
    // Raises the slider's value from 0 to 1000 as well. This comes before valueChanged is
    // connected, so the model does not take the jump for an edit.
    bitrate_->setMinimum(1000);
    bitrateLabel_ = new QLabel;
    bitrateLabel_->setFont(textFont(TextStyle::caption));
    bitrateLabel_->setFixedWidth(66);
    bitrateLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* bitrateRow = new QHBoxLayout;
    bitrateRow->addWidget(bitrate_, 1);
    bitrateRow->addWidget(bitrateLabel_);
    const std::pair<const char*, QWidget*> pickers[] = {
        {"Canvas", canvas_}, {"Resolution", resolution_}, {"Frame rate", fps_}};
    // The counter goes on past the three pickers, so the bitrate lands in row 3 and the audio in
    // row 4.
    int row = 0;
    for (const auto& [label, widget] : pickers) {
        settings->addWidget(rowLabel(QString::fromUtf8(label)), row, 0);
        settings->addWidget(widget, row++, 1, Qt::AlignLeft);
    }
    settings->addWidget(rowLabel(QStringLiteral("Video bitrate")), row, 0);
    settings->addLayout(bitrateRow, row++, 1);
    settings->addWidget(rowLabel(QStringLiteral("Audio")), row, 0);
    settings->addWidget(audio_, row, 1, Qt::AlignLeft);
    settings->setColumnStretch(1, 1);
    column->addLayout(settings);
    // The pickers listen to activated, which fires only when the user chooses an entry, not when
    // refresh changes the index.
    connect(canvas_, &QComboBox::activated, this,
            [this] { editor_->setCanvas(StreamCanvas(canvas_->currentData().toInt())); });
    connect(resolution_, &QComboBox::activated, this, [this] {
        editor_->setResolution(StreamResolution(resolution_->currentData().toInt()));
    });
    connect(fps_, &QComboBox::activated, this,
            [this] { editor_->setFps(fps_->currentData().toLongLong()); });
    connect(audio_, &QComboBox::activated, this,
            [this] { editor_->setAudioBitrateKbps(audio_->currentData().toLongLong()); });
    // Unlike activated, valueChanged also fires when code moves the slider, so refresh has to
    // block it.
    connect(bitrate_, &QSlider::valueChanged, this,
            [this](int value) { editor_->setVideoBitrateFromSlider(value); });

    caption_ = new QLabel;
    caption_->setFont(smallCaption());
    setForeground(*caption_, Foreground::tertiary);
    column->addWidget(caption_);
    bandwidth_ = new QCheckBox(
        QStringLiteral("Bandwidth test — stream to Twitch's ingest without going live"));
    bandwidth_->setFont(textFont(TextStyle::caption));
    // Toggled also fires for changes made by code, hence the blocker around setChecked in refresh.
    connect(bandwidth_, &QCheckBox::toggled, editor_.get(),
            &StreamDestinationEditorModel::setBandwidthTest);
    column->addWidget(bandwidth_);
    column->addStretch();
    return form;
}

// Copies the model's whole state into the controls. It can run at any time and as often as needed,
// because it only reads the model and its writes do not come back as edits.
void StreamDestinationEditor::refresh() {
    const auto& e = *editor_;
    const StreamPlatform platform = e.platform();
    for (auto* tile : tiles_) tile->setSelected(tile->platform() == platform);

    setFieldText(*name_, e.name());
    name_->setPlaceholderText(e.namePlaceholder());
    setFieldText(*server_, e.serverURL());
    // The platform decides whether the address can be typed. A locked field is both disabled and
    // drawn in the secondary colour.
    const bool editable = serverIsEditable(platform);
    server_->setEnabled(editable);
    setForeground(*server_, editable ? Foreground::primary : Foreground::secondary);
    setFieldText(*key_, e.streamKey());
    key_->setEchoMode(e.showKey() ? QLineEdit::Normal : QLineEdit::Password);
    eye_->setIcon(
        symbolIcon(e.showKey() ? "eye.slash" : "eye", foregroundColor(Foreground::secondary)));
    twitchKey_->setVisible(e.showsTwitchKeyButton());
    twitchKey_->setToolTip(e.twitchKeyButtonHelp());

    help_->setText(platformHelpText(platform));
    if (const auto page = dashboardURL(platform)) {
        // The length is passed along, so the text needs no terminating null.
        const QString url = QString::fromUtf8(page->data(), qsizetype(page->size()));
        const QString title = QStringLiteral("Open ") + platformDisplayName(platform) +
                              QStringLiteral(" stream settings ↗");
        // Both parts are escaped because they go into markup, where an "&" in the address would
        // otherwise be read as the start of an entity. One arg call fills both places in a single
        // pass, so a percent sequence in the address is not mistaken for a placeholder.
        link_->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                           .arg(url.toHtmlEscaped(), title.toHtmlEscaped()));
        link_->show();
    } else {
        link_->hide();
    }
    // The parent is the box that also holds the symbol.
    warning_->parentWidget()->setVisible(e.showsVerticalWarning());

    selectData(*canvas_, int(e.canvas()));
    selectData(*resolution_, int(e.quality().resolution));
    {
        // Clearing and refilling moves the current index, so the signals stay blocked until the
        // list is complete. The model's rate is selected afterwards, since clearing loses the
        // selection.
        const QSignalBlocker blocker(*fps_);
        fps_->clear();
        for (auto rate : offeredFrameRates(platform))
            fps_->addItem(QStringLiteral("%1 fps").arg(rate), qlonglong(rate));
    }
    selectData(*fps_, qlonglong(e.quality().fps));
    selectData(*audio_, qlonglong(e.quality().audioBitrateKbps));
    {
        // The maximum has to come before the value. Going from a limit of 6000 to 8000 with a
        // value of 7000, the opposite order would hold the slider at 6000. With signals blocked, a
        // value the slider clamps to its range is not written back to the model.
        const QSignalBlocker blocker(*bitrate_);
        bitrate_->setMaximum(int(bitrateSliderMaximum(platform)));
        bitrate_->setValue(int(e.quality().videoBitrateKbps));
    }
    // Takes the model's number, not the slider's, so the label shows the stored bitrate even when
    // the slider had to clamp it.
    bitrateLabel_->setText(
        StreamDestinationEditorModel::bitrateLabel(e.quality().videoBitrateKbps));

    const auto caption = bitrateCapCaption(platform);
    // Some platforms have no caption; the label is then emptied and hidden, so it takes no space
    // in the column.
    caption_->setText(caption.value_or(QString()));
    caption_->setVisible(caption.has_value());
    bandwidth_->setVisible(platform == StreamPlatform::twitch);
    {
        const QSignalBlocker blocker(*bandwidth_);
        bandwidth_->setChecked(e.bandwidthTest());
    }
    confirm_->setEnabled(e.canConfirm());
    // The form shows whole up to the sheet's limit, then scrolls.
    scroll_->setMinimumHeight(std::min(scroll_->widget()->sizeHint().height(), kMaxFormHeight));
}

// Return and Enter confirm from any child that leaves the key unhandled, as a line edit does.
// While confirming is not possible the key is still consumed here, so it does not travel on to the
// parent widget.
void StreamDestinationEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (confirm_->isEnabled()) confirm_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A show requested by the program makes the model load again, so hiding and reopening the same
// editor does too.
void StreamDestinationEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown by the sheet, not restored by the window system: edits survive a minimise.
    if (!event->spontaneous()) editor_->loadExisting();
}

}  // namespace qm
