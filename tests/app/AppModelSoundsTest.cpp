/*
 * Imports sound files through a scripted open panel that records each request and returns the
 * paths a test has chosen. Accepted files land in the sound store and its folder, while a failed
 * one leaves a line in the message log.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "AppModelFixture.h"
#include "media/SFXStore.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Built-in sounds are skipped so that the expected lists hold just what a test imported.
std::vector<std::string> importedNames(const SFXStore& store) {
    std::vector<std::string> names;
    for (const auto& sound : store.sounds())
        if (!sound.builtin) names.push_back(sound.name);
    return names;
}

class SoundImport : public ::testing::Test {
  protected:
    void SetUp() override {
        test::ensureGuiApplication();
        f.ports.openPanel = [this](const OpenPanelRequest& request) {
            requests.push_back(request);
            return chosen;
        };
        f.build();
    }
    AppModel& model() { return *f.model; }
    fs::path writeFile(const std::string& name) {
        const fs::path path = f.data.path() / name;
        // Four bytes are enough, as the import takes the file without needing playable audio.
        std::ofstream(path) << "RIFF";
        return path;
    }

    test::AppModelFixture f;
    std::vector<fs::path> chosen;
    std::vector<OpenPanelRequest> requests;
};

TEST_F(SoundImport, OneBadFileIsLoggedAndTheOthersAreImported) {
    // The middle path is not written to disk, so its import fails; Applause after it shows that
    // the import goes on.
    chosen = {writeFile("Zap.wav"), f.data.path() / "bad.wav", writeFile("Applause.mp3")};
    const auto lines = model().messageLog().lines().size();
    model().sounds().importSounds();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].contentKind, "audio");
    EXPECT_TRUE(requests[0].multipleSelection);
    // Zap was chosen first, so this order is the store's and not the panel's.
    EXPECT_EQ(importedNames(model().sfxStore()), (std::vector<std::string>{"Applause", "Zap"}));
    ASSERT_EQ(model().messageLog().lines().size(), lines + 1);
    EXPECT_EQ(model().messageLog().lines().back(), "Couldn't import sound “bad.wav”.");
    for (const auto& sound : model().sfxStore().sounds()) {
        if (!sound.builtin) {
            EXPECT_TRUE(fs::exists(model().sfxStore().dir() / sound.fileName));
        }
    }
}

TEST_F(SoundImport, ACancelledPanelImportsAndLogsNothing) {
    const auto lines = model().messageLog().lines().size();
    // An empty choice stands for a cancelled panel.
    model().sounds().importSounds();
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_TRUE(importedNames(model().sfxStore()).empty());
    EXPECT_EQ(model().messageLog().lines().size(), lines);
}

}  // namespace
}  // namespace qm
