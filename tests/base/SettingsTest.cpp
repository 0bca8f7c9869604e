/*
 * Checks that Settings keeps typed values in a JSON file, and that DiagnosticLog stamps its lines
 * and limits its size. Values are set on one Settings object and read back through another on the
 * same path, so the comparison covers the file and not just memory. Getters return an optional
 * that is empty for a missing key or a value of the wrong type. Given a main queue and clock,
 * Settings can hold back file writes, and sync or destruction brings the file up to date. Damaged
 * files are moved aside at the first write, not on opening.
 */
#include <gtest/gtest.h>

#include "DamagedJson.h"
#include "TempDir.h"
#include "base/DiagnosticLog.h"
#include "base/MainQueue.h"
#include "base/Settings.h"

namespace qm {
namespace {

TEST(Settings, ValuesKeepTheirTypesAcrossReload) {
    test::TempDir dir;
    const auto file = dir / "preferences.json";
    {
        // The inner scope matters: the object is destroyed before the file is opened again, so
        // changes still held in memory have been written.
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
    // The integer 4 may be read as a double, but the reverse does not hold: 30.5 gives no integer
    // below.
    EXPECT_EQ(settings.doubleValue("Quillmarrow.count"), 4.0);
    EXPECT_EQ(settings.stringValue("Quillmarrow.recordingsFolder"), "/tmp/rec");

    // A value is used only when it has the asked type.
    EXPECT_FALSE(settings.boolValue("Quillmarrow.flagAsText"));
    // These expectations test for an empty optional. A stored false would pass as a present value,
    // so this shows that the key was rejected, not read as false.
    EXPECT_FALSE(settings.boolValue("Quillmarrow.replayDuration"));
    EXPECT_FALSE(settings.intValue("Quillmarrow.replayDuration"));
    EXPECT_FALSE(settings.stringValue("Quillmarrow.count"));
    EXPECT_FALSE(settings.boolValue("Quillmarrow.missing"));

    settings.remove("Quillmarrow.count");
    EXPECT_FALSE(settings.contains("Quillmarrow.count"));
}

TEST(Settings, UnreadableFileIsKeptAsideBeforeTheFirstWrite) {
    auto cases = test::damagedJsonFiles();
    // Valid JSON, but the top level is an array where Settings needs an object of keys.
    cases.push_back({"wrong type", R"(["Quillmarrow.count", 4])"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto file = dir / "preferences.json";
        test::writeFile(file, c.bytes);
        Settings settings(file);
        EXPECT_FALSE(settings.contains("Quillmarrow.count"));
        // Opening leaves the damaged bytes in place, so a session that changes nothing does not
        // alter the file.
        EXPECT_EQ(test::readFile(file), c.bytes);

        settings.setInt("Quillmarrow.count", 4);
        // Confirms the write before the folder is examined; the move aside has to have happened by
        // then.
        EXPECT_TRUE(settings.sync());
        std::vector<std::string> aside;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const auto name = entry.path().filename().string();
            if (name.starts_with("preferences.json.unreadable-")) aside.push_back(name);
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(test::readFile(dir / aside[0]), c.bytes);

        // The rewritten file holds what was set since, and only the first write moves aside.
        settings.setBool("Quillmarrow.remoteEnabled", true);
        EXPECT_TRUE(settings.sync());
        Settings reread(file);
        EXPECT_EQ(reread.intValue("Quillmarrow.count"), 4);
        EXPECT_EQ(reread.boolValue("Quillmarrow.remoteEnabled"), true);
        // Two entries in total: the rewritten file and the single copy set aside. This would also
        // catch a temporary left behind by a save.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  2);
    }
}

// Lists the copies of a refused preferences file, leaving out the live file itself.
std::vector<std::string> keptAside(const test::TempDir& dir) {
    std::vector<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const auto name = entry.path().filename().string();
        if (name.starts_with("preferences.json.unreadable-")) aside.push_back(name);
    }
    return aside;
}

TEST(Settings, AFileTooDeepForTheStoreIsKeptAsideOnceAndNothingOfItIsWrittenBack) {
    // Depths that only the bounded reader refuses; other JSON parsers accept them.
    for (const int depth : {65, 1000}) {
        SCOPED_TRACE(depth);
        test::TempDir dir;
        const auto file = dir / "preferences.json";
        test::writeFile(file, R"({"Quillmarrow.count": 3, "Quillmarrow.deep": )" +
                                  test::nestedArrays(depth) + "}");
        {
            Settings settings(file);
            // The count is shallow and well formed, yet it is refused with the rest: one value
            // that is too deep rejects the whole document.
            EXPECT_FALSE(settings.contains("Quillmarrow.count"));
            settings.setBool("Quillmarrow.remoteEnabled", true);
        }
        // Each pass reopens the file and writes to it again. If the deep value had been carried
        // into the rewritten file, a later start would refuse it and set a second copy aside.
        for (int start = 0; start < 2; ++start) {
            Settings settings(file);
            EXPECT_EQ(settings.boolValue("Quillmarrow.remoteEnabled"), true);
            EXPECT_FALSE(settings.contains("Quillmarrow.deep"));
            EXPECT_FALSE(settings.contains("Quillmarrow.count"));
            settings.setInt("Quillmarrow.starts", start);
        }
        EXPECT_EQ(keptAside(dir).size(), 1u);
    }
}

TEST(Settings, CoalescedChangesReadBackAtOnceAndReachTheFileOnSyncOrDestruction) {
    test::TempDir dir;
    const auto file = dir / "preferences.json";
    ManualHostClock clock(0);
    ManualMainQueue queue(clock);
    {
        // With a queue and clock, changes may wait in memory for a later write, so the getters
        // have to answer from memory.
        Settings settings(file, queue, clock);
        settings.setDouble("Quillmarrow.volume", 0.1);
        // Imitates a slider being dragged: 30 changes spread over 0.3 seconds of manual time, the
        // last being 30 / 30.0 = 1.0.
        for (int step = 1; step <= 30; ++step) {
            settings.setDouble("Quillmarrow.volume", step / 30.0);
            EXPECT_EQ(settings.doubleValue("Quillmarrow.volume"), step / 30.0);
            queue.advance(0.01);
        }
        EXPECT_TRUE(settings.sync());
        // A separate object reads the path itself, so this shows that sync reached the file.
        EXPECT_EQ(Settings(file).doubleValue("Quillmarrow.volume"), 1.0);
        // Neither this removal nor the string below is followed by sync or by an advance of the
        // queue, so the destructor has to write them.
        settings.remove("Quillmarrow.volume");
        settings.setString("Quillmarrow.recordingsFolder", "/tmp/rec");
    }
    // A delayed write left in the queue could run after its Settings object is gone, so
    // destruction must withdraw it.
    EXPECT_EQ(queue.pendingCount(), 0u);
    Settings reread(file);
    EXPECT_FALSE(reread.contains("Quillmarrow.volume"));
    EXPECT_EQ(reread.stringValue("Quillmarrow.recordingsFolder"), "/tmp/rec");
}

TEST(Settings, StringArraysAndJsonValuesSurviveReload) {
    test::TempDir dir;
    const auto file = dir / "preferences.json";
    {
        Settings settings(file);
        settings.setStringArray("Quillmarrow.audioInputIDs", {"mic-1", "mic 2"});
        settings.setJson("Quillmarrow.captureQualities", Json{{"camera:a", "hd720"}});
        settings.setJson("Quillmarrow.mixed", Json::array({"a", 3}));
    }
    Settings settings(file);
    EXPECT_EQ(settings.stringArrayValue("Quillmarrow.audioInputIDs"),
              (std::vector<std::string>{"mic-1", "mic 2"}));
    EXPECT_EQ(settings.jsonValue("Quillmarrow.captureQualities"), (Json{{"camera:a", "hd720"}}));
    // An array holding a number is not a string array; a missing key is no value at all.
    EXPECT_FALSE(settings.stringArrayValue("Quillmarrow.mixed"));
    EXPECT_EQ(settings.jsonValue("Quillmarrow.mixed"), Json::array({"a", 3}));
    EXPECT_FALSE(settings.jsonValue("Quillmarrow.missing"));
    EXPECT_FALSE(settings.stringArrayValue("Quillmarrow.captureQualities"));
    settings.setStringArray("Quillmarrow.empty", {});
    // An empty list is still a value: the result holds an empty vector, unlike the empty optional
    // of a missing key.
    EXPECT_EQ(settings.stringArrayValue("Quillmarrow.empty"), std::vector<std::string>{});
}

TEST(DiagnosticLog, AppendsStampedLinesAndRollsOverAtItsCap) {
    test::TempDir dir;
    DiagnosticLog log(dir / "audio.log", 200);
    log.append("first");
    const auto text = test::readFile(dir / "audio.log");
    EXPECT_NE(text.find(" first\n"), std::string::npos);
    // The date and time take 10 + 1 + 8 = 19 characters, so the zone offset begins at index 19.
    EXPECT_EQ(text.find(" +0000 first\n"), 19u) << text;  // 2026-12-18 19:03:09 +0000 first
    // Each line is 26 characters of stamp and spacing, 30 of text and a newline, 57 bytes. Ten of
    // them come to 570, well past the cap of 200, so the log has to roll over.
    for (int i = 0; i < 10; ++i) log.append(std::string(30, 'a' + i));
    // The cap applies to the current file; earlier lines move to audio.log.1.
    EXPECT_LE(std::filesystem::file_size(dir / "audio.log"), 200u);
    EXPECT_TRUE(std::filesystem::exists(dir / "audio.log.1"));
}

}  // namespace
}  // namespace qm
