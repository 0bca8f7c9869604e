#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace qm {

// The page under the monitors; its raw value is its title.
enum class WorkspaceTab { deck, show, audio, status };

inline constexpr std::array<WorkspaceTab, 4> kAllWorkspaceTabs = {
    WorkspaceTab::deck, WorkspaceTab::show, WorkspaceTab::audio, WorkspaceTab::status};

std::string_view rawValue(WorkspaceTab tab);
std::string_view symbolName(WorkspaceTab tab);
// Exact, case-sensitive match of a raw value.
std::optional<WorkspaceTab> workspaceTabFromRawValue(std::string_view text);

}  // namespace qm
