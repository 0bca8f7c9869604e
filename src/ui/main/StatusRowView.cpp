#include "ui/main/StatusRowView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>

#include "ui/kit/PlainText.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

StatusRowView::StatusRowView(const QColor& dot, const QString& label, const QString& value,
                             QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    dot_ = new StatusDot(8, 0);
    dot_->setColor(dot, false);
    row->addWidget(dot_);
    label_ = makePlainLabel(label);
    label_->setFont(Font::bodyText());
    row->addWidget(label_);
    row->addStretch(1);
    value_ = makePlainLabel(value);
    value_->setFont(Font::bodyText());
    setForeground(*value_, Foreground::secondary);
    row->addWidget(value_);
}

QHBoxLayout* statusSectionHeader(const QWidget& owner, const char* symbol, const QColor& tint,
                                 const QString& title) {
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* icon = new QLabel;
    icon->setPixmap(symbolPixmap(symbol, 18, tint, owner.devicePixelRatioF()));
    header->addWidget(icon);
    auto* label = new QLabel(title);
    label->setFont(Font::sectionTitle());
    header->addWidget(label);
    header->addStretch(1);
    return header;
}

std::vector<StatusRowView*> statusRowsIn(const QLayout& layout) {
    std::vector<StatusRowView*> rows;
    for (int i = 0; i < layout.count(); ++i)
        if (auto* row = qobject_cast<StatusRowView*>(layout.itemAt(i)->widget()))
            rows.push_back(row);
    return rows;
}

}  // namespace qm
