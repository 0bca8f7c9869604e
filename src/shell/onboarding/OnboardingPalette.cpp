/*
 * Supplies the colours and fonts shared by the guide's widgets, each built afresh on every call.
 * The colours are constants, with channels given as fractions from 0 to 1.
 */
#include "shell/onboarding/OnboardingPalette.h"

#include "ui/kit/TextStyles.h"

namespace qm {

QColor obBackdrop() { return QColor::fromRgbF(0.039f, 0.059f, 0.102f); }
QColor obSurface() { return QColor::fromRgbF(0.055f, 0.086f, 0.133f); }
QColor obRaised() { return QColor::fromRgbF(0.071f, 0.11f, 0.169f); }
QColor obWell() { return QColor::fromRgbF(0.086f, 0.137f, 0.227f); }
QColor obAccent() { return QColor::fromRgbF(0.184f, 0.816f, 0.753f); }
QColor obText() { return QColor::fromRgbF(0.812f, 0.878f, 0.961f); }
QColor obMuted() { return QColor::fromRgbF(0.4f, 0.459f, 0.553f); }
QColor obPrimaryLabel() { return QColor::fromRgbF(0.02f, 0.14f, 0.12f); }
QColor obPrimaryTop() { return QColor::fromRgbF(0.2f, 0.88f, 0.8f); }
QColor obPrimaryBottom() { return QColor::fromRgbF(0.12f, 0.66f, 0.79f); }

// Writes the alpha as well, on the same 0 to 255 scale as the channels, so translucent tints
// survive in a style sheet; opaque red becomes "rgba(255, 0, 0, 255)".
QString obStyleColor(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QFont obFont(int pixelSize, QFont::Weight weight) { return systemFont(pixelSize, weight); }

QFont obMonoFont(int pixelSize, QFont::Weight weight) {
    QFont font(QStringLiteral("Noto Sans Mono"));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    // Asks for another monospaced font if the named family is not installed.
    font.setStyleHint(QFont::Monospace);
    return font;
}

}  // namespace qm
