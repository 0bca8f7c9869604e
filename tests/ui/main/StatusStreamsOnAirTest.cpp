#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>

#include "KitApplication.h"
#include "QtEvents.h"
#include "RealClockAppModel.h"
#include "RtmpTestServer.h"
#include "SavedStreamDestination.h"
#include "outputs/FfmpegStreamTransport.h"
#include "outputs/StreamingEngine.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/Theme.h"
#include "ui/main/StatusFactsSource.h"
#include "ui/main/StatusRowView.h"
#include "ui/main/StatusTab.h"
#include "ui/main/StreamStatusSection.h"

namespace qm {
namespace {

// The status page's streams row over the model on the real clocks, publishing through FFmpeg to
// a private nginx: the figures come from the engine's own 2-second sampling on the Qt main
// queue, and a lost server turns the row to its retry state.
TEST(StatusStreamsOnAir, ALiveDestinationShowsItsFiguresAndALostServerItsRetry) {
    test::kitApplication();
    test::RtmpTestServer server;
    ASSERT_TRUE(server.start()) << server.log();
    test::RealClockAppModel app;
    app.transports = [] { return std::make_unique<FfmpegStreamTransport>(); };
    AppModel& model = app.build();
    model.audioMixer().rebuildAll();

    const auto saved = test::saveStreamDestination(model, app.keychain, "Studio A",
                                                   server.rtmpURL(), "status-key");
    ASSERT_TRUE(saved);
    const StreamDestination& destination = *saved;

    ModelStatusFacts facts(statusFactsStudio(model));
    StatusTab tab(
        facts,
        {model.audioMixer(), model.streaming(), model.streamStore(), model.wallClock(), app.clock},
        nullptr);
    tab.resize(640, 720);
    tab.show();
    const auto row = [&]() -> StatusRowView* {
        const auto rows = tab.streams()->rows();
        return rows.size() == 1 ? rows[0] : nullptr;
    };
    const auto rowText = [&] { return row() ? row()->value()->text() : QString(); };
    ASSERT_TRUE(test::processEventsUntil([&] { return row() != nullptr; }, 30));
    EXPECT_EQ(rowText(), "Custom RTMP");

    model.streaming().start(destination);
    // Drops are possible on a loaded machine; they add their count to the same figures.
    static const QRegularExpression figures(R"(^\d+\.\d Mbps · \d+ fps( · \d+ dropped)?$)");
    ASSERT_TRUE(test::processEventsUntil([&] { return figures.match(rowText()).hasMatch(); }, 30))
        << rowText().toStdString() << "\n"
        << server.log();
    EXPECT_EQ(row()->dot()->color(), themeColor(ThemeColor::red));
    EXPECT_EQ(row()->findChild<QLabel*>("CanvasLabel")->text(), "16:9");

    server.stop();
    const auto retrying = [&] {
        const auto state = model.streaming().state(destination.id);
        return state.kind == StreamState::Kind::reconnecting ||
               state.kind == StreamState::Kind::error;
    };
    ASSERT_TRUE(test::processEventsUntil(retrying, 30)) << rowText().toStdString();
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return !figures.match(rowText()).hasMatch() && !rowText().startsWith("LIVE"); }, 30));
    EXPECT_EQ(row()->dot()->color(), themeColor(ThemeColor::orange));
    const auto state = model.streaming().state(destination.id);
    if (state.kind == StreamState::Kind::reconnecting)
        EXPECT_TRUE(rowText().startsWith("Reconnecting… (try ")) << rowText().toStdString();
    else
        EXPECT_EQ(rowText(), QString::fromStdString(state.message));
    model.streaming().stop(destination.id);
}

}  // namespace
}  // namespace qm
