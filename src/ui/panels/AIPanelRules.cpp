/*
 * Turns configuration, usage and form text into what the AI panels show, and reads one thing back,
 * the typed spend limit. Apart from one locale object the functions keep no state, so a panel can
 * call them in any order on each redraw. Where a model list, voice list or prompt is empty, the
 * fallback is chosen here and not in the panel.
 */
#include "ui/panels/AIPanelRules.h"

#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "app/DisplayNames.h"

namespace qm {

ModelPicker modelPickerOptions(const QList<AIModelInfo>& models, const QString& boundID) {
    ModelPicker picker;
    const bool listed = std::any_of(models.begin(), models.end(),
                                    [&](const AIModelInfo& m) { return m.id == boundID; });
    // With no models and an empty bound id this adds the lone "—" entry, and the picker ends up
    // disabled. With models a and b and bound id c the entries are c, a, b, so a search for the
    // bound id finds one.
    if (!listed)
        picker.options.append({boundID, boundID.isEmpty() ? QStringLiteral("—") : boundID});
    for (const auto& model : models) picker.options.append({model.id, model.label()});
    picker.enabled = !(models.isEmpty() && boundID.isEmpty());
    return picker;
}

QStringList refreshErrorLines(const QList<AIProvider>& configured,
                              const std::map<AIProvider, QString>& errors) {
    QStringList lines;
    for (const auto provider : configured) {
        if (const auto found = errors.find(provider); found != errors.end())
            lines.append(displayName(provider) + QStringLiteral(": ") + found->second);
    }
    return lines;
}

std::optional<double> readLimitText(const QString& text) {
    // The process locale may use a decimal comma; the field is read with a point.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    const QByteArray bytes = text.toUtf8();
    // strtod_l skips leading whitespace by itself, so " 5" has to be refused here. The empty test
    // comes first because front() and back() need a byte.
    if (bytes.isEmpty() || std::isspace(static_cast<unsigned char>(bytes.front())) ||
        std::isspace(static_cast<unsigned char>(bytes.back())))
        return std::nullopt;
    char* end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    // Parsing must reach the last byte: "5,5" stops at the comma and gives nothing, "1e3" gives
    // 1000. The finite test drops "inf", "nan" and an overflow such as "1e999"; zero and negative
    // numbers pass.
    if (end != bytes.constData() + bytes.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

QString limitFieldText(double limit) { return QString::number(limit, 'g', 6); }

QString defaultOverlayName(const QString& prompt) {
    // "make THE  logo glow now" becomes "Make The Logo Glow": the doubled space adds no empty word
    // and the fifth word is cut.
    const auto words = trimmedSpacesAndTabs(prompt).split(u' ', Qt::SkipEmptyParts).mid(0, 4);
    QStringList named;
    for (const auto& word : words) named.append(word.left(1).toUpper() + word.mid(1).toLower());
    return named.isEmpty() ? QStringLiteral("AI Overlay") : named.join(u' ');
}

QString validVoice(const QString& current, const QList<AIVoice>& voices) {
    if (!current.isEmpty() && std::any_of(voices.begin(), voices.end(),
                                          [&](const AIVoice& v) { return v.id == current; }))
        return current;
    return voices.isEmpty() ? QString::fromUtf8(geminiVoiceNames.front()) : voices.front().id;
}

QString usageTotalsText(const UsageTotals& totals) {
    return QString::number(totals.count) + QStringLiteral(" gen · ") +
           QString::number(totals.inputTokens + totals.outputTokens) + QStringLiteral(" tok · $") +
           QString::number(totals.cost, 'f', 2);
}

int capBarValue(double cost, double limit) {
    // The negated test also catches a NaN limit and keeps zero out of the division. A cost of 2.5
    // against 5 gives 500; 7 against 5 is clamped to 1000.
    if (!(limit > 0)) return kCapBarMaximum;
    return int(std::lround(std::clamp(cost / limit, 0.0, 1.0) * kCapBarMaximum));
}

QString capValueLabel(double cost, double limit) {
    return QStringLiteral("$") + QString::number(cost, 'f', 2) + QStringLiteral(" of $") +
           QString::number(limit, 'f', 2);
}

QString trimmedSpacesAndTabs(const QString& text) {
    return QString::fromStdString(trimSpacesAndTabs(text.toStdString()));
}

QString trimmedHorizontalSpace(const QString& text) {
    return QString::fromStdString(trimHorizontalSpace(text.toStdString()));
}

QString providerModelLine(AIProvider provider, const QString& model) {
    return displayName(provider) + QStringLiteral(" · ") + model;
}

}  // namespace qm
