#pragma once

#include <QFont>

class QApplication;

namespace qm {

// The platform's named text styles. One point is one device-independent pixel: sizes are pixel
// sizes, so what is drawn does not depend on the screen's DPI.
enum class TextStyle { body, callout, caption, caption2, headline, title3, title2 };

const QFont& textFont(TextStyle style);
// The system font at a pixel size and weight, for the few views that name theirs.
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// The shared styles views pick by name; each is made once and shared.
namespace Font {
const QFont& sectionTitle();  // title 3, semibold
const QFont& bodyText();      // body
const QFont& detailText();    // callout
const QFont& helpText();      // callout, the same font as detailText
}  // namespace Font

// Noto Sans 13 px with the colour emoji font behind it. Noto Sans digits are tabular, so labels
// that want monospaced digits need nothing more.
void applyApplicationFont(QApplication& app);

}  // namespace qm
