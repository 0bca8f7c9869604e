#pragma once

#include <QMatrix4x4>
#include <QVector3D>

#include "sources/Text3DConfig.h"

namespace qm {

// Where the text node stands in one frame. Euler angles in radians, applied roll (z) first,
// then yaw (y), then pitch (x).
struct NodePose {
    bool hidden = false;
    double scale = 1;
    QVector3D position;
    QVector3D euler;
};

// Back-out easing: overshoots above 1 before settling at 1.
double backOut(double x);
// Quadratic in-out easing.
double quadInOut(double u);

// The preset's progress 0…1 after `elapsed` seconds of its run. Runs shorter than 0.5 s are
// paced over 0.5 s; a looping preset wraps and never reaches 1; a one-shot run that is over is at
// 1 (its hidden end) even when it was shorter than 0.5 s.
double presetProgress(double elapsed, double animSeconds, bool loops);

// Moves `node` for `preset` at `progress`; parts the preset leaves unchanged keep their values.
void applyPreset(double progress, Text3DConfig::Preset preset, double tiltXRadians,
                 double cameraDistance, NodePose& node);

// The rest pose: the tilt, with the spin angle in place of one axis when `animated`.
NodePose restingPose(const Text3DConfig& config, double seconds, bool animated);

// The rotation R = Rx·Ry·Rz of Euler angles in radians.
QMatrix4x4 eulerRotation(const QVector3D& euler);

// The node's model matrix: its pose about the pivot `centre`.
QMatrix4x4 nodeMatrix(const NodePose& node, const QVector3D& centre);

}  // namespace qm
