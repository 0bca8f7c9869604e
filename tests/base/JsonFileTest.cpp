/*
 * Checks JSON storage on disk against real temporary folders: loading, whole-file replacement,
 * cleanup of leftover temporaries, setting unreadable files aside, the nesting bound and failed
 * writes. A typical test prepares a folder by hand, builds a JsonFile on a path in it, then
 * compares the return values with the names and bytes left behind. Building the object is itself a
 * step under test, since that is when leftovers are removed, and load must come before write for a
 * damaged file to be noticed and kept. The file-size test runs in a child process because the
 * limit applies to a whole process.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DamagedJson.h"
#include "TempDir.h"
#include "base/AppPaths.h"
#include "base/JsonFile.h"
#include "base/ProcessSignals.h"

namespace qm {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Directory iteration has no specified order, so the names are sorted to allow comparison with
// literal lists and access by index.
std::vector<std::string> namesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(JsonFile, MissingFileLoadsNothingAndFirstWriteCreatesTheFolder) {
    TempDir dir;
    JsonFile file(dir / "nested/deeper/items.json");
    EXPECT_FALSE(file.read().has_value());
    // A missing file and a damaged one both load nothing; this flag is what tells them apart.
    EXPECT_FALSE(file.wasUnreadable());
    ASSERT_TRUE(file.write(Json::array({1, 2})));
    EXPECT_EQ(Json::parse(readFile(file.path())), Json::array({1, 2}));
}

TEST(JsonFile, RewritesWholeFileAtomicallyLeavingNoTemporaries) {
    TempDir dir;
    JsonFile file(dir / "items.json");
    // The first document is far longer than the second, so writing over it in place without
    // truncating would leave trailing bytes and the parse below would fail.
    ASSERT_TRUE(file.write(Json{{"a", std::string(10000, 'x')}}));
    ASSERT_TRUE(file.write(Json{{"b", 1}}));
    EXPECT_EQ(Json::parse(readFile(file.path())), (Json{{"b", 1}}));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"items.json"});
}

TEST(JsonFile, BuildingOneRemovesOnlyItsOwnTemporariesLeftByAKilledSave) {
    TempDir dir;
    writeFile(dir / "session.json", R"({"a": 1})");
    writeFile(dir / "session.json.tmp-Ab3xYz", std::string(1 << 20, '{'));
    writeFile(dir / "session.json.tmp-Qq09aZ", "");
    // The suffix "short" has five characters where the two removed names have six, so it does not
    // match the pattern of a save's temporary. "folder" does have six, but that entry is a
    // directory and stays.
    writeFile(dir / "session.json.tmp-short", "not made by a save");
    writeFile(dir / "sources.json.tmp-Ab3xYz", "another store's");
    std::filesystem::create_directory(dir / "session.json.tmp-folder");
    // Construction alone must do the cleanup: the listing is taken before any read or write.
    JsonFile file(dir / "session.json");
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{"session.json", "session.json.tmp-folder",
                                        "session.json.tmp-short", "sources.json.tmp-Ab3xYz"}));
    EXPECT_EQ(file.read(), (Json{{"a", 1}}));
}

TEST(JsonFile, UnreadableFilesAreKeptAsideBeforeTheFirstWrite) {
    auto cases = test::damagedJsonFiles();
    // This one parses as JSON. It fails later, when get<int>() throws on the string "x", so load
    // has to treat a failed conversion like a failed parse.
    cases.push_back({"wrong shape", R"({"id": "x"})"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir / "items.json", c.bytes);
        JsonFile file(dir / "items.json");
        const auto loaded = file.load([](const Json& j) { return j.at("id").get<int>(); });
        EXPECT_FALSE(loaded.has_value());
        EXPECT_TRUE(file.wasUnreadable());

        ASSERT_TRUE(file.write(Json::array()));
        const auto names = namesIn(dir.path());
        ASSERT_EQ(names.size(), 2u);
        // The plain name is a prefix of the name set aside, so it sorts first and index 1 is the
        // kept copy.
        EXPECT_EQ(names[0], "items.json");
        EXPECT_EQ(names[1].rfind("items.json.unreadable-", 0), 0u) << names[1];
        EXPECT_EQ(readFile(dir / names[1]), c.bytes);

        // Only the first write moves a file aside.
        ASSERT_TRUE(file.write(Json::array({1})));
        EXPECT_EQ(namesIn(dir.path()).size(), 2u);
    }
}

TEST(JsonFile, NestingIsBoundedAtSixtyFourLevels) {
    // The bound is inclusive: exactly kMaxStoredJsonDepth levels parse, and one more is refused
    // with an error that mentions "deeper".
    EXPECT_TRUE(parseStoredJson(test::nestedArrays(kMaxStoredJsonDepth, "1")));
    const auto deeper = parseStoredJson(test::nestedArrays(kMaxStoredJsonDepth + 1));
    ASSERT_FALSE(deeper);
    EXPECT_NE(deeper.error().find("deeper"), std::string::npos);
    // Far deeper documents are refused while parsing, before any tree could be built.
    EXPECT_FALSE(parseStoredJson("{\"a\": " + test::nestedArrays(1'000'000) + "}"));
}

TEST(JsonFile, WritesCompactly) {
    TempDir dir;
    JsonFile file(dir / "items.json");
    ASSERT_TRUE(file.write(Json::array({Json{{"a", 1}}, Json{{"b", Json::array({2})}}})));
    EXPECT_EQ(readFile(file.path()), R"([{"a":1},{"b":[2]}])");
}

TEST(JsonFile, FailedWriteIsReportedAndKeepsThePreviousFile) {
    TempDir dir;
    writeFile(dir / "blocker", "a file where a folder should be");
    // The parent of the target is a regular file, so the folder can't be created. The error has to
    // name the path, which the search for "blocker" checks.
    JsonFile blocked(dir / "blocker/items.json");
    const auto result = blocked.write(Json::array());
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find("blocker"), std::string::npos);

    // A target that is a folder cannot be replaced: the write fails and nothing is lost.
    std::filesystem::create_directories(dir / "taken.json/inside");
    JsonFile taken(dir / "taken.json");
    EXPECT_FALSE(taken.write(Json::array()));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.json/inside"));
}

// Under a file-size limit a write past it fails like a full disk instead of ending the process.
TEST(JsonFile, AWritePastTheFileSizeLimitFailsWithoutEndingTheProcess) {
    TempDir dir;
    // The limit set below can't be raised again by an ordinary process, so it is confined to a
    // child and the remaining tests keep their own limits.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The default action of SIGXFSZ ends the process. With the signal ignored, the write
        // returns an error instead, which is what the message check relies on.
        ignoreFileSizeSignal();
        // 1 MiB against a limit of 64 KiB, so the write is certain to cross it.
        const auto written = writeFileAtomically(dir / "big.json", std::string(1 << 20, 'x'));
        // A failed expectation in the child would not reach the parent's test result, so the
        // outcome travels as the exit status. _exit also skips destructors, leaving the child's
        // copy of dir undestroyed while the parent still uses the folder.
        const bool failedAsTooLarge =
            !written && written.error().find("File too large") != std::string::npos;
        ::_exit(failedAsTooLarge ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // If the signal had ended the child, WIFEXITED would be false and WTERMSIG would name the
    // signal.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "big.json"));
}

TEST(AppPaths, SupportFolderFollowsTheOverride) {
    test::ScopedDataDir data;
    EXPECT_EQ(applicationSupportFile("session.json"), data.path() / "support" / "session.json");
    EXPECT_EQ(defaultMediaDirectory(), data.path() / "media");
}

}  // namespace
}  // namespace qm
