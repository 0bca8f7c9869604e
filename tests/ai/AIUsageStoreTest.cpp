/*
 * Checks the store that records AI usage events in a JSON file and turns them into costs. The
 * fixture gives each test its own data directory, settings file and hand-set clock, fixed on a
 * Sunday evening in Berlin so that the starts of day, week and month are known. Tests write the
 * file first where they need a history, then make a store and compare totals or record more
 * events. A second store made over the same files shows what was really saved.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <filesystem>

#include "DamagedJson.h"
#include "LogCapture.h"
#include "TempDir.h"
#include "ai/AIUsageStore.h"
#include "base/AppPaths.h"
#include "base/ReferenceDate.h"
#include "base/Settings.h"
#include "base/WallClock.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Event dates count seconds from the reference date, so the Unix time is shifted by the offset.
// Dividing as a double keeps the milliseconds.
double referenceSeconds(const QDateTime& time) {
    return double(time.toMSecsSinceEpoch()) / 1000.0 - kReferenceDateUnixOffset;
}

// Has to come before kSundayEvening, whose initializer uses it: these constants are initialized
// from top to bottom.
const QTimeZone kZone("Europe/Berlin");
// Sunday 2026-03-15 21:00 in Berlin.
const double kSundayEvening = referenceSeconds(QDateTime(QDate(2026, 3, 15), QTime(21, 0), kZone));

// Without costOverride the cost is estimated from the model and its tokens; a value, even 0.0,
// replaces the estimate.
AIUsageEvent event(double date, std::string model, std::int64_t in, std::int64_t out,
                   std::optional<double> costOverride = std::nullopt) {
    AIUsageEvent e;
    e.date = date;
    e.kind = "overlay";
    e.model = std::move(model);
    e.inputTokens = in;
    e.outputTokens = out;
    e.costOverride = costOverride;
    return e;
}

class AIUsageStoreTest : public ::testing::Test {
  protected:
    fs::path usageFile() const { return applicationSupportFile("ai-usage.json"); }
    void writeEvents(const std::vector<AIUsageEvent>& events) {
        test::writeFile(usageFile(), Json(events).dump());
    }
    // Each call gives a new store over the same settings, clock and file. The first weekday is a
    // parameter because it moves the start of the week.
    std::unique_ptr<AIUsageStore> makeStore(Qt::DayOfWeek firstDay = Qt::Monday) {
        return std::make_unique<AIUsageStore>(settings_, clock_,
                                              AIUsageStore::Calendar{kZone, firstDay});
    }
    // Finds the unreadable files that were set aside by the start of their name, as the rest of
    // the name is left open here.
    std::vector<fs::path> keptAside() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(usageFile().parent_path()))
            if (entry.path().filename().string().starts_with("ai-usage.json.unreadable-"))
                found.push_back(entry.path());
        return found;
    }

    // Has to stay before settings_, which takes its path from it: members are initialized in the
    // order of their declaration.
    test::ScopedDataDir data_;
    Settings settings_{data_.path() / "preferences.json"};
    ManualWallClock clock_{kSundayEvening};
};

// Rates are per million tokens. Opus costs 5.00 for input and 25.00 for output, so a million of
// each makes 30.00. Upper case changes nothing, and in opus-gemini-pro the opus rate wins. Images
// are added on top: my-pro-model pays 3.00 for its tokens and 2 × 0.13 for its images.
TEST(AIUsageCostTest, EstimatedCostFollowsThePriceTable) {
    struct Case {
        const char* model;
        std::int64_t in, out, images;
        double cost;
    };
    for (const Case& c : {
             Case{"claude-opus-4", 1'000'000, 1'000'000, 0, 30.00},
             {"CLAUDE-OPUS-4", 1'000'000, 1'000'000, 0, 30.00},
             {"gemini-3-pro-image-preview", 1000, 2000, 1, 0.15125},
             {"gemini-2.5-flash-preview-tts", 1'000'000, 1'000'000, 1, 0.30 + 2.50 + 0.04},
             {"opus-gemini-pro", 1'000'000, 0, 0, 5.00},
             {"claude-sonnet-4", 1'000'000, 1'000'000, 0, 18.00},
             {"claude-haiku-4", 1'000'000, 1'000'000, 0, 6.00},
             {"my-pro-model", 1'000'000, 0, 2, 3.00 + 0.26},
             {"elevenlabs", 0, 0, 0, 0},
             {"veo-3.1-fast-generate-preview", 1'000'000, 0, 0, 3.00},
         }) {
        SCOPED_TRACE(c.model);
        EXPECT_NEAR(AIUsageStore::estimatedCost(c.model, c.in, c.out, c.images), c.cost, 1e-12);
    }
}

TEST_F(AIUsageStoreTest, TotalsCountEventsFromTheStartOfEachPeriod) {
    const auto monday = referenceSeconds(QDateTime(QDate(2026, 3, 9), QTime(0, 0), kZone));
    const auto sunday = referenceSeconds(QDateTime(QDate(2026, 3, 15), QTime(0, 0), kZone));
    const auto march = referenceSeconds(QDateTime(QDate(2026, 3, 1), QTime(0, 0), kZone));
    // One event lies a second before the month and one exactly on its first moment, which shows
    // that the start is inclusive. The event 40 days ahead counts in every period, since a period
    // has a start but no end.
    writeEvents({event(march - 1, "claude-opus", 1'000'000, 0),      // February
                 event(march, "claude-opus", 0, 1'000'000),          // the month's first moment
                 event(monday, "x", 7, 9, 0.0),                      // free despite its tokens
                 event(kSundayEvening, "veo-3.1-fast", 0, 0, 1.20),  // fixed price
                 event(kSundayEvening + 86400 * 40, "claude-haiku", 1'000'000, 0)});  // future
    auto store = makeStore();
    EXPECT_EQ(store->startOfMonth(), march);
    EXPECT_EQ(store->startOfWeek(), monday);
    EXPECT_EQ(store->startOfToday(), sunday);

    const UsageTotals month = store->costThisMonth();
    // 25.00 is the output of the event on the month's first moment, 0 the free one, 1.20 the fixed
    // price and 1.00 the haiku input. The free event's tokens still count, so the input is 7 +
    // 1,000,000.
    EXPECT_NEAR(month.cost, 25.00 + 0 + 1.20 + 1.00, 1e-9);
    EXPECT_EQ(month.count, 4);
    EXPECT_EQ(month.inputTokens, 1'000'007);
    EXPECT_EQ(month.outputTokens, 1'000'009);
    // The Monday, Sunday evening and future events; counted from Sunday midnight, only the last
    // two remain.
    EXPECT_EQ(store->costThisWeek().count, 3);
    EXPECT_EQ(store->cost(sunday).count, 2);
    // A start far in the past takes in all five, the February event included.
    EXPECT_EQ(store->cost(-1e12).count, 5);
}

TEST_F(AIUsageStoreTest, AnEmptyHistoryTotalsNothing) {
    auto store = makeStore();
    for (const UsageTotals& totals :
         {store->costThisWeek(), store->costThisMonth(), store->cost(store->startOfToday())}) {
        // No file was written, which has to read as an empty history.
        EXPECT_EQ(totals, UsageTotals{});
    }
}

TEST_F(AIUsageStoreTest, ASundayEveningBelongsToTheWeekItsLocaleSays) {
    writeEvents({event(kSundayEvening, "claude-opus", 1'000'000, 0)});
    // If weeks begin on Monday, a new one starts at this very moment and the event, three hours
    // old, belongs to the week before. If they begin on Sunday, the week started 21 hours before
    // the event and still holds it.
    clock_.set(kSundayEvening + 3 * 3600);  // Monday 00:00 in Berlin
    EXPECT_EQ(makeStore(Qt::Monday)->costThisWeek().count, 0);
    EXPECT_EQ(makeStore(Qt::Sunday)->costThisWeek().count, 1);
}

TEST_F(AIUsageStoreTest, TheMonthlyLimitBlocksAtOrAboveItAndIsAbsentWhenCleared) {
    struct Case {
        std::optional<double> limit;
        double spent;
        bool reached;
    };
    // A limit of 0.0 is a real limit, reached with nothing spent, unlike an absent one. The absent
    // case comes last, after 5.0 was stored, so clearing has to remove the saved key.
    for (const Case& c : {Case{0.0, 0.0, true},
                          {5.0, 5.0, true},
                          {5.0, 4.99, false},
                          {std::nullopt, 100.0, false}}) {
        SCOPED_TRACE(c.spent);
        writeEvents({event(kSundayEvening, "x", 0, 0, c.spent)});
        auto store = makeStore();
        store->setMonthlyCostLimit(c.limit);
        EXPECT_EQ(store->monthlyLimitReached(), c.reached);
        EXPECT_EQ(settings_.contains(AIUsageStore::kMonthlyLimitKey), c.limit.has_value());
        // A new store has to find the limit in the settings, not in the memory of the store that
        // set it.
        EXPECT_EQ(makeStore()->monthlyCostLimit(), c.limit);
    }
}

TEST_F(AIUsageStoreTest, RecordingKeepsTheNewest2000AndWritesTheFileCompactly) {
    std::vector<AIUsageEvent> history;
    // Dates and model names rise with i, so the event that drops out can be told: one more
    // recording makes 2001, and m0 goes.
    for (int i = 0; i < 2000; ++i) history.push_back(event(i, "m" + std::to_string(i), i, 0));
    writeEvents(history);
    auto store = makeStore();
    int changes = 0;
    QObject::connect(store.get(), &AIUsageStore::changed, [&] { ++changes; });
    // Its date is not set here; the stored event is expected to carry the clock's time.
    AIUsageEvent added;
    added.kind = "sound effect";
    added.model = "elevenlabs";
    store->record(added);

    EXPECT_EQ(changes, 1);
    ASSERT_EQ(store->events().size(), 2000u);
    EXPECT_EQ(store->events().front().model, "m1");
    EXPECT_EQ(store->events().back().date, kSundayEvening);

    const std::string text = test::readFile(usageFile());
    EXPECT_EQ(text.find('\n'), std::string::npos);
    const Json file = Json::parse(text);
    ASSERT_EQ(file.size(), 2000u);
    const Json& last = file.back();
    // An unset override is left out of the file rather than written as null.
    EXPECT_FALSE(last.contains("costOverride"));
    EXPECT_EQ(last["kind"], "sound effect");
    EXPECT_EQ(last["date"], kSundayEvening);
    const std::string id = last["id"];
    EXPECT_EQ(id, added.id.toString());
    // A UUID with hyphens but no braces has 36 characters. It is written in capitals, though lower
    // case is accepted on reading, as a later test shows.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(QString::fromStdString(id).toUpper().toStdString(), id);
    EXPECT_EQ(makeStore()->events(), store->events());
}

TEST_F(AIUsageStoreTest, ADamagedFileIsKeptAsideAndTheNextRecordingStartsAfresh) {
    // Damage includes well-formed JSON with the wrong contents: the two entries added here lack a
    // kind or have true where a number belongs, which must not pass as 1.
    auto damaged = test::damagedJsonFiles();
    damaged.push_back({"an event lacking its kind",
                       R"([{"id":"6B29FC40-CA47-1067-B31D-00DD010662DA","date":1.5,)"
                       R"("inputTokens":1,"outputTokens":2,"model":"m","images":0}])"});
    damaged.push_back({"a Boolean for a count",
                       R"([{"id":"6B29FC40-CA47-1067-B31D-00DD010662DA","date":1.5,"kind":"k",)"
                       R"("inputTokens":true,"outputTokens":2,"model":"m","images":0}])"});
    for (const auto& file : damaged) {
        SCOPED_TRACE(file.name);
        test::writeFile(usageFile(), file.bytes);
        // Removes what the previous round set aside, so that the single file counted below is this
        // round's.
        for (const auto& aside : keptAside()) fs::remove(aside);
        auto store = makeStore();
        EXPECT_TRUE(store->events().empty());
        // Loading alone must leave the damaged bytes in place; they are set aside only when a
        // recording is about to write the file.
        EXPECT_EQ(test::readFile(usageFile()), file.bytes);
        store->record(event(0, "m", 1, 1));
        const auto aside = keptAside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(test::readFile(aside.front()), file.bytes);
        EXPECT_EQ(Json::parse(test::readFile(usageFile())).size(), 1u);
    }
}

TEST_F(AIUsageStoreTest, EventsWithoutAFixedCostLoadAndAreEstimated) {
    test::writeFile(
        usageFile(),
        R"([{"id":"6b29fc40-ca47-1067-b31d-00dd010662da","date":1.5,"kind":"image",)"
        R"("inputTokens":1000,"outputTokens":2000,"model":"gemini-3-pro-image-preview",)"
        R"("images":1}])");
    // The event has no costOverride, and its date of 1.5 lies after the start of 0 used below, so
    // it counts at the estimated price for its tokens and one image.
    auto store = makeStore();
    ASSERT_EQ(store->events().size(), 1u);
    EXPECT_NEAR(store->cost(0).cost, 0.15125, 1e-12);
}

TEST_F(AIUsageStoreTest, AFailedWriteKeepsTheEventsForTheNextSave) {
    auto store = makeStore();
    // Comes after the store is made, so that the store starts from a missing file and only its
    // saves meet the directory.
    fs::create_directory(usageFile());  // nothing can be written in its place
    {
        // Limited to the two failing saves, each of which must log one line; the later recording
        // falls outside the count.
        test::LogCapture log;
        store->record(event(0, "m", 1, 1));
        store->record(event(0, "m", 1, 1));
        EXPECT_EQ(log.lines().size(), 2u);
    }
    EXPECT_EQ(store->events().size(), 2u);
    fs::remove(usageFile());
    store->record(event(0, "m", 1, 1));
    // The two events kept in memory plus the new one: a save writes the whole history, so a later
    // one makes up for those that failed.
    EXPECT_EQ(Json::parse(test::readFile(usageFile())).size(), 3u);
}

}  // namespace
}  // namespace qm
