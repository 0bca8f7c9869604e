#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

#include "ai/AIProvider.h"
#include "ai/AIUsageEvent.h"

namespace qm {

// The rules the AI panels follow, as plain functions of what they show.

struct ModelPickerOption {
    QString id;
    QString label;
    bool operator==(const ModelPickerOption&) const = default;
};

struct ModelPicker {
    QList<ModelPickerOption> options;
    bool enabled = true;
};

// The models of a section, headed by the bound id when the list lacks it ("—" for none); the
// picker is disabled only when there is nothing to choose and nothing chosen.
ModelPicker modelPickerOptions(const QList<AIModelInfo>& models, const QString& boundID);

// "<provider>: <message>" for each configured provider with a refresh error, in provider order.
QStringList refreshErrorLines(const QList<AIProvider>& configured,
                              const std::map<AIProvider, QString>& errors);

// The limit field read as a number: the whole text in the C locale, finite only.
std::optional<double> readLimitText(const QString& text);
// A limit as the field shows it: six significant digits, no trailing zeros.
QString limitFieldText(double limit);

// The first four words of the prompt, each capitalised; "AI Overlay" when there are none.
QString defaultOverlayName(const QString& prompt);

// The current voice when the list has it, else the list's first, else the first built-in voice.
QString validVoice(const QString& current, const QList<AIVoice>& voices);

// "<count> gen · <tokens> tok · $<cost>".
QString usageTotalsText(const UsageTotals& totals);

// The cap bar over 0–1000: the month's share of the limit, full from the limit on and for a
// limit of 0 or less.
inline constexpr int kCapBarMaximum = 1000;
int capBarValue(double cost, double limit);
// "$<cost> of $<limit>".
QString capValueLabel(double cost, double limit);

// What the forms test for emptiness: the text without spaces and tabs at either end; the video
// form also drops every other horizontal space.
QString trimmedSpacesAndTabs(const QString& text);
QString trimmedHorizontalSpace(const QString& text);

// "<provider> · <model>" for a ready panel's header.
QString providerModelLine(AIProvider provider, const QString& model);

}  // namespace qm
