/*
 * Checks that the name filter for the bare "audio" kind lists the common audio patterns and leaves
 * out image and JSON ones.
 */
#include <gtest/gtest.h>

#include "shell/FileOpenPanel.h"

namespace qm {
namespace {

TEST(FileOpenPanel, TheAudioFilterOffersEveryAudioTypeAndNothingElse) {
    const QString filter = openPanelNameFilter("audio");
    EXPECT_TRUE(filter.startsWith("Audio files ("));
    for (const char* pattern : {"*.wav", "*.mp3", "*.aiff", "*.flac", "*.ogg"})
        EXPECT_TRUE(filter.contains(QString::fromUtf8(pattern))) << pattern;
    EXPECT_FALSE(filter.contains("*.png"));
    EXPECT_FALSE(filter.contains("*.json"));
}

}  // namespace
}  // namespace qm
