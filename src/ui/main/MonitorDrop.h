#pragma once

#include <QString>
#include <optional>
#include <string>

class QMimeData;

namespace qm {

class LayoutStore;
class SourceLibrary;
class SwitcherEngine;

// What a monitor takes from a drop: the plain text, at most 1 KiB. Drops can come from any
// program, so anything carrying URLs or only other formats is refused.
inline constexpr qsizetype kMaxDropTextBytes = 1024;
std::optional<QString> monitorDropText(const QMimeData& mime);

// A saved layout ("scene:" and its id) or a source id dropped on a preview or program monitor
// of the edited canvas, whose switcher is `switcher`. A payload that names nothing changes nothing.
void handleMonitorDrop(SwitcherEngine& switcher, const LayoutStore& layouts,
                       const SourceLibrary& library, const std::string& payload, bool toProgram);

}  // namespace qm
