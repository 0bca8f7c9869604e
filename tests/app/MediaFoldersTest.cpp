/*
 * Covers the path from a media file to what the user sees: importing it into the data folder,
 * listing it, and deriving its display name. The tests use real files, links and folders under a
 * private data folder, and most run a table of inputs against expected results. Where a file can't
 * be copied or a folder can't be made, the functions are expected to return a usable fallback path
 * and not to fail. HOME is process-wide, so it is swapped only within a scope.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "AppModelFixture.h"
#include "app/DisplayNames.h"
#include "app/MediaFolders.h"
#include "base/AppPaths.h"
#include "scene/SourcesStore.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::writeFile;

// HOME pointed at a folder of the test for its lifetime.
class ScopedHome {
  public:
    explicit ScopedHome(const fs::path& home) {
        // Stays empty when HOME was not set, so the destructor can tell "unset" from "set to an
        // empty string".
        if (const char* old = std::getenv("HOME")) previous_ = old;
        ::setenv("HOME", home.c_str(), 1);
    }
    // Runs on an early return from a failed assertion too, so later tests don't inherit the
    // temporary HOME.
    ~ScopedHome() {
        if (previous_)
            ::setenv("HOME", previous_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }

  private:
    std::optional<std::string> previous_;
};

// Sets the time explicitly, because files written one after another may get equal stamps and would
// then have no fixed order.
void setAge(const fs::path& file, int secondsAgo) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

TEST(MediaFolders, AnImportedFileIsNamedWithoutTheCopysPrefix) {
    const std::string uuid = Uuid::generate().toString();
    // The prefix is a UUID and a dash. It is dropped only if something is left: "<uuid>-.png" and
    // "<uuid>.png" keep their whole stem. Only one prefix goes, so a doubled one leaves the second
    // UUID in the name.
    const struct {
        fs::path file;
        std::string name;
    } cases[] = {
        {"/d/Images/" + uuid + "-logo.png", "logo"},
        {"/d/Clips/" + uuid + "-my clip.v2.mp4", "my clip.v2"},
        {"/d/Images/" + uuid + "-.png", uuid + "-"},
        {"/d/Images/" + uuid + ".png", uuid},
        {"/d/Images/not-a-uuid-at-all-but-long-enough-here-logo.png",
         "not-a-uuid-at-all-but-long-enough-here-logo"},
        {"/elsewhere/logo.png", "logo"},
        {"/d/Snapshots/" + uuid + "-" + uuid + "-twice.png", uuid + "-twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        EXPECT_EQ(importedFileDisplayName(c.file), c.name);
    }
}

TEST(MediaFolders, CopyOnImportCopiesOnlyWhatLiesOutsideTheDataFolder) {
    test::ScopedDataDir data;
    const auto base = applicationSupportDirectory();
    const auto images = appSupportSubfolder("Images");
    EXPECT_TRUE(fs::is_directory(images));

    const auto snapshot = appSupportSubfolder("Snapshots") / "snap.png";
    writeFile(snapshot, "png");
    // The file is already in the data folder, though in another subfolder, so its own path comes
    // back and nothing is copied.
    EXPECT_EQ(importMediaFile(snapshot, images), snapshot);
    // The path is returned as it was passed in, with the "." still in it.
    EXPECT_EQ(importMediaFile(base / "Snapshots" / "." / "snap.png", images),
              base / "Snapshots" / "." / "snap.png");

    const auto outside = data.path() / "outside" / "logo.png";
    writeFile(outside, "logo");
    const auto first = importMediaFile(outside, images);
    const auto second = importMediaFile(outside, images);
    // Each import of the same file makes its own copy, so one can't overwrite the other.
    EXPECT_NE(first, second);
    for (const auto& copy : {first, second}) {
        SCOPED_TRACE(copy.string());
        EXPECT_EQ(copy.parent_path(), images);
        const auto name = copy.filename().string();
        // 36 characters of UUID, one dash and the 8 of "logo.png" make 45.
        ASSERT_EQ(name.size(), 36 + 1 + 8u);
        EXPECT_TRUE(Uuid::parse(name.substr(0, 36)));
        EXPECT_EQ(name.substr(36), "-logo.png");
        EXPECT_EQ(test::readFile(copy), "logo");
    }

    // A sibling whose name merely begins like the data folder's is outside it.
    const auto sibling = fs::path(base.string() + "-old") / "x.png";
    writeFile(sibling, "old");
    const auto copied = importMediaFile(sibling, images);
    EXPECT_EQ(copied.parent_path(), images);
    EXPECT_EQ(test::readFile(copied), "old");

    // A link into the data folder from outside is inside; a FIFO is never copied.
    fs::create_symlink(snapshot, data.path() / "link.png");
    EXPECT_EQ(importMediaFile(data.path() / "link.png", images), data.path() / "link.png");
    const auto fifo = data.path() / "pipe.png";
    // Opening a FIFO for reading blocks until a writer appears, so trying to copy one could hang
    // the import.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(importMediaFile(fifo, images), fifo);
    EXPECT_FALSE(isRegularFile(fifo));

    // A failed copy leaves the file where it lies.
    EXPECT_EQ(importMediaFile(outside, data.path() / "no" / "such" / "folder"), outside);
}

TEST(MediaFolders, RecordingsFolderExpandsTheHomeAndFallsBack) {
    test::ScopedDataDir data;
    ScopedHome home(data.path() / "home");
    // The leading ~ is replaced by HOME, and the folder is created by the call, as the next check
    // shows.
    EXPECT_EQ(recordingsFolder("~/rec"), data.path() / "home" / "rec");
    EXPECT_TRUE(fs::is_directory(data.path() / "home" / "rec"));
    // An empty setting means the default folder, which is also created.
    EXPECT_EQ(recordingsFolder(""), defaultMediaDirectory());
    EXPECT_TRUE(fs::is_directory(defaultMediaDirectory()));

    // A folder can't be created below a regular file, so this setting can't be used and the
    // default takes its place.
    writeFile(data.path() / "plain-file", "x");
    EXPECT_EQ(recordingsFolder((data.path() / "plain-file" / "rec").string()),
              defaultMediaDirectory());
}

TEST(MediaFolders, VideoListIsNewestFirstOneSubfolderDeepAndMergedWithSavedClips) {
    test::AppModelFixture f;
    // Set before build() so the model starts with this recordings folder.
    f.settings.setString(settings_key::recordingsFolder, (f.data.path() / "recordings").string());
    auto& model = f.build();
    const auto clips = clipsFolderURL();
    const auto recordings = model.recording().recordingsFolderURL();
    ASSERT_EQ(recordings, f.data.path() / "recordings");

    struct File {
        fs::path path;
        int age;
    };
    // Ages are in seconds. The mixed-case extensions must be accepted, d.avi must be left out, and
    // "deeper/x.mov" lies one level too far down to be listed.
    const std::vector<File> files{
        {clips / "a.MOV", 50},
        {clips / "b.Mp4", 10},
        {clips / "c.mkv", 1},
        {clips / "d.avi", 2},
        {appSupportSubfolder("Replays") / "r.m4v", 30},
        {recordings / "Quillmarrow-1" / "program.mov", 20},
        {recordings / "Quillmarrow-1" / "deeper" / "x.mov", 5},
        {recordings / "top.mp4", 40},
    };
    for (const auto& file : files) {
        writeFile(file.path, "v");
        // Must follow the write, which would otherwise reset the time.
        setAge(file.path, file.age);
    }
    const auto save = [&](const std::string& id, SavedSource::Kind kind, const fs::path& file) {
        SavedSource saved;
        saved.id = id;
        saved.kind = kind;
        saved.filePath = file.string();
        model.sourcesStore().upsert(saved);
    };
    // This clip is also found in the clips folder, and must appear only once in the result.
    save("clip:a", SavedSource::Kind::clip, clips / "a.MOV");
    // Never written to disk, so the list has to leave it out.
    save("clip:gone", SavedSource::Kind::clip, f.data.path() / "gone.mov");
    writeFile(f.data.path() / "else.mov", "v");
    save("clip:else", SavedSource::Kind::clip, f.data.path() / "else.mov");
    save("image:i", SavedSource::Kind::image, f.data.path() / "i.png");

    // Sorted by age: 1, 10, 20, 30, 40, 50. The saved clip else.mov comes last although it was
    // written just now, because saved clips from elsewhere are added after the sorted files.
    EXPECT_EQ(model.library().recordedMediaFiles(),
              (std::vector<fs::path>{
                  clips / "c.mkv", clips / "b.Mp4", recordings / "Quillmarrow-1" / "program.mov",
                  appSupportSubfolder("Replays") / "r.m4v", recordings / "top.mp4", clips / "a.MOV",
                  f.data.path() / "else.mov"}));
    // i.png doesn't exist either, yet it is returned: this call lists what was saved without
    // looking at the disk.
    EXPECT_EQ(model.library().savedMediaURLs(SavedSource::Kind::image),
              std::vector<fs::path>{f.data.path() / "i.png"});
    EXPECT_TRUE(listMediaFiles({}, videoFileExtensions()).empty());
    // A missing folder counts as an empty one and is no error.
    EXPECT_TRUE(listMediaFiles({f.data.path() / "missing"}, videoFileExtensions()).empty());
}

TEST(MediaFolders, GeneratedNamesAreOneLineOfAtMostFortyCharacters) {
    struct Case {
        std::string prompt, name;
    };
    const std::string forty(40, 'a');
    // Forty characters fit as they are, and a 41st is replaced by an ellipsis. Runs of white space
    // become one space. With 39 x and " yz" the cut falls just after the space, which is dropped
    // before the ellipsis. The é row shows that characters are counted and not bytes, as each é
    // takes two in UTF-8.
    const std::vector<Case> cases{
        {forty, forty},
        {forty + "b", forty + "…"},
        {"a sunrise\nover\t the   sea ", "a sunrise over the sea"},
        {std::string(39, 'x') + " yz", std::string(39, 'x') + "…"},
        {std::string(40, ' ') + "\n", ""},
        {"ééééééééééééééééééééééééééééééééééééééééé", "éééééééééééééééééééééééééééééééééééééééé…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prompt);
        EXPECT_EQ(generatedMediaDisplayName(c.prompt), c.name);
    }
}

TEST(MediaFolders, HorizontalSpaceTrimmingKeepsLineBreaksAndTakesEveryUnicodeSpace) {
    struct Case {
        std::string text, trimmed;
    };
    // Line breaks at the ends stay and also shield what lies behind them, a space inside the text
    // is kept, and text made only of spaces becomes empty.
    const std::vector<Case> cases{
        {" \t key \t", "key"},  {"\u00a0key\u2003", "key"}, {"\u00a0\u202f\u3000", ""},
        {"\nkey\n", "\nkey\n"}, {"a\u00a0b", "a\u00a0b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(trimHorizontalSpace(c.text), c.trimmed);
        // The narrower trim keeps the no-break space the wider one takes.
        if (c.text.find("\u00a0") == 0) {
            // Reached by the two rows that start with U+00A0.
            EXPECT_NE(trimSpacesAndTabs(c.text), c.trimmed);
        }
    }
}

}  // namespace
}  // namespace qm
