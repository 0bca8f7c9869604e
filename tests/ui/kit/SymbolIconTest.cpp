/*
 * Checks that symbol names lead to icon files that exist and parse, and that icons are drawn in
 * the colour asked for. The fixture's tests read the one shared table, which is also compared with
 * the names gathered from the source tree, while the parser test builds a small table from its own
 * string. Drawing is judged on pixels, with inspect() reducing an image to its most opaque pixel
 * and a verdict on colour. The fallback test catches Qt's messages through a global pointer, which
 * has to be set and put back together with the handler.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "KitApplication.h"
#include "scene/SourceKind.h"
#include "scene/VideoFilterKind.h"
#include "ui/kit/SymbolIcon.h"
#include "ui/kit/SymbolTable.h"

namespace qm {
namespace {

class SymbolIconTest : public testing::Test {
  protected:
    void SetUp() override { test::kitApplication(); }
    const SymbolTable& table = SymbolTable::shared();
};

TEST_F(SymbolIconTest, EveryRowHasItsIconInTheResources) {
    const auto symbols = table.symbols();
    // The lower bound keeps the loop below from passing on an empty or cut-off table.
    EXPECT_GE(symbols.size(), 190u);
    for (const auto& symbol : symbols) {
        SCOPED_TRACE(symbol);
        const QString path = table.iconPath(symbol);
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        EXPECT_TRUE(QSvgRenderer(path).isValid());
    }
}

// Symbol names given to the icon functions as literals anywhere in the program, and the names
// that the records' symbol functions return, must all have a row.
TEST_F(SymbolIconTest, EverySymbolTheProgramNamesHasARow) {
    std::set<std::string> used;
    // The raw string needs the "re" delimiter because the pattern itself contains )" and would end
    // early without it. For symbolIcon("camera", orange) the capture is camera; a name passed in a
    // variable does not match.
    const QRegularExpression literal(
        R"re((?:symbolIcon|symbolPixmap|EmptyStateView)\s*\(\s*"([^"]*)")re");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(QM_SOURCE_DIR)) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        // The whole file is read into one string, so \s* can also match a line break between the
        // bracket and the name.
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        auto matches = literal.globalMatch(QString::fromStdString(text.str()));
        while (matches.hasNext()) used.insert(matches.next().captured(1).toStdString());
    }
    for (auto kind : kAllSourceKinds) used.emplace(symbol(kind));
    for (auto kind : allVideoFilterKinds()) used.emplace(symbol(kind));
    used.emplace(SymbolTable::kFallback);
    for (const auto& name : used)
        EXPECT_TRUE(table.contains(name)) << "no row for \"" << name << '"';
}

// The colour of the most opaque pixel, and whether every visible pixel has the tint's colour.
struct TintCheck {
    QColor strongest;
    bool allTinted = true;
};

TintCheck inspect(const QImage& image, const QColor& tint) {
    TintCheck check;
    int bestAlpha = 0;
    // Format_ARGB32 keeps colour unmultiplied by alpha, so a half-covered edge pixel can be
    // compared with the tint directly.
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < straight.height(); ++y)
        for (int x = 0; x < straight.width(); ++x) {
            const QColor pixel = straight.pixelColor(x, y);
            if (pixel.alpha() > bestAlpha) {
                bestAlpha = pixel.alpha();
                check.strongest = pixel;
            }
            // Faint pixels are left out because 8-bit premultiplied colour is coarse at low alpha:
            // a green of 159 at alpha 3 is stored as 2 and reads back as 170, which is 11 off and
            // beyond the tolerance of 8.
            if (pixel.alpha() > 128 && (std::abs(pixel.red() - tint.red()) > 8 ||
                                        std::abs(pixel.green() - tint.green()) > 8 ||
                                        std::abs(pixel.blue() - tint.blue()) > 8))
                check.allTinted = false;
        }
    return check;
}

TEST_F(SymbolIconTest, IconsAreDrawnInTheRequestedTint) {
    const QColor orange(0xFF, 0x9F, 0x0A);
    for (int size : {16, 32}) {
        for (const char* symbol : {"circle", "pin.fill", "camera"}) {
            SCOPED_TRACE(std::string(symbol) + " at " + std::to_string(size));
            const QImage image = symbolPixmap(symbol, size, orange).toImage();
            ASSERT_EQ(image.size(), QSize(size, size));
            const auto check = inspect(image, orange);
            EXPECT_GT(check.strongest.alpha(), 230);
            EXPECT_TRUE(check.allTinted);
        }
    }
    // The ring of "circle" passes through the middle of the top edge, not the centre.
    const QImage ring = symbolPixmap("circle", 32, orange).toImage();
    EXPECT_GT(ring.pixelColor(16, 4).alpha(), 200);
    EXPECT_EQ(ring.pixelColor(16, 16).alpha(), 0);

    const QColor half(0, 200, 0, 128);
    // The tint's own alpha must be applied exactly once. Ignored, it would give 255 here; applied
    // twice, about 64 (128 * 128 / 255).
    EXPECT_NEAR(inspect(symbolPixmap("pin.fill", 32, half).toImage(), half).strongest.alpha(), 128,
                3);

    const QColor text = QGuiApplication::palette().color(QPalette::WindowText);
    const QImage themed = symbolIcon("camera").pixmap(32).toImage();
    EXPECT_TRUE(inspect(themed, text).allTinted);
    const QImage tinted = symbolIcon("camera", orange).pixmap(32).toImage();
    EXPECT_TRUE(inspect(tinted, orange).allTinted);
}

// A Qt message handler is a plain function with no user data, so the list reaches it through this
// pointer. While it is null, messages are dropped.
QStringList* capturedLog = nullptr;
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (capturedLog) capturedLog->append(message);
}

TEST_F(SymbolIconTest, UnknownNameGivesTheFallbackAndOneLogLine) {
    QStringList log;
    capturedLog = &log;
    const auto previous = qInstallMessageHandler(captureMessage);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(table.iconPath("sparkles.rectangle.stack.nope"),
                  table.iconPath(SymbolTable::kFallback));
        symbolIcon("../../etc/passwd");
    }
    // Both are put back before the checks, since the list dies with this test and later messages
    // must not be written to it.
    qInstallMessageHandler(previous);
    capturedLog = nullptr;
    EXPECT_EQ(log.filter("sparkles.rectangle.stack.nope").size(), 1)
        << log.join('\n').toStdString();
    EXPECT_EQ(log.filter("../../etc/passwd").size(), 1);
    // The total also rules out further messages, such as one about a file that could not be
    // opened.
    EXPECT_EQ(log.size(), 2);
    EXPECT_FALSE(table.contains("../../etc/passwd"));
}

// Columns are split at tabs, so "broken row" has too few and is dropped. The \r of the second line
// must go as well, or the style would no longer name the folder "filled".
TEST(SymbolTableTest, ParsesRowsAndSkipsCommentsAndBrokenLines) {
    const SymbolTable table(
        "# symbol\ticon\tstyle\n"
        "pin.fill\tpin\tfilled\r\n"
        "broken row\n"
        "\n"
        "questionmark.square.dashed\thelp-square\toutline\n");
    EXPECT_EQ(table.symbols(),
              (std::vector<std::string>{"pin.fill", "questionmark.square.dashed"}));
    // The path takes the third column as folder and the second as file name: "filled" and "pin"
    // give filled/pin.svg.
    EXPECT_EQ(table.iconPath("pin.fill"), ":/qm/symbols/icons/filled/pin.svg");
}

}  // namespace
}  // namespace qm
