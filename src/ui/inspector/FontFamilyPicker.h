#pragma once

#include <QComboBox>
#include <QStringList>

#include "ui/inspector/SourceForm.h"

namespace qm {

// The font-family pop-up: `families` in the order given, each drawn in its own face. Its items are
// made once; a refresh only moves the selection.
class FontFamilyPicker : public QComboBox {
    Q_OBJECT
  public:
    static constexpr int kMaxWidth = 190;
    static constexpr int kItemPointSize = 13;

    explicit FontFamilyPicker(const QStringList& families, QWidget* parent = nullptr);

    // The installed families, sorted by character code (upper case before lower case).
    static QStringList availableFamilies();
    static void sortFamilies(QStringList& families);

    // Selects the item titled exactly `family` unless it is selected already; none when no item
    // has that title, showing the family's name in place of a selection.
    void showSelection(const QString& family);

  signals:
    // The operator picked a family.
    void picked(const QString& family);
};

// A picker of `form`'s `fontName`, writing the family the operator picks.
template <class Config>
FontFamilyPicker* fontFamilyPicker(const SourceForm<Config>& form, const QStringList& families) {
    auto* picker = new FontFamilyPicker(families);
    QObject::connect(picker, &FontFamilyPicker::picked, picker, [form](const QString& family) {
        form.edit([&](Config& c) { c.fontName = family.toStdString(); });
    });
    form.onRefresh(picker, [picker](const Config& c) {
        picker->showSelection(QString::fromStdString(c.fontName));
    });
    return picker;
}

}  // namespace qm
