/*
 * Checks the wording of the status page apart from its widgets: the six fact rows, the audio
 * health figures, the stream lines and the build stamp. The first three are built from plain
 * values handed in by the test, with the current time among them for streams, so each result can
 * be compared exactly. The build stamp reads a real file's modification time, for which a
 * temporary folder is used.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>

#include "ui/main/BuildStamp.h"
#include "ui/main/StatusPageText.h"

namespace qm {
namespace {

using ExtensionKind = SystemExtensionManager::Status::Kind;

// Rows are checked by position, so their order is part of what is fixed here. Default facts give
// the idle texts, with the NDI runtime taken as present.
TEST(StatusPageText, SixRowsFromTheModelsFacts) {
    StatusFacts facts;
    facts.extensionStatus = {ExtensionKind::failed, "Module not found"};
    auto rows = statusRows(facts);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (StatusRow{false, "Virtual camera", "Failed: Module not found"}));
    EXPECT_EQ(rows[1],
              (StatusRow{false, "Quillmarrow audio devices", "Not installed / update needed"}));
    EXPECT_EQ(rows[2], (StatusRow{false, "NDI output", "Off"}));
    EXPECT_EQ(rows[3], (StatusRow{false, "NDI sources on network", "0"}));
    EXPECT_EQ(rows[4], (StatusRow{false, "Active sources", "0"}));
    EXPECT_EQ(rows[5], (StatusRow{false, "Recording", "Idle"}));

    facts = {{ExtensionKind::activated, ""}, true, true, 2, 7, true, true};
    rows = statusRows(facts);
    EXPECT_EQ(rows[0], (StatusRow{true, "Virtual camera", "Active"}));
    EXPECT_EQ(rows[1],
              (StatusRow{true, "Quillmarrow audio devices", "Mic + Speaker + System installed"}));
    EXPECT_EQ(rows[2], (StatusRow{true, "NDI output", "Sending “Quillmarrow Program”"}));
    EXPECT_EQ(rows[3], (StatusRow{true, "NDI sources on network", "2"}));
    EXPECT_EQ(rows[4], (StatusRow{true, "Active sources", "7"}));
    EXPECT_EQ(rows[5], (StatusRow{true, "Recording", "● Recording"}));

    // The loop capture is still set from the facts above. A recording hides it in the text;
    // without one it shows, and the row stays on.
    facts.isRecording = false;
    EXPECT_EQ(statusRows(facts)[5], (StatusRow{true, "Recording", "Capturing loop…"}));

    // Without the NDI runtime both NDI rows say so.
    facts = {};
    facts.ndiAvailable = false;
    rows = statusRows(facts);
    EXPECT_EQ(rows[2], (StatusRow{false, "NDI output", "NDI runtime not installed"}));
    EXPECT_EQ(rows[3], (StatusRow{false, "NDI sources on network", "NDI runtime not installed"}));
    const std::pair<ExtensionKind, const char*> states[] = {
        {ExtensionKind::unknown, "Not installed"},
        {ExtensionKind::activating, "Activating…"},
        {ExtensionKind::needsUserApproval, "Awaiting approval"}};
    // The facts still lack the NDI runtime, which has no bearing on the first row. None of these
    // states turns that row on.
    for (const auto& [kind, text] : states) {
        facts.extensionStatus = {kind, ""};
        EXPECT_EQ(statusRows(facts)[0], (StatusRow{false, "Virtual camera", text}));
    }
}

// The numbers after the names are buffer milliseconds, underruns, drift trims and drops. Underruns
// are shown even at 0, while trims and drops are left out at 0. A single underrun is enough for
// the warning; trims alone are not.
TEST(StatusPageText, AudioHealthFigures) {
    struct Case {
        AudioChannelHealth health;
        const char* figures;
        bool warning;
    };
    const Case cases[] = {
        {{"mic", "Mic", 42, 0, 3, 0}, "42 ms buffer · 0 underruns · 3 drift trims", false},
        {{"mic", "Mic", 21, 0, 0, 0}, "21 ms buffer · 0 underruns", false},
        {{"mic", "Mic", 85, 1, 0, 0}, "85 ms buffer · 1 underruns", true},
        {{"mic", "Mic", 10, 2, 1, 4}, "10 ms buffer · 2 underruns · 1 drift trims · 4 drops", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.figures);
        const auto line = audioHealthLine(c.health);
        EXPECT_EQ(line.figures, QString::fromUtf8(c.figures));
        EXPECT_EQ(line.warning, c.warning);
    }
}

TEST(StatusPageText, StreamLines) {
    // Taken once and passed to each call, so the elapsed time does not depend on how long the test
    // runs.
    const auto now = std::chrono::system_clock::now();
    StreamDestination main;
    main.platform = StreamPlatform::youtube;
    StreamDestination vertical = main;
    vertical.canvas = StreamCanvas::vertical;
    struct Case {
        const char* label;
        // Refers to `main` or `vertical` above, which outlive the table.
        const StreamDestination& destination;
        StreamState state;
        std::optional<StreamHealth> health;
        StreamDotColor dot;
        const char* canvas;
        const char* text;
        StreamLineColor color;
    };
    // Figures replace the elapsed time while live: 6000 reads as 6.0 Mbps, and drops turn the text
    // orange but leave the dot red. Without figures, 75 × 60 + 3 = 4503 s reads 75:03, as minutes
    // do not roll over into hours. The connecting case is given figures too, and they must not
    // show.
    const Case cases[] = {
        {"idle", main, StreamState::idle(), std::nullopt, StreamDotColor::idle, "16:9", "YouTube",
         StreamLineColor::secondary},
        {"live with figures", vertical, StreamState::live(now), StreamHealth{6000, 30, 0},
         StreamDotColor::red, "9:16", "6.0 Mbps · 30 fps", StreamLineColor::secondary},
        {"live dropping", main, StreamState::live(now), StreamHealth{6000, 30, 2},
         StreamDotColor::red, "16:9", "6.0 Mbps · 30 fps · 2 dropped", StreamLineColor::orange},
        {"live without figures", main, StreamState::live(now - std::chrono::seconds(75 * 60 + 3)),
         std::nullopt, StreamDotColor::red, "16:9", "LIVE · 75:03", StreamLineColor::secondary},
        {"error", main, StreamState::error("Connection lost — retrying failed"), std::nullopt,
         StreamDotColor::orange, "16:9", "Connection lost — retrying failed", StreamLineColor::red},
        {"connecting", main, StreamState::connecting(), StreamHealth{1, 1, 1},
         StreamDotColor::yellow, "16:9", "Connecting…", StreamLineColor::secondary},
        {"reconnecting", main, StreamState::reconnecting(2), std::nullopt, StreamDotColor::orange,
         "16:9", "Reconnecting… (try 2)", StreamLineColor::secondary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto line = streamStatusLine(c.destination, c.state, c.health, now);
        EXPECT_EQ(line.dot, c.dot);
        EXPECT_EQ(line.canvasLabel, c.canvas);
        EXPECT_EQ(line.text, QString::fromUtf8(c.text));
        EXPECT_EQ(line.color, c.color);
    }
}

TEST(BuildStamp, ModificationTimeOfTheFileOrUnknown) {
    QTemporaryDir dir;
    const QString path = dir.filePath("quillmarrow");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QDateTime when(QDate(2026, 3, 14), QTime(15, 9, 26), Qt::LocalTime);
    // setFileTime() works on an open file, so close() comes after it. The time is local, as the
    // stamp is, and the 26 seconds are dropped: 15:09:26 gives 15:09.
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(buildStamp(path), "2026-03-14 15:09");
    EXPECT_EQ(buildStamp(dir.filePath("missing")), "unknown");
    EXPECT_EQ(buildStamp(QString()), "unknown");
}

}  // namespace
}  // namespace qm
