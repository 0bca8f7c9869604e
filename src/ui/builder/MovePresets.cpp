/*
 * Holds a fixed table of ready-made moves, grouped in sections, and turns a chosen one into
 * builder stages. `movePresetSections` gives the table and `stagesOfPreset` converts the rows of
 * one preset. A row is a pose with the time it is held and the time taken to reach the next row's
 * pose.
 */
#include "ui/builder/MovePresets.h"

namespace qm {

namespace {

// The two keyframe fields between rotation and opacity are 0 in every preset, so the table leaves
// them out.
PresetRow row(double hold, double toNext, double scale, double x, double y, double rotation,
              double opacity) {
    return {hold, toNext, Keyframe{scale, x, y, rotation, 0, 0, opacity}};
}

// The last row of each preset has no pose to move to, so its hold and time to next are 0. "Pop,
// hold & fly out" thus lasts 0.22 + 0.12 + 0.8 + 0.3 = 1.44 s. The wipes run from 1.7 on one side
// of the centre at 0.5 to 1.7 on the other, between -1.2 and 2.2, and opposite directions swap the
// two ends.
std::vector<PresetSection> makeSections() {
    return {
        {"Scale / spin",
         {
             {"Zoom in", {row(0, 0.6, 0.15, 0.5, 0.5, 0, 1), row(0, 0, 1.8, 0.5, 0.5, 0, 0)}},
             {"Spin in", {row(0, 0.6, 0.2, 0.5, 0.5, -180, 1), row(0, 0, 1.8, 0.5, 0.5, 0, 0)}},
             {"Pop, hold & fly out",
              {row(0, 0.22, 0.05, 0.5, 0.5, 0, 1), row(0, 0.12, 1.15, 0.5, 0.5, 0, 1),
               row(0.8, 0.3, 1, 0.5, 0.5, 0, 1), row(0, 0, 1.6, 0.5, 0.5, -150, 0)}},
             {"Bounce in & out",
              {row(0, 0.28, 0, 0.5, 0.5, 0, 1), row(0, 0.1, 1.15, 0.5, 0.5, 0, 1),
               row(0, 0.1, 0.95, 0.5, 0.5, 0, 1), row(0, 0.1, 1.05, 0.5, 0.5, 0, 1),
               row(0.5, 0.3, 1, 0.5, 0.5, 0, 1), row(0, 0, 0, 0.5, 0.5, 0, 0)}},
             {"Tumble away", {row(0.5, 0.5, 1, 0.5, 0.5, 0, 1), row(0, 0, 0.3, 0.5, 0.5, 360, 0)}},
             {"Blow out (zoom through)",
              {row(0, 0.5, 0.3, 0.5, 0.5, 0, 1), row(0, 0.4, 1.2, 0.5, 0.5, 0, 1),
               row(0, 0, 9, 0.5, 0.5, 0, 1)}},
         }},
        {"Wipes",
         {
             {"Wipe →", {row(0, 0.6, 1.4, -1.2, 0.5, 0, 1), row(0, 0, 1.4, 2.2, 0.5, 0, 1)}},
             {"Wipe ←", {row(0, 0.6, 1.4, 2.2, 0.5, 0, 1), row(0, 0, 1.4, -1.2, 0.5, 0, 1)}},
             {"Wipe ↑", {row(0, 0.6, 1.4, 0.5, 2.2, 0, 1), row(0, 0, 1.4, 0.5, -1.2, 0, 1)}},
             {"Wipe ↓", {row(0, 0.6, 1.4, 0.5, -1.2, 0, 1), row(0, 0, 1.4, 0.5, 2.2, 0, 1)}},
         }},
        {"Fly / drop",
         {
             {"Fly in, hold & out",
              {row(0, 0.3, 0.9, -1.2, 0.5, 0, 1), row(0.8, 0.3, 0.9, 0.5, 0.5, 0, 1),
               row(0, 0, 0.9, 2.2, 0.5, 0, 1)}},
             {"Drop, settle & out",
              {row(0, 0.35, 1, 0.5, -1.2, 0, 1), row(0, 0.12, 1, 0.5, 0.56, 0, 1),
               row(0.7, 0.3, 1, 0.5, 0.5, 0, 1), row(0, 0, 1, 0.5, 2.2, 0, 1)}},
         }},
        {"Fade",
         {
             {"Fade flash",
              {row(0, 0.4, 1.4, 0.5, 0.5, 0, 0), row(0.2, 0.4, 1.4, 0.5, 0.5, 0, 1),
               row(0, 0, 1.4, 0.5, 0.5, 0, 0)}},
             {"Fade in, hold & out",
              {row(0, 0.4, 1, 0.5, 0.5, 0, 0), row(1, 0.4, 1, 0.5, 0.5, 0, 1),
               row(0, 0, 1, 0.5, 0.5, 0, 0)}},
         }},
    };
}

}  // namespace

const std::vector<PresetSection>& movePresetSections() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<PresetSection> sections = makeSections();
    return sections;
}

std::vector<BuilderStage> stagesOfPreset(const std::vector<PresetRow>& rows) {
    std::vector<BuilderStage> stages;
    stages.reserve(rows.size());
    for (const PresetRow& r : rows) {
        // A new stage for each row, so fields a preset does not set keep their defaults.
        BuilderStage stage;
        stage.hold = r.hold;
        stage.toNext = r.toNext;
        stage.k = r.k;
        stages.push_back(stage);
    }
    return stages;
}

}  // namespace qm
