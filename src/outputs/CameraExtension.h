#pragma once

#include <string_view>

namespace qm {

// What the studio and the loopback camera agree on.
namespace CameraExtension {
inline constexpr std::string_view bundleIdentifier = "com.fenwright.Quillmarrow.CameraExtension";
// The card label the module is loaded with, and the one node name the client takes.
inline constexpr std::string_view deviceName = "Quillmarrow";
inline constexpr int width = 1920;
inline constexpr int height = 1080;
inline constexpr int frameRate = 30;
}  // namespace CameraExtension

}  // namespace qm
