/*
 * Styles two push buttons for output strips. The mute button keeps no state of its own: its owner
 * passes title and state together each time.
 */
#include "ui/mixer/StripMuteLabel.h"

#include <QApplication>

#include "ui/kit/SymbolIcon.h"
#include "ui/kit/TextStyles.h"
#include "ui/kit/Theme.h"

namespace qm {

StripMuteLabel::StripMuteLabel(QWidget* parent) : QPushButton(parent) {
    QFont bold = textFont(TextStyle::caption);
    bold.setBold(true);
    setFont(bold);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StripMuteLabel::showState(const QString& title, bool muted, const char* soundingSymbol) {
    setText(title);
    // The caller's symbol applies to the unmuted state; muted has a fixed one.
    setIcon(symbolIcon(muted ? "speaker.slash.fill" : soundingSymbol));
    QPalette palette = this->palette();
    // The button's own palette may still hold the red from an earlier call, so the normal colour
    // is fetched from the application's palette.
    palette.setColor(QPalette::Button, muted ? themeColor(ThemeColor::red)
                                             : QApplication::palette().button().color());
    setPalette(palette);
}

RemoveOutputLabel::RemoveOutputLabel(QWidget* parent) : QPushButton(parent) {
    setText(tr("Remove"));
    setIcon(symbolIcon("minus.circle"));
    setFont(textFont(TextStyle::caption2));
    setTextColor(*this, themeColor(ThemeColor::red));
}

}  // namespace qm
