/*
 * Checks the file dialog and the alert box as they are configured, without waiting for a user's
 * answer. The dialog tests cover the name filter made from a content kind, the folder the dialog
 * starts in and whether it takes one file or several. The alert test looks at the labels inside
 * the box to make sure that markup in a message is not interpreted.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>

#include "KitApplication.h"
#include "TempDir.h"
#include "shell/AlertBox.h"
#include "shell/FileOpenPanel.h"

namespace qm {
namespace {

// A kind with "/" is that one type; a bare kind takes every type under it.
TEST(FileOpenPanel, TheFilterOffersThePatternsOfTheKind) {
    EXPECT_EQ(openPanelNameFilter("application/json"), "JSON files (*.json)");
    struct Case {
        const char* kind;
        const char* label;
        QStringList present;
        QStringList absent;
    };
    const Case cases[] = {
        {"audio", "Audio files (", {"*.mp3", "*.wav", "*.flac"}, {"*.json", "*.html"}},
        {"text/html", "HTML files (", {"*.html", "*.htm"}, {"*.json", "*.mp3", "*.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString filter = openPanelNameFilter(c.kind);
        EXPECT_TRUE(filter.startsWith(c.label)) << filter.toStdString();
        // Cuts the patterns out of the brackets: "JSON files (*.json)" becomes "*.json)", then
        // "*.json", then a list of one. Comparing whole entries matters, since a substring search
        // for "*.htm" would also be satisfied by "*.html".
        const QStringList patterns =
            filter.mid(filter.indexOf('(') + 1).chopped(1).split(' ', Qt::SkipEmptyParts);
        for (const QString& pattern : c.present)
            EXPECT_TRUE(patterns.contains(pattern)) << pattern.toStdString();
        for (const QString& pattern : c.absent)
            EXPECT_FALSE(patterns.contains(pattern)) << pattern.toStdString();
    }
}

TEST(FileOpenPanel, OpensInTheStartFolderWhenItIsAFolder) {
    test::kitApplication();
    test::TempDir dir;
    test::writeFile(dir / "file.json", "{}");
    // The dialog's own default: the folder it remembers from the last one.
    const auto defaultFolder =
        makeOpenPanel({"application/json", false, std::nullopt}, nullptr)->directory();
    struct Case {
        std::filesystem::path start;
        QString directory;
    };
    // A path that does not exist and a path to a file both fall back to the default folder; just
    // the real folder is used.
    const Case cases[] = {
        {dir / "missing", defaultFolder.absolutePath()},
        {dir / "file.json", defaultFolder.absolutePath()},
        {dir.path(), QString::fromStdString(dir.path().string())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.string());
        const auto panel = makeOpenPanel({"application/json", false, c.start}, nullptr);
        EXPECT_EQ(panel->directory().absolutePath(), c.directory);
        EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(panel->nameFilters(), QStringList{"JSON files (*.json)"});
    }
    // The second field of the request allows several files, which changes the file mode.
    EXPECT_EQ(makeOpenPanel({"audio", true, std::nullopt}, nullptr)->fileMode(),
              QFileDialog::ExistingFiles);
}

// Names read from a collection are shown as they are written, never as markup.
TEST(AlertBox, ShowsBothTextsAsPlainTextWithOneButton) {
    test::kitApplication();
    // The text holds a tag on purpose: a Qt label left to detect the format itself could render it
    // in bold and hide the brackets.
    const std::string text = "Imported 0 scenes\nCouldn't map: <b>x</b> (window capture)";
    const auto box = makeAlertBox("OBS import", text, nullptr);
    box->show();
    EXPECT_EQ(box->text(), "OBS import");
    EXPECT_EQ(box->informativeText(), QString::fromStdString(text));
    EXPECT_EQ(box->buttons().size(), 1);
    int shown = 0;
    for (const QLabel* label : box->findChildren<QLabel*>()) {
        // The box may hold other labels, such as one for an icon, so those with neither text are
        // passed over.
        if (label->text() != QString::fromStdString(text) && label->text() != "OBS import")
            continue;
        ++shown;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    // Without this count the loop would pass even if neither text was found in a label.
    EXPECT_EQ(shown, 2);
    box->hide();
}

}  // namespace
}  // namespace qm
