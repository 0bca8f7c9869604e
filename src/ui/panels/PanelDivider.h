#pragma once

#include <QFrame>

namespace qm {

// A thin horizontal rule between sections of a panel.
inline QFrame* makePanelDivider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 38);"));
    return line;
}

}  // namespace qm
