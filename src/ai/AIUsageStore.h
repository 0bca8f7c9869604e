#pragma once

#include <QLocale>
#include <QObject>
#include <QTimeZone>
#include <optional>
#include <vector>

#include "ai/AIUsageEvent.h"
#include "base/JsonFile.h"

namespace qm {

class Settings;
class WallClock;

// The record of every successful generation in "ai-usage.json", its estimated cost per period,
// and the operator's monthly cost limit. Main thread only.
class AIUsageStore : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kMonthlyLimitKey = "Quillmarrow.aiMonthlyCostLimit";
    static constexpr std::size_t kEventLimit = 2000;

    // The calendar the periods follow: a day starts at local midnight in `timeZone`.
    struct Calendar {
        QTimeZone timeZone = QTimeZone::systemTimeZone();
        Qt::DayOfWeek firstDayOfWeek = QLocale::system().firstDayOfWeek();
    };

    AIUsageStore(Settings& settings, const WallClock& clock, Calendar calendar,
                 QObject* parent = nullptr);
    AIUsageStore(Settings& settings, const WallClock& clock, QObject* parent = nullptr);

    const std::vector<AIUsageEvent>& events() const { return events_; }
    const std::optional<double>& monthlyCostLimit() const { return monthlyCostLimit_; }
    void setMonthlyCostLimit(std::optional<double> limit);

    // Appends a new event dated now, keeps the newest 2000, and saves.
    void record(AIUsageEvent event);

    static double estimatedCost(const std::string& model, std::int64_t inputTokens,
                                std::int64_t outputTokens, std::int64_t images);
    UsageTotals cost(double since) const;
    UsageTotals costThisWeek() const;
    UsageTotals costThisMonth() const;
    // Whether the month's estimate has reached the limit.
    bool monthlyLimitReached() const;

    double startOfToday() const;
    double startOfWeek() const;
    double startOfMonth() const;

  signals:
    void changed();
    void monthlyCostLimitChanged();

  private:
    void save();

    Settings& settings_;
    const WallClock& clock_;
    Calendar calendar_;
    JsonFile file_;
    std::vector<AIUsageEvent> events_;
    std::optional<double> monthlyCostLimit_;
};

}  // namespace qm
