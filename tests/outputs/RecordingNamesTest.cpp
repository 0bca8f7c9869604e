/*
 * Checks how names for recordings are made and kept apart: cleaning of display names, date-based
 * stems, numbered folders and files, and hidden partial files that get their final name when
 * complete. The tests fill a temporary folder with earlier files first, then look at which name is
 * chosen and whether the old contents survive. Numbering depends on what is on disk, and for track
 * files also on the names already handed out.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "outputs/RecordingNames.h"
#include "outputs/TrackFileNames.h"
#include "outputs/UniquePath.h"

namespace qm {
namespace {

// Unsuitable characters become one dash each, and blanks are cut at both ends but kept inside. The
// fallback is used when nothing is left, so "/" gives "-" and not "source". In the last case the
// "?" and the backslash side by side give "--", and the percent sign is replaced too.
TEST(RecordingNamesTest, CleansDisplayNamesForFiles) {
    struct Case {
        std::string name;
        std::string fallback;
        std::string expected;
    };
    const Case cases[] = {
        {"Cam: 1/2", "source", "Cam- 1-2"},
        {"/", "source", "-"},
        {"   ", "source", "source"},
        {" \t ", "track", "track"},
        {"", "track", "track"},
        {"  Mic \"Rode\" <USB> | 50% * ?\\ ", "track", "Mic -Rode- -USB- - 50- - --"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cleanedTrackName(c.name, c.fallback), c.expected);
    }
}

TEST(RecordingNamesTest, NamesFoldersAndReplaysFromTheLocalTime) {
    const QDateTime time(QDate(2026, 3, 7), QTime(21, 5, 9));
    EXPECT_EQ(recordingFolderName(time), "Quillmarrow-2026-03-07-210509");
    const std::string replay = replayFileStem(time);
    EXPECT_EQ(replay.rfind("Replay ", 0), 0u);
    EXPECT_EQ(replay.find(':'), std::string::npos);
    // Minutes and seconds are joined by a dot in place of the colon. The hour is left unchecked
    // here.
    EXPECT_NE(replay.find("05.09"), std::string::npos) << replay;
}

TEST(UniquePathTest, TwoRecordingsInOneSecondGetTheirOwnFolders) {
    test::TempDir dir;
    const auto parent = dir / "Recordings";
    // The parent does not exist yet, so the first call has to create it as well. Later calls find
    // the plain name taken and count up from -2.
    auto first = createUniqueDirectory(parent, "Quillmarrow-2026-03-07-210509");
    auto second = createUniqueDirectory(parent, "Quillmarrow-2026-03-07-210509");
    auto third = createUniqueDirectory(parent, "Quillmarrow-2026-03-07-210509");
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->filename(), "Quillmarrow-2026-03-07-210509");
    EXPECT_EQ(second->filename(), "Quillmarrow-2026-03-07-210509-2");
    EXPECT_EQ(third->filename(), "Quillmarrow-2026-03-07-210509-3");
}

TEST(UniquePathTest, ReservedFilesNeverReplaceEarlierOnes) {
    test::TempDir dir;
    test::writeFile(dir / "Replay 9.05.09 PM.mov", "earlier replay");
    auto reserved = reserveUniqueFile(dir.path(), "Replay 9.05.09 PM", ".mov");
    ASSERT_TRUE(reserved);
    EXPECT_EQ(reserved->filename(), "Replay 9.05.09 PM-2.mov");
    EXPECT_EQ(test::readFile(dir / "Replay 9.05.09 PM.mov"), "earlier replay");
    // True for a name just reserved and for a path with nothing there; false for a file with data
    // and for a folder.
    EXPECT_TRUE(isFreeOrReservedFile(*reserved));
    EXPECT_FALSE(isFreeOrReservedFile(dir / "Replay 9.05.09 PM.mov"));
    EXPECT_TRUE(isFreeOrReservedFile(dir / "nothing.mov"));
    EXPECT_FALSE(isFreeOrReservedFile(dir.path()));
}

TEST(UniquePathTest, APartialFileIsHiddenUntilItIsPublishedAndNeverReplacesAFile) {
    test::TempDir dir;
    test::writeFile(dir / "Replay 9.05.09 PM.mov", "earlier replay");
    test::writeFile(dir / ".Replay 9.05.09 PM-2.mov.partial", "a save running now");
    auto first = reservePartialFile(dir.path(), "Replay 9.05.09 PM", ".mov");
    auto second = reservePartialFile(dir.path(), "Replay 9.05.09 PM", ".mov");
    ASSERT_TRUE(first && second);
    // The plain name is taken by a movie and -2 by another save's partial, so the first
    // reservation gets -3. Its partial then blocks -3 for the second one, although no movie of
    // that name exists yet.
    EXPECT_EQ(first->partial, dir / ".Replay 9.05.09 PM-3.mov.partial");
    EXPECT_EQ(first->destination, dir / "Replay 9.05.09 PM-3.mov");
    EXPECT_EQ(second->destination, dir / "Replay 9.05.09 PM-4.mov");
    EXPECT_TRUE(std::filesystem::exists(first->partial));
    EXPECT_FALSE(std::filesystem::exists(first->destination));

    // Another file took the first name while the partial was written.
    test::writeFile(first->partial, "replay");
    test::writeFile(first->destination, "taken meanwhile");
    // Publishing looks for a name again when the intended one is taken. The plain name and -3 are
    // movies by now, but -2 has just a partial, which does not count here, so the replay goes
    // there.
    const auto published = publishPartialFile(*first);
    ASSERT_TRUE(published) << published.error();
    EXPECT_EQ(*published, dir / "Replay 9.05.09 PM-2.mov");  // only a partial held it
    EXPECT_EQ(test::readFile(*published), "replay");
    EXPECT_EQ(test::readFile(first->destination), "taken meanwhile");
    EXPECT_FALSE(std::filesystem::exists(first->partial));
    EXPECT_EQ(test::readFile(dir / "Replay 9.05.09 PM.mov"), "earlier replay");
}

TEST(UniquePathTest, LeftoverPartialFilesAreRemovedAndNothingElse) {
    test::TempDir dir;
    const std::vector<std::string> leftovers = {".Replay 9.05.09 PM.mov.partial",
                                                ".Talk trim 10.00.00.mov.partial"};
    // Each of these misses one part of the pattern: no leading dot and no ending, no leading dot,
    // no ".partial" ending, and nothing between the dot and the ending.
    const std::vector<std::string> kept = {"Replay 9.05.09 PM.mov", "notes.partial", ".hidden.mov",
                                           ".partial"};
    for (const auto& name : leftovers) test::writeFile(dir / name, "torn");
    for (const auto& name : kept) test::writeFile(dir / name, "kept");
    // Its name fits the pattern, but folders are left alone.
    std::filesystem::create_directory(dir / ".folder.partial");
    removeLeftoverPartialFiles(dir.path());
    for (const auto& name : leftovers) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    for (const auto& name : kept) EXPECT_EQ(test::readFile(dir / name), "kept") << name;
    EXPECT_TRUE(std::filesystem::is_directory(dir / ".folder.partial"));
    removeLeftoverPartialFiles(dir / "missing");  // a folder not made yet is no error
}

TEST(UniquePathTest, ReportsAFolderThatCannotBeCreated) {
    test::TempDir dir;
    test::writeFile(dir / "file", "x");
    // The parent is a regular file, so no folder can be made below it. The error must carry a
    // text.
    auto created = createUniqueDirectory(dir / "file", "Quillmarrow-1");
    ASSERT_FALSE(created);
    EXPECT_FALSE(created.error().empty());
}

TEST(TrackFileNamesTest, SourcesWithTheSameCleanedNameGetTheirOwnFiles) {
    test::TempDir dir;
    test::writeFile(dir / "audio-Desk.wav", "left from before");
    // No file is written between the calls, so the object itself has to remember the names it gave
    // out: three sources clean to "Mic- A" and get numbers. "Desk" collides with the file on disk
    // instead, and the blank name takes the fallback "track".
    TrackFileNames names(dir.path(), "audio-", ".wav", "track");
    EXPECT_EQ(names.next("Mic: A").filename(), "audio-Mic- A.wav");
    EXPECT_EQ(names.next("Mic/ A").filename(), "audio-Mic- A (2).wav");
    EXPECT_EQ(names.next("Mic? A").filename(), "audio-Mic- A (3).wav");
    EXPECT_EQ(names.next("Desk").filename(), "audio-Desk (2).wav");
    EXPECT_EQ(names.next(" ").filename(), "audio-track.wav");
}

}  // namespace
}  // namespace qm
