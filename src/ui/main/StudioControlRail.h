#pragma once

class QWidget;

namespace qm {

class ControlRail;
class RecordSettingsPopover;
class SwitcherEngine;
struct MainWindowContext;

// The recording choices of the window's studio.
RecordSettingsPopover* makeRecordSettings(const MainWindowContext& context,
                                          QWidget* parent = nullptr);

// The control rail of the window's studio, its transition controls acting on `switcher`.
ControlRail* makeControlRail(const MainWindowContext& context, SwitcherEngine& switcher,
                             QWidget* parent = nullptr);

}  // namespace qm
