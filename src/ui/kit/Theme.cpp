/*
 * Supplies the fixed colours of the dark look and writes them into palettes, for the whole
 * application or for one widget. The per-widget functions copy the widget's current palette,
 * change some entries and set it back, so the entries they don't touch keep their colours. The
 * alpha helpers take their colour by value and return the changed copy.
 */
#include "ui/kit/Theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

namespace qm {

QColor themeColor(ThemeColor color) {
    switch (color) {
        case ThemeColor::red:
            return QColor(0xFF, 0x45, 0x3A);
        case ThemeColor::orange:
            return QColor(0xFF, 0x9F, 0x0A);
        case ThemeColor::yellow:
            return QColor(0xFF, 0xD6, 0x0A);
        case ThemeColor::green:
            return QColor(0x32, 0xD7, 0x4B);
        case ThemeColor::teal:
            return QColor(0x40, 0xC8, 0xE0);
        case ThemeColor::blue:
        case ThemeColor::accent:
            return QColor(0x0A, 0x84, 0xFF);
        case ThemeColor::purple:
            return QColor(0xBF, 0x5A, 0xF2);
        case ThemeColor::grey:
            return QColor(0x98, 0x98, 0x9D);
    }
    // Reached just for a value outside the enum.
    return QColor(Qt::white);
}

// The alphas are out of 255: 217 is about 0.85, 140 about 0.55 and 64 about 0.25.
QColor foregroundColor(Foreground style) {
    switch (style) {
        case Foreground::primary:
            return QColor(255, 255, 255, 217);
        case Foreground::secondary:
            return QColor(255, 255, 255, 140);
        case Foreground::tertiary:
            return QColor(255, 255, 255, 64);
    }
    return QColor(Qt::white);
}

void applyDarkTheme(QApplication& app) {
    // The application takes ownership of the style.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QColor window(0x1E, 0x1E, 0x1E), base(0x28, 0x28, 0x28), button(0x3A, 0x3A, 0x3C);
    const QColor text = foregroundColor(Foreground::primary);
    const QColor disabled = foregroundColor(Foreground::tertiary);
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, button);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabled);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, themeColor(ThemeColor::red));
    palette.setColor(QPalette::Link, themeColor(ThemeColor::accent));
    palette.setColor(QPalette::Highlight, themeColor(ThemeColor::accent));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // setColor() without a group writes all groups, so the disabled colours must come after the
    // calls above or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    app.setPalette(palette);
}

// The Disabled group is left alone, so a disabled widget still looks faded. The three roles cover
// what labels, text fields and buttons draw their text with.
void setTextColor(QWidget& widget, const QColor& color) {
    QPalette palette = widget.palette();
    for (auto group : {QPalette::Active, QPalette::Inactive})
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, color);
    widget.setPalette(palette);
}

void setForeground(QWidget& widget, Foreground style) {
    setTextColor(widget, foregroundColor(style));
}

// Copies the Active colours as they are now: a later change to the Active group alone is not
// carried over, while setTextColor() writes both groups.
void keepActiveAppearance(QWidget& widget) {
    QPalette palette = widget.palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = QPalette::ColorRole(role);
        // NoRole lies within the counted range but stands for no colour.
        if (r == QPalette::NoRole) continue;
        palette.setColor(QPalette::Inactive, r, palette.color(QPalette::Active, r));
    }
    widget.setPalette(palette);
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// Alpha 0.5 at opacity 0.5 gives 0.25, where withAlpha() would give 0.5.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

}  // namespace qm
