/*
 * Keeps usage events in memory in the order they were recorded, mirrors them to a JSON file and
 * prices them on request. Construction loads the file and the monthly limit; each recorded event
 * is then stamped, appended and saved before listeners are told. Totals are recomputed from the
 * list on every call, so they cover only the events still kept. Period starts come from the clock
 * and the calendar's time zone, in the same reference-date seconds as the event dates.
 */
#include "ai/AIUsageStore.h"

#include <QDateTime>
#include <algorithm>

#include "base/AppPaths.h"
#include "base/ReferenceDate.h"
#include "base/Settings.h"
#include "base/WallClock.h"

namespace qm {
namespace {

// Dollar-style amounts per million tokens, not per token.
struct Prices {
    double input, output;
};

// Expects a lower-case name. The first match wins, and a name that matches nothing is priced like
// "sonnet".
Prices tokenPrices(const std::string& model) {
    auto has = [&](const char* part) { return model.find(part) != std::string::npos; };
    if (has("opus")) return {5.00, 25.00};
    if (has("sonnet")) return {3.00, 15.00};
    if (has("haiku")) return {1.00, 5.00};
    if (has("gemini") && has("pro")) return {1.25, 10.00};
    if (has("gemini") && has("flash")) return {0.30, 2.50};
    return {3.00, 15.00};
}

double eventCost(const AIUsageEvent& event) {
    if (event.costOverride) return *event.costOverride;
    return AIUsageStore::estimatedCost(event.model, event.inputTokens, event.outputTokens,
                                       event.images);
}

double referenceSeconds(const QDateTime& time) {
    return double(time.toMSecsSinceEpoch()) / 1000.0 - kReferenceDateUnixOffset;
}

}  // namespace

AIUsageStore::AIUsageStore(Settings& settings, const WallClock& clock, QObject* parent)
    : AIUsageStore(settings, clock, Calendar{}, parent) {}

AIUsageStore::AIUsageStore(Settings& settings, const WallClock& clock, Calendar calendar,
                           QObject* parent)
    : QObject(parent),
      settings_(settings),
      clock_(clock),
      calendar_(std::move(calendar)),
      file_(applicationSupportFile("ai-usage.json")) {
    std::error_code ignored;
    std::filesystem::create_directories(applicationSupportDirectory(), ignored);
    auto loaded = file_.load([](const Json& j) {
        if (!j.is_array()) throw JsonDecodeError("Expected an array of usage events.");
        // The array is decoded as a whole: one event that fails to decode fails the load, and the
        // list then starts empty.
        return j.get<std::vector<AIUsageEvent>>();
    });
    if (loaded) events_ = std::move(*loaded);
    monthlyCostLimit_ = settings_.doubleValue(kMonthlyLimitKey);
}

// No limit removes the stored key, which keeps "no limit" distinct from a limit of 0.
void AIUsageStore::setMonthlyCostLimit(std::optional<double> limit) {
    monthlyCostLimit_ = limit;
    if (limit)
        settings_.setDouble(kMonthlyLimitKey, *limit);
    else
        settings_.remove(kMonthlyLimitKey);
    settings_.sync();
    emit monthlyCostLimitChanged();
}

void AIUsageStore::record(AIUsageEvent event) {
    // Replaces whatever date the caller set.
    event.date = clock_.now();
    events_.push_back(std::move(event));
    // Drops the oldest entries from the front; they also disappear from later totals.
    if (events_.size() > kEventLimit)
        events_.erase(events_.begin(),
                      events_.begin() + std::ptrdiff_t(events_.size() - kEventLimit));
    save();
    emit changed();
}

void AIUsageStore::save() {
    // A failed write is logged by the file; the events stay for the next save.
    file_.write(Json(events_));
}

double AIUsageStore::estimatedCost(const std::string& model, std::int64_t inputTokens,
                                   std::int64_t outputTokens, std::int64_t images) {
    std::string lower = model;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const Prices prices = tokenPrices(lower);
    // For a "gemini" and "pro" name, 1,000,000 input tokens, 100,000 output tokens and 2 images
    // give 1.25 + 1.00 + 0.26 = 2.51.
    const double imagePrice = lower.find("pro") != std::string::npos ? 0.13 : 0.04;
    return (double(outputTokens) / 1'000'000 * prices.output +
            double(inputTokens) / 1'000'000 * prices.input) +
           imagePrice * double(images);
}

UsageTotals AIUsageStore::cost(double since) const {
    UsageTotals totals;
    for (const auto& event : events_) {
        // An event dated exactly at `since` is counted.
        if (event.date < since) continue;
        totals.inputTokens += event.inputTokens;
        totals.outputTokens += event.outputTokens;
        totals.count += 1;
        totals.cost += eventCost(event);
    }
    return totals;
}

UsageTotals AIUsageStore::costThisWeek() const { return cost(startOfWeek()); }
UsageTotals AIUsageStore::costThisMonth() const { return cost(startOfMonth()); }

bool AIUsageStore::monthlyLimitReached() const {
    // A limit of 0 is reached even with no events, because 0 >= 0.
    return monthlyCostLimit_ && costThisMonth().cost >= *monthlyCostLimit_;
}

namespace {
QDate today(const WallClock& clock, const QTimeZone& zone) {
    const auto ms = qint64((clock.now() + kReferenceDateUnixOffset) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(ms, zone).date();
}
}  // namespace

double AIUsageStore::startOfToday() const {
    return referenceSeconds(today(clock_, calendar_.timeZone).startOfDay(calendar_.timeZone));
}

double AIUsageStore::startOfWeek() const {
    const QDate date = today(clock_, calendar_.timeZone);
    // Days since the week began, 0 to 6; adding 7 keeps the remainder from going negative. On a
    // Wednesday (3) with weeks starting on Sunday (7): (3 - 7 + 7) % 7 = 3 days back.
    const int back = (date.dayOfWeek() - int(calendar_.firstDayOfWeek) + 7) % 7;
    return referenceSeconds(date.addDays(-back).startOfDay(calendar_.timeZone));
}

double AIUsageStore::startOfMonth() const {
    const QDate date = today(clock_, calendar_.timeZone);
    // The day's start is taken in the calendar's zone, so the month turns at local time, not UTC.
    return referenceSeconds(QDate(date.year(), date.month(), 1).startOfDay(calendar_.timeZone));
}

}  // namespace qm
