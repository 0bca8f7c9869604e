/*
 * Checks which overlay URLs the handler turns into files. The test builds a folder with pages,
 * links and a neighbouring folder, then decodes each URL's path and passes it to resolve(). A
 * served file must come back as its canonical path, and a refused one as an empty string.
 */
#include <gtest/gtest.h>

#include <QUrl>
#include <filesystem>

#include "TempDir.h"
#include "platform/web/host/OverlaySchemeHandler.h"

namespace qm {
namespace {

TEST(OverlaySchemeHandlerTest, ServesOnlyRegularFilesInsideTheFolder) {
    test::TempDir root;
    const auto folder = root / "overlay";
    std::filesystem::create_directories(folder / "img");
    test::writeFile(folder / "page.html", "<p>");
    test::writeFile(folder / "img" / "logo.png", "png");
    test::writeFile(root / "outside.txt", "secret");
    // The link's own path lies inside the folder but its target doesn't, so a check of the name
    // alone would let it through.
    std::filesystem::create_symlink(root / "outside.txt", folder / "link.txt");
    std::filesystem::create_symlink(folder / "page.html", folder / "alias.html");
    // Its path starts with the same characters as the overlay folder's, which would fool a plain
    // prefix comparison that ignores the separator.
    std::filesystem::create_directories(root / "overlay-other");
    test::writeFile(root / "overlay-other" / "x.txt", "neighbour");

    const OverlaySchemeHandler handler(QString::fromStdString(folder.string()));
    // Links in the path to the temporary folder are resolved here too, so that both sides of the
    // comparison are canonical.
    const QString canonicalFolder =
        QString::fromStdString(std::filesystem::canonical(folder).string());
    struct Case {
        const char* url;
        const char* served;  // relative to the folder; null when refused
    };
    const Case cases[] = {
        {"qm-overlay:/page.html", "page.html"},
        {"qm-overlay:/img/logo.png", "img/logo.png"},
        {"qm-overlay:/img/../page.html", "page.html"},
        {"qm-overlay:/alias.html", "page.html"},  // a link that stays inside
        {"qm-overlay:/../outside.txt", nullptr},
        {"qm-overlay:/%2e%2e/outside.txt", nullptr},
        {"qm-overlay:/%2E%2E%2Foutside.txt", nullptr},
        {"qm-overlay:/img/%2e%2e/%2e%2e/outside.txt", nullptr},
        {"qm-overlay:/link.txt", nullptr},
        {"qm-overlay:/etc/hostname", nullptr},
        {"qm-overlay:/img", nullptr},  // a folder
        {"qm-overlay:/", nullptr},
        {"qm-overlay:/missing.html", nullptr},
        {"qm-overlay:/../overlay-other/x.txt", nullptr},
        {"qm-overlay:/page.html%00.png", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Full decoding turns %2e into a dot, %2F into a slash and %00 into a null character, so
        // resolve() meets the real characters and not their escapes.
        const QString path = QUrl(QString::fromLatin1(c.url)).path(QUrl::FullyDecoded);
        const QString resolved = handler.resolve(path);
        if (c.served) {
            EXPECT_EQ(resolved.toStdString(),
                      (canonicalFolder + "/" + QString::fromLatin1(c.served)).toStdString());
        } else {
            EXPECT_TRUE(resolved.isEmpty()) << resolved.toStdString();
        }
    }
}

}  // namespace
}  // namespace qm
