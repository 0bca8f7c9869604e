#include <gtest/gtest.h>

#include "TempDir.h"
#include "base/DiagnosticLog.h"
#include "base/Settings.h"

namespace qm {
namespace {

TEST(Settings, ValuesKeepTheirTypesAcrossReload) {
    test::TempDir dir;
    const auto file = dir / "preferences.json";
    {
        Settings settings(file);
        settings.setBool("Quillmarrow.remoteEnabled", true);
        settings.setDouble("Quillmarrow.replayDuration", 30.5);
        settings.setInt("Quillmarrow.count", 4);
        settings.setString("Quillmarrow.recordingsFolder", "/tmp/rec");
        settings.setString("Quillmarrow.flagAsText", "true");
    }
    Settings settings(file);
    EXPECT_EQ(settings.boolValue("Quillmarrow.remoteEnabled"), true);
    EXPECT_EQ(settings.doubleValue("Quillmarrow.replayDuration"), 30.5);
    EXPECT_EQ(settings.intValue("Quillmarrow.count"), 4);
    EXPECT_EQ(settings.doubleValue("Quillmarrow.count"), 4.0);
    EXPECT_EQ(settings.stringValue("Quillmarrow.recordingsFolder"), "/tmp/rec");

    // A value is used only when it has the asked type.
    EXPECT_FALSE(settings.boolValue("Quillmarrow.flagAsText"));
    EXPECT_FALSE(settings.boolValue("Quillmarrow.replayDuration"));
    EXPECT_FALSE(settings.intValue("Quillmarrow.replayDuration"));
    EXPECT_FALSE(settings.stringValue("Quillmarrow.count"));
    EXPECT_FALSE(settings.boolValue("Quillmarrow.missing"));

    settings.remove("Quillmarrow.count");
    EXPECT_FALSE(settings.contains("Quillmarrow.count"));
}

TEST(DiagnosticLog, AppendsStampedLinesAndRollsOverAtItsCap) {
    test::TempDir dir;
    DiagnosticLog log(dir / "audio.log", 200);
    log.append("first");
    const auto text = test::readFile(dir / "audio.log");
    EXPECT_NE(text.find(" first\n"), std::string::npos);
    EXPECT_EQ(text.find(" +0000 first\n"), 19u) << text;  // 2026-12-18 19:03:09 +0000 first
    for (int i = 0; i < 10; ++i) log.append(std::string(30, 'a' + i));
    EXPECT_LE(std::filesystem::file_size(dir / "audio.log"), 200u);
    EXPECT_TRUE(std::filesystem::exists(dir / "audio.log.1"));
}

}  // namespace
}  // namespace qm
