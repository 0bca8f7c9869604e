/*
 * The stages that turn a text config into posed 3D geometry are tested here as plain functions,
 * without rendering a frame. Config JSON comes first, then the motion maths: elapsed time becomes
 * progress, progress becomes a node pose, and the pose angles become a rotation. The outline tests
 * then follow a glyph path through flattening, insetting and triangulation, and the last test
 * builds whole meshes from those steps. Expected numbers come from simple geometry such as areas,
 * bounds and unit normals. The tests that use fonts must first ensure a GUI application.
 */
#include <gtest/gtest.h>

#include <QPainterPath>
#include <cmath>
#include <numbers>

#include "PixelProbe.h"
#include "sources/Text3DConfig.h"
#include "sources/Text3DMesh.h"
#include "sources/Text3DMotion.h"
#include "sources/Text3DOutline.h"
#include "sources/Text3DTessellation.h"
#include "sources/TextFont.h"

namespace qm {
namespace {

TEST(Text3DConfigJson, DecodesStrictlyAndRoundTrips) {
    const Text3DConfig defaults;
    const Json encoded = defaults;
    // Pins the number of keys, so a field added to the JSON also needs a change here.
    EXPECT_EQ(encoded.size(), 14u);
    EXPECT_EQ(encoded.get<Text3DConfig>(), defaults);
    EXPECT_EQ(encoded.at("spinAxis"), "y");
    // Keys are erased from a copy, which leaves the object being iterated untouched.
    for (const auto& [key, value] : encoded.items()) {
        SCOPED_TRACE(key);
        Json missing = encoded;
        missing.erase(key);
        EXPECT_ANY_THROW(missing.get<Text3DConfig>());
    }
    struct Case {
        const char* key;
        Json value;
    };
    // Names must match in case and spelling, and types must match exactly: neither true as a depth
    // nor 1 as a flag is converted.
    const Case bad[] = {{"spinAxis", "Y"}, {"style", "Shiny"}, {"preset", "fly"},
                        {"depth", true},   {"loops", 1},       {"text", 3}};
    for (const Case& c : bad) {
        SCOPED_TRACE(c.key);
        Json wrong = encoded;
        wrong[c.key] = c.value;
        EXPECT_ANY_THROW(wrong.get<Text3DConfig>());
    }
    // The default tilt is 20, so this differs in one field and shows that the comparison covers
    // it.
    Text3DConfig tilted = defaults;
    tilted.tiltY = 21;
    EXPECT_NE(tilted, defaults);
}

TEST(Text3DMotion, PresetProgressPacesWrapsAndEnds) {
    struct Case {
        double elapsed, animSeconds;
        bool loops;
        double expected;
    };
    // Progress is elapsed time over the run length, which is at least 0.5 s. Looping keeps the
    // fraction, so 2.5 / 2 = 1.25 gives 0.25, and 0.5 s of a zero-length run gives 1, which wraps
    // to 0. A one-shot run is over once its real length has passed: 0.3 s of 0.2 s gives 1, not
    // 0.3 / 0.5 = 0.6.
    const Case cases[] = {
        {1.0, 2.0, false, 0.5}, {2.5, 2.0, true, 0.25},
        {3.0, 2.0, false, 1.0}, {0.1, 0.2, true, 0.2},  // a short run is paced over 0.5 s
        {0.3, 0.2, false, 1.0},  // a short one-shot run that is over ends hidden
        {0.5, 0.0, true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.elapsed) + " of " + std::to_string(c.animSeconds));
        EXPECT_NEAR(presetProgress(c.elapsed, c.animSeconds, c.loops), c.expected, 1e-9);
    }
}

TEST(Text3DMotion, PresetsFollowTheirTables) {
    EXPECT_NEAR(backOut(1), 1, 1e-12);
    EXPECT_GT(backOut(0.8), 1);  // overshoots
    // The two halves mirror each other: 2 × 0.25² = 0.125, and 1 − 2 × 0.25² = 0.875.
    EXPECT_NEAR(quadInOut(0.25), 0.125, 1e-12);
    EXPECT_NEAR(quadInOut(0.75), 0.875, 1e-12);

    const double tx = -8 * std::numbers::pi / 180;
    NodePose node;
    // The run begins at a scale of 0.001 and not at zero.
    applyPreset(0.0, Text3DConfig::Preset::flyThrough, tx, 40, node);
    EXPECT_FLOAT_EQ(node.scale, 0.001);
    applyPreset(0.425, Text3DConfig::Preset::flyThrough, tx, 40, node);  // half the swing
    EXPECT_NEAR(node.euler.y(), 0.7, 1e-5);
    EXPECT_NEAR(node.euler.x(), tx / 2, 1e-5);
    // Progress of exactly 1 hides the node, while a value just below it still shows the final
    // approach. The hidden state is thus a jump at the end and not the limit of the motion.
    applyPreset(1.0, Text3DConfig::Preset::flyThrough, tx, 40, node);
    EXPECT_TRUE(node.hidden);
    // The last approach stops at 92 % of the camera distance, eight times as large.
    applyPreset(1 - 1e-9, Text3DConfig::Preset::flyThrough, tx, 40, node);
    // 92 % of the distance 40 is 36.8.
    EXPECT_NEAR(node.position.z(), 36.8, 1e-3);
    EXPECT_NEAR(node.scale, 8, 1e-3);
    applyPreset(0.52, Text3DConfig::Preset::popSpin, tx, 40, node);
    EXPECT_NEAR(node.euler.y(), std::numbers::pi, 1e-5);  // half the turn

    // A looping preset never reaches its hidden end.
    for (double e = 0; e < 5; e += 0.001) {
        NodePose looping;
        // Elapsed time is wrapped before it reaches the preset, so progress stays below 1. The
        // fine steps cross the wrap several times within the 5 s.
        applyPreset(presetProgress(e, 1.0, true), Text3DConfig::Preset::popSpin, tx, 40, looping);
        ASSERT_FALSE(looping.hidden) << e;
    }
}

TEST(Text3DMotion, EulerAnglesApplyRollThenYawThenPitch) {
    const QVector3D euler(0.3f, -0.7f, 1.1f);
    // Euler angles are in radians, but QMatrix4x4::rotate takes degrees, hence the conversion.
    // Each axis gets its own matrix so that the order is explicit below.
    QMatrix4x4 expected;
    expected.rotate(0.3f * 180 / std::numbers::pi_v<float>, 1, 0, 0);
    QMatrix4x4 yaw;
    yaw.rotate(-0.7f * 180 / std::numbers::pi_v<float>, 0, 1, 0);
    QMatrix4x4 roll;
    roll.rotate(1.1f * 180 / std::numbers::pi_v<float>, 0, 0, 1);
    const QVector3D v(1, 2, 3);
    // The innermost map acts first: roll about z, then yaw about y, then pitch about x. Rotations
    // do not commute, so another order would move the vector elsewhere.
    const QVector3D want = expected.map(yaw.map(roll.map(v)));
    const QVector3D got = eulerRotation(euler).map(v);
    EXPECT_NEAR((want - got).length(), 0, 1e-5);

    Text3DConfig config;
    config.spinAxis = Text3DConfig::SpinAxis::x;
    // 1.5 s of a 6 s turn is 90° about x, while the default tilt of 20° about y remains.
    const NodePose tumbling = restingPose(config, 1.5, true);  // a quarter turn of 6 s
    EXPECT_NEAR(tumbling.euler.x(), std::numbers::pi / 2, 1e-5);
    EXPECT_NEAR(tumbling.euler.y(), 20 * std::numbers::pi / 180, 1e-5);
}

// Adds up triangle areas from the cross product, ignoring winding. Overlapping triangles count
// twice, so a sum equal to the filled area rules out overlaps as well as gaps, unless the two
// cancel out.
double triangleArea(const std::vector<QPointF>& t) {
    double sum = 0;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        const QPointF a = t[i + 1] - t[i], b = t[i + 2] - t[i];
        sum += std::abs(a.x() * b.y() - a.y() * b.x()) / 2;
    }
    return sum;
}

TEST(Text3DOutline, GlyphContoursAreOrientedAndTheCapCoversThem) {
    test::ensureGuiApplication();
    QPainterPath path;
    // The baseline is at y = 0. Painter paths point y down, so the letter lies at negative y here,
    // and flattening has to flip it for the last check to hold.
    path.addText(QPointF(0, 0), resolveTextFont("Noto Sans", 12, true, false), "O");
    const auto contours = flattenedContours(path, 0.08);
    ASSERT_EQ(contours.size(), 2u);
    const double a0 = signedDoubleArea(contours[0]) / 2;
    const double a1 = signedDoubleArea(contours[1]) / 2;
    // One counter-clockwise outline and one clockwise hole.
    EXPECT_LT(a0 * a1, 0);
    // The outer absolute values make this work whichever contour comes first: the larger area
    // minus the smaller one is the ring.
    const double filled = std::abs(std::abs(a0) - std::abs(a1));
    EXPECT_NEAR(triangleArea(triangulate(contours)), filled, filled * 1e-6);
    // Flattening keeps close to the curves: the ring's area barely moves with a finer flatness.
    const auto fine = flattenedContours(path, 0.001);
    const double fineFilled =
        std::abs(std::abs(signedDoubleArea(fine[0])) - std::abs(signedDoubleArea(fine[1]))) / 2;
    EXPECT_NEAR(filled, fineFilled, fineFilled * 0.02);
    // Upright: the glyph sits above the baseline in the y-up plane.
    EXPECT_GT(contours[0][0].y() + contours[1][0].y(), 0);
}

TEST(Text3DOutline, InsetMovesIntoTheFillOrVanishes) {
    const Contour square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const auto inset = insetContour(square, 1);
    ASSERT_TRUE(inset);
    // One unit off each side leaves 8 × 8 = 64. Insetting a 1 × 1 square by 1 would turn it inside
    // out, so no contour is returned.
    EXPECT_NEAR(signedDoubleArea(*inset) / 2, 64, 1e-9);
    EXPECT_FALSE(insetContour(Contour{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1));
    // A hole (clockwise) grows: its fill is outside it.
    const Contour hole(square.rbegin(), square.rend());
    // The reversed winding makes the same inset push outwards, giving 12 × 12 = 144.
    EXPECT_NEAR(std::abs(signedDoubleArea(*insetContour(hole, 1))) / 2, 144, 1e-9);
}

TEST(Text3DMesh, ExtrudesBevelsAndCentres) {
    test::ensureGuiApplication();
    Text3DConfig config;
    config.text = "IO";
    config.fontName = "Noto Sans";
    const Text3DMesh bevelled = buildText3DMesh(config);
    ASSERT_GT(bevelled.vertexCount(), 0);
    // Vertices are listed per triangle, three at a time, without sharing.
    EXPECT_EQ(bevelled.vertexCount() % 3, 0);
    EXPECT_NEAR(bevelled.boundsMax.z(), 1.5, 1e-5);  // depth 0.25 of 12 units, centred on z 0
    EXPECT_NEAR(bevelled.boundsMin.z(), -1.5, 1e-5);
    for (int i = 0; i < bevelled.vertexCount(); ++i) {
        // A vertex is six floats, position then normal, so its normal starts at index i × 6 + 3.
        // Unit length matters to shading.
        const float* n = &bevelled.vertices[static_cast<std::size_t>(i) * 6 + 3];
        ASSERT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1, 1e-4) << i;
    }

    // The config is changed step by step from here on, so the later meshes keep the negative
    // chamfer, which means no bevel.
    config.chamfer = -1;
    const Text3DMesh sharp = buildText3DMesh(config);
    EXPECT_LT(sharp.vertexCount(), bevelled.vertexCount());  // no bevel bands
    // The bevel insets the caps: the bevelled text is as wide as the sharp one.
    EXPECT_NEAR(sharp.boundsMax.x(), bevelled.boundsMax.x(), 1e-3);

    // A negative depth gives a flat text lying exactly at z = 0, with no back face behind it.
    config.depth = -1;
    const Text3DMesh flat = buildText3DMesh(config);
    EXPECT_EQ(flat.boundsMin.z(), 0);
    EXPECT_EQ(flat.boundsMax.z(), 0);

    config.text = "";
    EXPECT_EQ(buildText3DMesh(config).vertexCount(), 0);
}

}  // namespace
}  // namespace qm
