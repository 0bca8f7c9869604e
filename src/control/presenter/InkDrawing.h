#pragma once

#include "control/presenter/InkStroke.h"

class QPainter;

namespace qm {

class InkStore;

// Draws the spotlight, then every live stroke with its fade alpha, into a W × H area whose y
// axis runs down (QPainter's own). Shared by the annotation source and the overlay panel.
void drawInkLayer(InkStore& store, QPainter& painter, double W, double H, double now);
// Draws one stroke by its tool's rules; nothing when `alpha` ≤ 0 or it has no points.
void drawInkStroke(const InkStroke& stroke, QPainter& painter, double W, double H, double now,
                   double alpha);
// The head length of an arrow `length` pixels long with line width `w`.
double inkArrowHeadLength(double length, double w);
// Antialiasing with round caps and joins, as both callers draw ink.
void prepareInkPainter(QPainter& painter);

}  // namespace qm
