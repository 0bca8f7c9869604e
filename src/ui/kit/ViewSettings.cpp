/*
 * Reads and writes view flags and numbers in the settings store under fixed keys, with defaults
 * for what is absent. A setter compares with the stored value, writes, syncs and then emits the
 * key, so a listener that reads back gets the new value. bindToggle() builds on this to tie a
 * button to a flag.
 */
#include "ui/kit/ViewSettings.h"

#include <QAbstractButton>
#include <cmath>

#include "base/Settings.h"

namespace qm {
namespace {

QString qKey(std::string_view key) {
    // The length is passed because a string_view need not end in a null.
    return QString::fromLatin1(key.data(), qsizetype(key.size()));
}

}  // namespace

// These strings are the stored format: changing one orphans the values users have saved under it.
std::string_view key(ViewFlag flag) {
    switch (flag) {
        case ViewFlag::showVerticalCanvas:
            return "showVerticalCanvas";
        case ViewFlag::inspectorPinned:
            return "qmInspectorPinned";
        case ViewFlag::scenesListView:
            return "scenesListView";
        case ViewFlag::studioCompactList:
            return "qmStudioCompactList";
        case ViewFlag::audioMixerCollapsed:
            return "audioMixerCollapsed";
        case ViewFlag::audioMixerVertical:
            return "audioMixerVertical";
    }
    return {};
}

std::string_view key(ViewNumber number) {
    switch (number) {
        case ViewNumber::monitorHeight:
            return "monitorHeight";
        case ViewNumber::sidebarLayersFraction:
            return "sidebarLayersFraction";
    }
    return {};
}

bool ViewSettings::defaultValue(ViewFlag flag) { return flag == ViewFlag::showVerticalCanvas; }

double ViewSettings::defaultValue(ViewNumber number) {
    return number == ViewNumber::monitorHeight ? 300.0 : 0.5;
}

ViewSettings::ViewSettings(Settings& settings, QObject* parent)
    : QObject(parent), settings_(settings) {}

bool ViewSettings::flag(ViewFlag flag) const {
    return settings_.boolValue(key(flag)).value_or(defaultValue(flag));
}

void ViewSettings::setFlag(ViewFlag flag, bool value) {
    // An absent value equals neither true nor false, so setting a flag to its default for the
    // first time still stores and signals it.
    if (settings_.boolValue(key(flag)) == value) return;
    settings_.setBool(key(flag), value);
    settings_.sync();
    emit changed(qKey(key(flag)));
}

double ViewSettings::number(ViewNumber number) const {
    const auto value = settings_.doubleValue(key(number));
    // A stored NaN or infinity reads as the default, and setNumber() refuses to write one.
    return value && std::isfinite(*value) ? *value : defaultValue(number);
}

void ViewSettings::setNumber(ViewNumber number, double value) {
    if (!std::isfinite(value) || settings_.doubleValue(key(number)) == value) return;
    settings_.setDouble(key(number), value);
    settings_.sync();
    emit changed(qKey(key(number)));
}

void bindToggle(QAbstractButton& button, ViewSettings& settings, ViewFlag flag) {
    button.setCheckable(true);
    // Set before connecting, so that taking on the flag's state doesn't write it back.
    button.setChecked(settings.flag(flag));
    QObject::connect(&button, &QAbstractButton::toggled, &settings,
                     [&settings, flag](bool on) { settings.setFlag(flag, on); });
    // The loop ends by itself: setChecked() with the state the button already has emits no
    // toggled. Each connection has one object as sender and the other as context, so it goes when
    // either is destroyed and the captured references don't dangle.
    QObject::connect(&settings, &ViewSettings::changed, &button,
                     [&button, &settings, flag](const QString& changedKey) {
                         if (changedKey == qKey(key(flag))) button.setChecked(settings.flag(flag));
                     });
}

}  // namespace qm
