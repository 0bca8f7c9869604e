/*
 * Provides the widgets the AI forms are assembled from: title and state header, growing prompt,
 * busy button, example link, name field and message lines. The `make…` functions return objects
 * without a parent, which belong to the caller until a layout or parent takes them. Several
 * widgets compute their own size hints, so that changing text or state does not make the row
 * around them jump.
 */
#include "ui/panels/AIPanelParts.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/kit/ElidedLabel.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

constexpr int kSymbolSize = 16;

QLabel* makeSymbol(std::string_view symbol, const QColor& color, int size) {
    auto* label = new QLabel;
    label->setPixmap(symbolPixmap(symbol, size, color));
    label->setFixedSize(size, size);
    return label;
}

QProgressBar* makeSpinner() {
    auto* spinner = new QProgressBar;
    // An equal minimum and maximum of 0 puts a QProgressBar into its busy state, which shows
    // activity without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(16, 6);
    return spinner;
}

}  // namespace

// The row comes back without a parent, so the caller can add more widgets and then install it, as
// `AIPanelHeader` does.
QHBoxLayout* makeAITitleRow(std::string_view symbol, const QString& title) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(makeSymbol(symbol, themeColor(ThemeColor::purple), kSymbolSize));
    auto* label = new QLabel(title);
    label->setFont(Font::sectionTitle());
    row->addWidget(label);
    return row;
}

SymbolLine::SymbolLine(std::string_view symbol, const QColor& color, const QFont& font,
                       QWidget* parent)
    : QWidget(parent), text_(makePlainLabel({})) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // The symbol is slightly smaller than a line of text: a font 16 pixels high gives a 14 pixel
    // symbol. Aligned to the top, it stays beside the first line when the text wraps.
    const int size = QFontMetrics(font).height() - 2;
    row->addWidget(makeSymbol(symbol, color, size), 0, Qt::AlignTop);
    text_->setFont(font);
    text_->setWordWrap(true);
    setTextColor(*text_, color);
    row->addWidget(text_, 1);
}

void SymbolLine::setText(const QString& text) { text_->setText(text); }

QString SymbolLine::text() const { return text_->text(); }

SymbolLine* makeKeyHint(const QString& text) {
    auto* hint = new SymbolLine("key", themeColor(ThemeColor::orange), Font::detailText());
    hint->setText(text);
    return hint;
}

SymbolLine* makeErrorLine() {
    auto* line =
        new SymbolLine("exclamationmark.triangle", themeColor(ThemeColor::red), Font::bodyText());
    // Starts hidden, so no bare warning symbol shows before `showError` has an error to present.
    line->hide();
    return line;
}

AIPanelHeader::AIPanelHeader(std::string_view symbol, const QString& title, QWidget* parent)
    : QWidget(parent), ready_(new ElidedLabel), hint_(makeKeyHint({})) {
    auto* row = makeAITitleRow(symbol, title);
    setLayout(row);
    ready_->setFont(Font::detailText());
    setForeground(*ready_, Foreground::secondary);
    // Both lines have the same stretch, but `showState` leaves just one visible, so that one gets
    // the width remaining after the title.
    row->addWidget(ready_, 1);
    row->addWidget(hint_, 1);
}

// Presence of `readyLine` chooses the line: with a value the ready text shows, with nullopt the
// key hint takes its place.
void AIPanelHeader::showState(const std::optional<QString>& readyLine, const QString& keyHint) {
    ready_->setFullText(readyLine.value_or(QString()));
    ready_->setVisible(readyLine.has_value());
    hint_->setText(keyHint);
    hint_->setVisible(!readyLine);
}

PromptField::PromptField(const QString& placeholder, QWidget* parent) : QPlainTextEdit(parent) {
    setPlaceholderText(placeholder);
    // Tab moves to the next control and does not insert a tab character, so the form can be worked
    // from the keyboard.
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The height is fixed because `fitLines` manages it; only the width follows the layout.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The layout counts wrapped lines; it knows them only once it has laid the text out.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &PromptField::fitLines);
    setFixedHeight(heightFor(lines_));
}

// Adds up the text lines, the document margin above and below, the widget's own margins and 2
// spare pixels. Two lines of 16 with a document margin of 4 and widget margins of 1 come to 32 + 8
// + 2 + 2 = 44.
int PromptField::heightFor(int lines) const {
    const auto margins = contentsMargins();
    return lines * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) +
           margins.top() + margins.bottom() + 2;
}

void PromptField::fitLines() {
    // For a QPlainTextEdit the document's height is a number of lines, not pixels. One line still
    // gives a field of 2 and seven give 4, where the scroll bar takes over.
    const int lines = std::clamp(int(document()->documentLayout()->documentSize().height()), 2, 4);
    // The size signal also fires when the line count stays the same; leaving early avoids a
    // needless new layout.
    if (lines == lines_) return;
    lines_ = lines;
    setFixedHeight(heightFor(lines_));
    updateGeometry();
}

QSize PromptField::sizeHint() const { return {240, heightFor(lines_)}; }

QSize PromptField::minimumSizeHint() const { return {80, heightFor(lines_)}; }

// The button carries no text of its own: two child widgets, one idle and one working, lie in its
// layout and `setBusy` swaps them. That is why the accessible name must be set by hand, here and
// at each swap.
BusyButton::BusyButton(std::string_view symbol, const QString& label, const QString& busyLabel,
                       Style style, QWidget* parent)
    : QPushButton(parent),
      idle_(new QWidget),
      working_(new QWidget),
      spinner_(makeSpinner()),
      busyText_(new QLabel(busyLabel)),
      label_(label),
      busyLabel_(busyLabel) {
    setAutoDefault(false);
    setDefault(false);
    setAccessibleName(label);
    const bool prominent = style == Style::prominent;
    const QColor ink = prominent ? QColor(Qt::white) : foregroundColor(Foreground::primary);

    auto* idleRow = new QHBoxLayout(idle_);
    idleRow->setContentsMargins(0, 0, 0, 0);
    idleRow->setSpacing(4);
    idleRow->addWidget(makeSymbol(symbol, ink, 14));
    auto* text = new QLabel(label);
    setTextColor(*text, ink);
    idleRow->addWidget(text);
    auto* workingRow = new QHBoxLayout(working_);
    workingRow->setContentsMargins(0, 0, 0, 0);
    workingRow->setSpacing(6);
    workingRow->addWidget(spinner_, 0, Qt::AlignVCenter);
    setTextColor(*busyText_, ink);
    // An empty busy label leaves the spinner alone, without a gap for missing text.
    busyText_->setVisible(!busyLabel.isEmpty());
    workingRow->addWidget(busyText_);

    // Installing this layout makes `idle_` and `working_` children of the button. It has to happen
    // before the `findChildren` loop, which would otherwise miss them and their contents.
    auto* centre = new QHBoxLayout(this);
    centre->setContentsMargins(prominent ? 12 : 8, 0, prominent ? 12 : 8, 0);
    centre->addStretch(1);
    centre->addWidget(idle_);
    centre->addWidget(working_);
    centre->addStretch(1);
    // The label's pieces only draw; presses belong to the button.
    for (auto* piece : findChildren<QWidget*>())
        piece->setAttribute(Qt::WA_TransparentForMouseEvents);
    working_->hide();
    if (prominent) {
        const QColor accent = themeColor(ThemeColor::accent);
        setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: "
                                     "5px; min-height: 24px; }"
                                     "QPushButton:pressed { background: %2; }"
                                     "QPushButton:disabled { background: %3; }")
                          .arg(accent.name(), accent.darker(130).name(),
                               QStringLiteral("rgba(10, 132, 255, 90)")));
    }
}

void BusyButton::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    idle_->setVisible(!busy);
    working_->setVisible(busy);
    setAccessibleName(shownText());
    updateGeometry();
}

QString BusyButton::shownText() const { return busy_ ? busyLabel_ : label_; }

// Takes the wider of the two contents, so the button keeps its width when it turns busy. With 80
// idle, 100 working and prominent margins of 12 on each side, the width is 124 in both states.
QSize BusyButton::sizeHint() const {
    const auto margins = layout()->contentsMargins();
    const int inner = std::max(idle_->sizeHint().width(), working_->sizeHint().width());
    return {inner + margins.left() + margins.right(),
            std::max(QPushButton::sizeHint().height(), 26)};
}

// The minimum equals the preferred size, so a tight row cannot squeeze the label.
QSize BusyButton::minimumSizeHint() const { return sizeHint(); }

BusyButton* makeGenerateButton() {
    return new BusyButton("wand.and.stars", QStringLiteral("Generate"),
                          QStringLiteral("Generating…"), BusyButton::Style::prominent);
}

// `title_` keeps the full title, since the button's own text may be replaced by a shortened one.
LinkButton::LinkButton(const QString& title, QWidget* parent)
    : QPushButton(title, parent), title_(title) {
    setFlat(true);
    setAutoDefault(false);
    setFont(Font::detailText());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; "
                                 "color: %1; }")
                      .arg(themeColor(ThemeColor::accent).name()));
}

QSize LinkButton::sizeHint() const {
    // A little slack: the elision measures in fractions of a pixel.
    return {fontMetrics().horizontalAdvance(title_) + 8, fontMetrics().height() + 4};
}

// Room for about six characters lets a narrow panel shrink the link, whose text is then elided.
QSize LinkButton::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 6, fontMetrics().height() + 4};
}

void LinkButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    // Always shortens from the full title, so the text grows back when the link widens. A title
    // 100 wide asks for 108 and gets 104 to draw in, so it fits whole; the lower bound of 1 keeps
    // the width positive in a tiny link.
    setText(fontMetrics().elidedText(title_, Qt::ElideRight, std::max(width() - 4, 1)));
}

QLabel* makeFooterText(const QString& text) {
    auto* label = makePlainLabel(text);
    label->setWordWrap(true);
    label->setFont(Font::helpText());
    setForeground(*label, Foreground::tertiary);
    return label;
}

namespace {
// A line edit that prefers and never exceeds the given width, but may shrink in a narrow row.
class NameField : public QLineEdit {
  public:
    explicit NameField(int width) : width_(width) {
        // Taking the smaller value keeps the minimum from exceeding the maximum when a caller asks
        // for a very narrow field.
        setMinimumWidth(std::min(width, kNameFieldMinimumWidth));
        setMaximumWidth(width);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {width_, QLineEdit::sizeHint().height()}; }

  private:
    int width_;
};
}  // namespace

QLineEdit* makeNameField(int width) {
    auto* field = new NameField(width);
    field->setPlaceholderText(QStringLiteral("Name (optional)"));
    return field;
}

}  // namespace qm
