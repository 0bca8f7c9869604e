/*
 * Builds the status page's rows and section headers, and finds the rows again in a layout. A row
 * is a dot, a label and a value held apart by a stretch. Both texts use a label that asks for its
 * full one-line width but can still wrap when the layout gives it less.
 */
#include "ui/main/StatusRowView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>

#include "ui/kit/StatusDot.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

namespace {

// Plain text on one line while the row has room for it, wrapped onto more when it has not, so
// a narrow page fits the row instead of scrolling sideways.
class RowLabel final : public QLabel {
  public:
    explicit RowLabel(const QString& text) {
        // Plain format keeps markup characters in a value, such as those in an error message, as
        // visible text.
        setTextFormat(Qt::PlainText);
        setText(text);
        setWordWrap(true);
        setFont(Font::bodyText());
    }
    // A wrapping QLabel may prefer a narrower shape of several lines even when there is room, so
    // the hint asks for the one-line width instead.
    QSize sizeHint() const override {
        // As the label would measure the text without wrapping.
        const QMargins margins = contentsMargins();
        // The rectangle is just a bound wide enough not to limit the text. A text 200 wide with
        // contents margins of 2 on each side and no label margin gives 204.
        const int width = fontMetrics()
                              .boundingRect(QRect(0, 0, 100000, 1000), Qt::TextSingleLine, text())
                              .width() +
                          margins.left() + margins.right() + 2 * margin();
        return {width, heightForWidth(width)};
    }
};

}  // namespace

StatusRowView::StatusRowView(const QColor& dot, const QString& label, const QString& value,
                             QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    dot_ = new StatusDot(8, 0);
    dot_->setColor(dot, false);
    row->addWidget(dot_);
    label_ = new RowLabel(label);
    row->addWidget(label_);
    // The stretch takes the spare width, which keeps the value at the right edge.
    row->addStretch(1);
    value_ = new RowLabel(value);
    setForeground(*value_, Foreground::secondary);
    row->addWidget(value_);
}

// The header and its widgets have no parent until the caller adds the layout to one. The owner is
// used only for its pixel ratio.
QHBoxLayout* statusSectionHeader(const QWidget& owner, const char* symbol, const QColor& tint,
                                 const QString& title) {
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* icon = new QLabel;
    // The new label is not in a window yet, so the icon's resolution is taken from the owner.
    icon->setPixmap(symbolPixmap(symbol, 18, tint, owner.devicePixelRatioF()));
    header->addWidget(icon);
    auto* label = new QLabel(title);
    label->setFont(Font::sectionTitle());
    header->addWidget(label);
    header->addStretch(1);
    return header;
}

// Gives the rows in layout order. Spacers and nested layouts have no widget, and the cast turns
// that null, like any other kind of widget, into a skip; rows inside nested layouts are not
// searched for.
std::vector<StatusRowView*> statusRowsIn(const QLayout& layout) {
    std::vector<StatusRowView*> rows;
    for (int i = 0; i < layout.count(); ++i)
        if (auto* row = qobject_cast<StatusRowView*>(layout.itemAt(i)->widget()))
            rows.push_back(row);
    return rows;
}

}  // namespace qm
