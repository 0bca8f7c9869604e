/*
 * Tests the tools/check-layers script from outside, as a child process. Each case writes a small
 * source tree into a temporary folder, runs the script over it and compares the exit status and
 * the printed report. The last test runs the same helper over the real project, so a forbidden
 * include or link there fails the test suite.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "TempDir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// A status of -1 means there was no exit code: the pipe could not be opened or the script did not
// exit normally.
struct Outcome {
    int status = -1;
    std::string output;
};

// Runs tools/check-layers over `root` and gathers what it prints.
Outcome checkLayers(const fs::path& root) {
    // The quotes keep a root with spaces as one argument. popen reads standard output alone, so
    // 2>&1 is needed for reports written to standard error.
    const std::string command =
        std::string(QM_SOURCE_DIR) + "/tools/check-layers '" + root.string() + "' 2>&1";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    char buffer[4096];
    // Reads until fread returns 0. The output is drained before pclose, so the script cannot block
    // on a full pipe while the test waits for it to end.
    while (const std::size_t read = fread(buffer, 1, sizeof buffer, pipe))
        outcome.output.append(buffer, read);
    // pclose returns a wait status, not the exit code, which can be extracted just when the
    // process exited normally.
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

void write(const fs::path& file, const std::string& text) {
    // ofstream does not create folders. The temporary stream below closes at the end of its
    // statement, so the text is on disk before the script starts.
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A small tree of three layers whose targets link as `links` says; `files` are extra sources.
// Its tests/ makes a fake for the tests and a test that links it.
void writeTree(const fs::path& root, const std::string& links,
               const std::vector<std::pair<std::string, std::string>>& files) {
    // Folders on one line share a layer, which is why render may include scene in the first case.
    write(root / "tools/layers",
          "# lowest first\nbase\nscene render\napp\nui/kit\nui/main\ntesting: tests\n");
    // Project type NONE needs no compiler, and INTERFACE targets need no sources. The imported
    // Qt6::Widgets is declared by hand, so Qt need not be found. The extra links come last, when
    // the targets they name exist.
    write(root / "CMakeLists.txt",
          "cmake_minimum_required(VERSION 3.25)\nproject(tree NONE)\n"
          "add_library(Qt6::Widgets INTERFACE IMPORTED)\n"
          "foreach(t qm_base qm_scene qm_render qm_app qm_ui_kit qm_ui_main)\n"
          "  add_library(${t} INTERFACE)\nendforeach()\nadd_subdirectory(tests)\n" +
              links);
    // Part of the passing case too, so a test target linking the fake must be accepted.
    write(root / "tests/CMakeLists.txt",
          "add_library(qm_platform_testing INTERFACE)\n"
          "target_link_libraries(qm_platform_testing INTERFACE qm_base)\n"
          "add_library(model_tests INTERFACE)\n"
          "target_link_libraries(model_tests INTERFACE qm_platform_testing qm_app)\n");
    for (const auto& [path, text] : files) write(root / path, text);
}

TEST(CheckLayers, IncludesAndLinksThatPointUpFail) {
    // All of these links are allowed. A failing case adds one forbidden include or link, so the
    // report can have no other cause.
    const std::string downward =
        "target_link_libraries(qm_app INTERFACE qm_render qm_base)\n"
        "target_link_libraries(qm_ui_main INTERFACE qm_ui_kit qm_app Qt6::Widgets)\n";
    struct Case {
        const char* name;
        std::string links;
        std::vector<std::pair<std::string, std::string>> files;
        int status;
        std::string named;  // what the report names
    };
    // The last two cases add a link to qm_render but expect qm_app in the report: qm_app links
    // qm_render, so the script has to follow links through other targets. In the second case the
    // expected line is 3, as the blank line counts.
    const Case cases[] = {
        {"includes of the own and lower layers pass",
         downward,
         {{"src/app/Model.cpp", "#include \"app/Model.h\"\n#include \"base/Clock.h\"\n"},
          {"src/render/Draw.cpp", "#include \"scene/Layer.h\"\n"},
          {"src/ui/main/Window.cpp", "#include \"ui/kit/Theme.h\"\n#include <QWidget>\n"}},
         0,
         ""},
        {"an include of a higher layer fails",
         downward,
         {{"src/scene/Layer.cpp", "#include <vector>\n\n#include \"app/Model.h\"\n"}},
         1,
         "src/scene/Layer.cpp:3: scene includes app/Model.h"},
        {"windows are layered among themselves",
         downward,
         {{"src/ui/kit/Theme.cpp", "#include \"ui/main/Window.h\"\n"}},
         1,
         "src/ui/kit/Theme.cpp:1: ui/kit includes ui/main/Window.h"},
        {"a link to a higher layer fails",
         downward + "target_link_libraries(qm_base INTERFACE qm_scene)\n",
         {},
         1,
         "target qm_base (base) links qm_scene"},
        {"a target of src/ that links one made for the tests fails, as do those above it",
         downward + "target_link_libraries(qm_render INTERFACE qm_platform_testing)\n",
         {},
         1,
         "target qm_app (app) links qm_platform_testing, which only the tests and benchmarks "
         "may link"},
        {"widgets below the windows fail, also when reached through another target",
         downward + "target_link_libraries(qm_render INTERFACE Qt6::Widgets)\n",
         {},
         1,
         "target qm_app (app) links Qt6::Widgets"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder per case, so sources written for one case cannot fail the next.
        test::TempDir tree;
        writeTree(tree.path(), c.links, c.files);
        const auto outcome = checkLayers(tree.path());
        EXPECT_EQ(outcome.status, c.status) << outcome.output;
        EXPECT_NE(outcome.output.find(c.named), std::string::npos) << outcome.output;
    }
}

TEST(CheckLayers, TheProjectItselfPasses) {
    const auto outcome = checkLayers(QM_SOURCE_DIR);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
}

}  // namespace
}  // namespace qm
