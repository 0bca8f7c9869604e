#pragma once

#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <optional>
#include <string_view>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace qm {

class ElidedLabel;

// The look the AI panels share: the header, the key hint, the error row, the prompt field and the
// Generate button.

// A purple symbol and a title in the section-title font, 6 px apart, ready for more items.
QHBoxLayout* makeAITitleRow(std::string_view symbol, const QString& title);

// A symbol beside a plain text that wraps: errors, key hints, progress lines.
class SymbolLine : public QWidget {
    Q_OBJECT
  public:
    SymbolLine(std::string_view symbol, const QColor& color, const QFont& font,
               QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

  private:
    QLabel* text_;
};

SymbolLine* makeKeyHint(const QString& text);
SymbolLine* makeErrorLine();

// A panel's header: its title row, then either "<provider> · <model>" on one line or the orange
// hint that a key is missing.
class AIPanelHeader : public QWidget {
    Q_OBJECT
  public:
    AIPanelHeader(std::string_view symbol, const QString& title, QWidget* parent = nullptr);
    // A line when the panel is ready, none for the hint.
    void showState(const std::optional<QString>& readyLine, const QString& keyHint);
    ElidedLabel* readyLine() const { return ready_; }
    SymbolLine* keyHint() const { return hint_; }

  private:
    ElidedLabel* ready_;
    SymbolLine* hint_;
};

// A plain-text field that grows with its lines from two to four and then scrolls; Return breaks
// the line and Tab moves on.
class PromptField : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit PromptField(const QString& placeholder, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int visibleLines() const { return lines_; }

  private:
    void fitLines();
    int heightFor(int lines) const;
    int lines_ = 2;
};

// A button whose label gives way to a small spinner (and a busy text, when it has one) while its
// work runs. Prominent ones are filled with the accent colour; none is ever a default button.
class BusyButton : public QPushButton {
    Q_OBJECT
  public:
    enum class Style { prominent, small };
    BusyButton(std::string_view symbol, const QString& label, const QString& busyLabel, Style style,
               QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    QProgressBar* spinner() const { return spinner_; }
    // What the button reads now: its label, or its busy text.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  private:
    QWidget* idle_;
    QWidget* working_;
    QProgressBar* spinner_;
    QLabel* busyText_;
    QString label_, busyLabel_;
    bool busy_ = false;
};

BusyButton* makeGenerateButton();

// A flat accent-coloured button whose title stays on one line, shortened at the end.
class LinkButton : public QPushButton {
    Q_OBJECT
  public:
    explicit LinkButton(const QString& title, QWidget* parent = nullptr);
    const QString& title() const { return title_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QString title_;
};

// A wrapping help line in the callout font and the tertiary foreground.
QLabel* makeFooterText(const QString& text);

// The optional name field of a form, `width` px wide where its row has room; it gives way down
// to `kNameFieldMinimumWidth` in a narrow column.
inline constexpr int kNameFieldMinimumWidth = 60;
QLineEdit* makeNameField(int width);

}  // namespace qm
