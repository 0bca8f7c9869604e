#include "ui/inspector/SectionPanel.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/kit/HelpText.h"
#include "ui/kit/RoundedPanel.h"
#include "ui/kit/TextStyles.h"

namespace qm {

QWidget* sectionPanel(const QString& title, QWidget* content) {
    auto* panel = new RoundedPanel;
    panel->setObjectName(title);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(8);
    auto* header = new QLabel(title);
    header->setTextFormat(Qt::PlainText);
    header->setFont(textFont(TextStyle::headline));
    column->addWidget(header);
    column->addWidget(content);
    return panel;
}

QLabel* note(const QString& text, Foreground style) {
    auto* label = new HelpText(text);
    setForeground(*label, style);
    return label;
}

}  // namespace qm
