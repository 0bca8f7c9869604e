/*
 * Checks, as a table, which switcher the inspector follows and whether its column shows, given the
 * selections on both canvases and the pin. The function gets plain values, so no window or model
 * is needed.
 */
#include <gtest/gtest.h>

#include "ui/main/InspectorColumn.h"

namespace qm {
namespace {

TEST(InspectorTarget, WhichSwitcherAndWhetherTheColumnShows) {
    const Uuid a = Uuid::generate(), b = Uuid::generate(), g = Uuid::generate();
    using S = InspectedSwitcher;
    struct Case {
        const char* label;
        // Each selection holds the layer id first and the group id second. A group alone counts on
        // the main canvas but not on the vertical one.
        SelectionFacts main, vertical;
        bool pinned;
        // The first value says whether the column shows. The last is false in the pinned rows
        // where no selection counts, so a pinned column can show with nothing to inspect.
        InspectorTarget expected;
    };
    const Case cases[] = {
        {"nothing selected", {}, {}, false, {false, S::main, false}},
        {"nothing selected, pinned", {}, {}, true, {true, S::main, false}},
        {"a main layer", {a, std::nullopt}, {}, false, {true, S::main, true}},
        {"a main group without a layer", {std::nullopt, g}, {}, false, {true, S::main, true}},
        {"a vertical layer while the main canvas is edited",
         {},
         {b, std::nullopt},
         false,
         {true, S::vertical, true}},
        {"both selected: the vertical one wins",
         {a, std::nullopt},
         {b, std::nullopt},
         false,
         {true, S::vertical, true}},
        {"a vertical group only does not count",
         {},
         {std::nullopt, g},
         false,
         {false, S::main, false}},
        {"a vertical group only, pinned", {}, {std::nullopt, g}, true, {true, S::main, false}},
        {"a vertical group and a main layer",
         {a, std::nullopt},
         {std::nullopt, g},
         false,
         {true, S::main, true}},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, as all rows share one expectation.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(inspectorTarget(c.main, c.vertical, c.pinned), c.expected);
    }
}

}  // namespace
}  // namespace qm
