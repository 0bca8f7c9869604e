#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace qm {

// The video address of a finished video operation: the generated sample's, else the first
// prediction's.
std::optional<QString> veoVideoURI(const QJsonObject& operation);

// US dollars per second of video for a model identifier.
double veoCostPerSecond(const QString& model);

}  // namespace qm
