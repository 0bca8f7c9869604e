/*
 * Builds the audio generation form and sends its requests to `AIGeneration`. The state that
 * matters is the mode, the voice id and the two lengths; the controls write into these members,
 * and `redraw` derives what is shown from them, the configuration and the generation state. A
 * change of provider or voice lists goes through `keepValidVoice`, which refills the picker before
 * it redraws. `generate` picks the request by mode and gives it a completion that may run after
 * the panel is gone.
 */
#include "ui/panels/AIAudioPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

#include "ai/AIConfig.h"
#include "app/AIGeneration.h"
#include "ui/kit/SegmentedPicker.h"
#include "ui/kit/Stepper.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"
#include "ui/panels/AIFormBehaviour.h"
#include "ui/panels/AIPanelParts.h"
#include "ui/panels/AIPanelRules.h"

namespace qm {

namespace {

// The order must match both the enumerators and the segments handed to `modeSwitch_`: a chosen
// index is looked up here, while `redraw` turns the mode back into an index with `int(mode_)`.
// Segment 1 is `soundEffect` in both directions.
constexpr AudioGenMode kModes[] = {AudioGenMode::voice, AudioGenMode::soundEffect,
                                   AudioGenMode::music};

QString placeholder(AudioGenMode mode) {
    switch (mode) {
        case AudioGenMode::voice:
            return QStringLiteral("What should the voice say…");
        case AudioGenMode::soundEffect:
            return QStringLiteral(
                "Describe a sound effect (e.g. “stadium crowd cheering and applause”)…");
        case AudioGenMode::music:
            return QStringLiteral("Describe the music (e.g. “upbeat lo-fi intro loop”)…");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new mode is left out.
    return {};
}

QString help(AudioGenMode mode) {
    switch (mode) {
        case AudioGenMode::voice:
            return QStringLiteral(
                "Speaks your text in the chosen voice → Voices. Gemini has built-in voices; "
                "ElevenLabs adds premium/cloned ones.");
        case AudioGenMode::soundEffect:
            return QStringLiteral(
                "Generates a sound effect from your description (ElevenLabs) → Sound effects.");
        case AudioGenMode::music:
            return QStringLiteral("Generates music from your description (ElevenLabs) → Music.");
    }
    return {};
}

// Truncates toward zero and does not round: 7.9 reads "7s".
QString wholeSeconds(double seconds) {
    return QString::number(qint64(std::trunc(seconds))) + QStringLiteral("s");
}

QLabel* makeBody(const QString& text = {}) {
    auto* label = new QLabel(text);
    label->setFont(Font::bodyText());
    return label;
}

// Puts a length text and its stepper under one widget, so that `redraw` shows or hides the pair
// with a single call. The layout makes both of them children of the returned widget, which the
// caller must place in a layout of its own.
QWidget* makeLengthControls(QLabel* text, Stepper* stepper) {
    auto* controls = new QWidget;
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(text);
    row->addWidget(stepper);
    return controls;
}

}  // namespace

// These strings serve as the switch's segment titles and as the raw form that
// `audioGenModeFromRaw` reads back, so changing one changes both uses.
QString rawValue(AudioGenMode mode) {
    switch (mode) {
        case AudioGenMode::voice:
            return QStringLiteral("Voice");
        case AudioGenMode::soundEffect:
            return QStringLiteral("Sound effect");
        case AudioGenMode::music:
            return QStringLiteral("Music");
    }
    return {};
}

// Searches by exact, case-sensitive comparison: "Music" gives `music`, while "music" or an empty
// string gives nullopt.
std::optional<AudioGenMode> audioGenModeFromRaw(const QString& raw) {
    for (const auto mode : kModes) {
        if (rawValue(mode) == raw) return mode;
    }
    return std::nullopt;
}

// Members initialise in the order the class declares them, so `sfxDuration_` and `musicLength_`
// already hold 0 and 30 when the steppers read them. Moving those fields below the steppers would
// hand over unset values. The widgets start without a parent and are adopted when the layouts take
// them in.
AIAudioPanel::AIAudioPanel(AIConfig& config, AIGeneration& generation, QWidget* parent)
    : QWidget(parent),
      config_(config),
      generation_(generation),
      header_(new AIPanelHeader("wand.and.stars", QStringLiteral("Generate audio (AI)"))),
      modeSwitch_(
          new SegmentedPicker({rawValue(AudioGenMode::voice), rawValue(AudioGenMode::soundEffect),
                               rawValue(AudioGenMode::music)})),
      prompt_(new PromptField(placeholder(AudioGenMode::voice))),
      voicePicker_(new QComboBox),
      noVoices_(new QLabel(QStringLiteral("No voices — Refresh models in Setup"))),
      sfxLength_(makeBody()),
      sfxStepper_(new Stepper(0, 22, 1, sfxDuration_)),
      musicText_(makeBody()),
      musicStepper_(new Stepper(5, 120, 5, musicLength_)),
      name_(makeNameField(140)),
      generate_(makeGenerateButton()),
      error_(makeErrorLine()),
      help_(makeFooterText(help(AudioGenMode::voice))) {
    setObjectName(QStringLiteral("AIAudioPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(header_);
    modeSwitch_->setAccessibleName(QStringLiteral("Mode"));
    column->addWidget(modeSwitch_);
    column->addWidget(prompt_);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    voicePicker_->setAccessibleName(QStringLiteral("Voice"));
    voicePicker_->setFixedWidth(150);
    row->addWidget(voicePicker_);
    noVoices_->setFont(Font::detailText());
    setForeground(*noVoices_, Foreground::secondary);
    row->addWidget(noVoices_);
    sfxControls_ = makeLengthControls(sfxLength_, sfxStepper_);
    row->addWidget(sfxControls_);
    musicControls_ = makeLengthControls(musicText_, musicStepper_);
    row->addWidget(musicControls_);
    row->addWidget(name_);
    row->addWidget(generate_);
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(error_);
    column->addWidget(help_);

    connect(modeSwitch_, &SegmentedPicker::chosen, this,
            [this](int index) { setMode(kModes[index]); });
    // `activated` fires only when the user picks an entry, not when code changes the index, so
    // refilling the picker cannot overwrite `voice_`. The item's data is the voice id; its text
    // may be a readable name.
    connect(voicePicker_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) voice_ = voicePicker_->itemData(index).toString();
    });
    connect(sfxStepper_, &Stepper::changed, this, [this](double seconds) {
        sfxDuration_ = seconds;
        redraw();
    });
    connect(musicStepper_, &Stepper::changed, this, [this](double seconds) {
        musicLength_ = seconds;
        redraw();
    });
    connect(generate_, &QPushButton::clicked, this, &AIAudioPanel::generate);
    connect(prompt_, &QPlainTextEdit::textChanged, this, &AIAudioPanel::redraw);

    // The model alters only what is drawn, so it needs just a redraw. Provider and voice list
    // changes can make the chosen voice invalid, so they are connected to `keepValidVoice` below.
    redrawOnAIChanges(this, config_, {&AIConfig::audioModelChanged}, generation_,
                      {&AIGeneration::isGeneratingAudioChanged}, [this] { redraw(); });
    for (auto signal : {&AIConfig::audioProviderChanged, &AIConfig::audioVoicesByProviderChanged})
        connect(&config_, signal, this, &AIAudioPanel::keepValidVoice);
    // Fills the picker and, through its last step, gives the form its first redraw.
    keepValidVoice();
}

// A provider without an entry yields an empty list, which ends up as the "No voices" text in voice
// mode.
QList<AIVoice> AIAudioPanel::voices() const {
    const auto& lists = config_.audioVoicesByProvider();
    const auto found = lists.find(config_.audioProvider());
    return found == lists.end() ? QList<AIVoice>{} : found->second;
}

void AIAudioPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window returns; the
    // voice is checked again only when the program itself shows the panel.
    if (!event->spontaneous()) keepValidVoice();
}

// Settles `voice_` first, then rebuilds the picker to match it. The redraw has to come last,
// because it reads the picker's item count to choose between the picker and the "No voices" text.
void AIAudioPanel::keepValidVoice() {
    const auto list = voices();
    voice_ = validVoice(voice_, list);
    // Clearing and refilling would otherwise announce passing index changes to whoever listens to
    // the picker.
    const QSignalBlocker blocker(voicePicker_);
    voicePicker_->clear();
    for (const auto& voice : list)
        voicePicker_->addItem(voice.name.isEmpty() ? voice.id : voice.name, voice.id);
    // `findData` returns -1 when the list lacks the id, for instance when the list is empty, and
    // the picker then shows no selection.
    voicePicker_->setCurrentIndex(voicePicker_->findData(voice_));
    redraw();
}

void AIAudioPanel::setMode(AudioGenMode mode) {
    mode_ = mode;
    prompt_->setPlaceholderText(placeholder(mode));
    help_->setText(help(mode));
    redraw();
}

void AIAudioPanel::generate() {
    // Only this request's own outcome decides: another medium's error may show meanwhile.
    auto done = [panel = QPointer<AIAudioPanel>(this)](AIGeneration::Outcome outcome) {
        // The completion can outlive the panel; the QPointer turns null on destruction, and there
        // are no fields left to clear.
        if (!panel) return;
        // `stored` clears the fields whatever the error row shows, `ignored` only while no error
        // is set. Any other outcome keeps the text, so the user can try again.
        const bool clear =
            outcome == AIGeneration::Outcome::stored ||
            (outcome == AIGeneration::Outcome::ignored && !panel->generation_.aiError());
        if (!clear) return;
        panel->prompt_->clear();
        panel->name_->clear();
    };
    const QString text = prompt_->toPlainText(), name = name_->text();
    // The fetch callbacks capture this reference and not the panel, so they do not depend on the
    // panel still existing; the generation object must outlive them.
    AIGeneration& generation = generation_;
    switch (mode_) {
        case AudioGenMode::voice:
            generation.generateVoice(text, name, voice_, done);
            return;
        case AudioGenMode::soundEffect: {
            // 0 is the Auto setting and travels as nullopt; a setting of 7 travels as 7 seconds.
            const auto seconds = sfxDuration_ > 0 ? std::optional(sfxDuration_) : std::nullopt;
            generation.generateElevenLabsAudio(
                text, name, SFXCategory::effect, QStringLiteral("sound effect"),
                [&generation, seconds](const QString& prompt, const QString& key, auto answered) {
                    generation.fetchSoundEffectAudio(prompt, key, seconds, std::move(answered));
                },
                done);
            return;
        }
        // The length is copied into the callback, so turning the stepper afterwards does not alter
        // a request already started. There is no Auto here, as the stepper's range begins at 5.
        case AudioGenMode::music:
            generation.generateElevenLabsAudio(
                text, name, SFXCategory::music, QStringLiteral("music"),
                [&generation, length = musicLength_](const QString& prompt, const QString& key,
                                                     auto answered) {
                    generation.fetchMusicAudio(prompt, key, length, std::move(answered));
                },
                done);
            return;
    }
}

void AIAudioPanel::redraw() {
    const bool voiceMode = mode_ == AudioGenMode::voice;
    const AIProvider provider = config_.audioProvider();
    // Voice mode needs a key for the chosen provider and a model; the other two modes need only
    // the ElevenLabs key. A key made of spaces and tabs counts as missing.
    const bool ready = voiceMode ? !trimmedSpacesAndTabs(config_.apiKey(provider)).isEmpty() &&
                                       !config_.audioModel().isEmpty()
                                 : !trimmedSpacesAndTabs(config_.elevenlabsKey()).isEmpty();
    const QString readyLine = voiceMode ? providerModelLine(provider, config_.audioModel())
                                        : displayName(AIProvider::elevenlabs);
    header_->showState(ready ? std::optional(readyLine) : std::nullopt,
                       voiceMode ? QStringLiteral("Add a voice key in Setup → AI")
                                 : QStringLiteral("Add an ElevenLabs key in Setup → AI"));
    modeSwitch_->setCurrent(int(mode_));

    const bool hasVoices = voicePicker_->count() > 0;
    voicePicker_->setVisible(voiceMode && hasVoices);
    noVoices_->setVisible(voiceMode && !hasVoices);
    sfxControls_->setVisible(mode_ == AudioGenMode::soundEffect);
    sfxLength_->setText(sfxDuration_ == 0
                            ? QStringLiteral("Length: Auto")
                            : QStringLiteral("Length: ") + wholeSeconds(sfxDuration_));
    sfxStepper_->setValue(sfxDuration_);
    musicControls_->setVisible(mode_ == AudioGenMode::music);
    musicText_->setText(QStringLiteral("Length: ") + wholeSeconds(musicLength_));
    musicStepper_->setValue(musicLength_);

    // The same busy flag is used in whichever mode is showing, so switching modes during a request
    // does not unlock the form.
    showGenerateState(*prompt_, *generate_, generation_.isGeneratingAudio(), ready,
                      !trimmedSpacesAndTabs(prompt_->toPlainText()).isEmpty());
    showError(*error_, generation_.aiError());
}

}  // namespace qm
