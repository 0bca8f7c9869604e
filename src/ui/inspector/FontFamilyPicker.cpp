#include "ui/inspector/FontFamilyPicker.h"

#include <QFont>
#include <QFontDatabase>
#include <algorithm>

namespace qm {

FontFamilyPicker::FontFamilyPicker(const QStringList& families, QWidget* parent)
    : QComboBox(parent) {
    setMaximumWidth(kMaxWidth);
    // Measuring every item in its own face would take as long as drawing the whole list.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    for (const QString& family : families) {
        addItem(family);
        QFont face(family);
        face.setPointSize(kItemPointSize);
        setItemData(count() - 1, face, Qt::FontRole);
    }
    setCurrentIndex(-1);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) emit picked(itemText(index));
    });
}

QStringList FontFamilyPicker::availableFamilies() {
    QStringList families = QFontDatabase::families();
    sortFamilies(families);
    return families;
}

void FontFamilyPicker::sortFamilies(QStringList& families) {
    std::sort(families.begin(), families.end());
}

// A family this machine lacks selects nothing; its name stays in the box so that it is not empty.
void FontFamilyPicker::showSelection(const QString& family) {
    if (currentIndex() >= 0 && currentText() == family) return;
    setPlaceholderText(family);
    setCurrentIndex(findText(family, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

}  // namespace qm
