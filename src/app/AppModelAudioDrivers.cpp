/*
 * Installs and removes the companion audio devices by loading and unloading sound server modules.
 * Installing first unloads what is already there, then loads a sink and a source for each device.
 * Both actions hand their result to finishAudioDriverChange, which logs it, compares the installed
 * flag with the outputs now present and schedules two device refreshes.
 */
#include "app/AppModel.h"
#include "app/CompanionAudioDevices.h"
#include "audio/AudioMixerEngine.h"

// The companion audio devices, installed and removed as modules of the sound server. They live
// as long as the server runs; nothing is written to its configuration.

namespace qm {

namespace {
constexpr double kFirstRefreshAfter = 2.0;
constexpr double kSecondRefreshAfter = 4.0;

// Unloads the companion modules, remapped sources before the sinks they read from.
tl::expected<void, PulseError> unloadCompanionModules(AudioDeviceBackend& devices) {
    auto modules = devices.modules();
    if (!modules) return tl::unexpected(modules.error());
    // The partition is stable, so modules keep their listed order within the two groups. It moves
    // other programs' modules too, which does no harm because the loop below skips whatever is not
    // a companion module.
    std::stable_partition(modules->begin(), modules->end(), [](const SoundServerModule& module) {
        return module.name == kRemapSourceModule;
    });
    for (const auto& module : *modules) {
        if (!isCompanionModule(module)) continue;
        // The first failure ends the run: modules already unloaded stay gone and the later ones
        // stay loaded.
        if (auto unloaded = devices.unloadModule(module.index); !unloaded) return unloaded;
    }
    return {};
}

tl::expected<void, PulseError> loadCompanionModules(AudioDeviceBackend& devices) {
    // Unloading first keeps a repeated install from loading a second set of the same devices.
    if (auto unloaded = unloadCompanionModules(devices); !unloaded) return unloaded;
    for (const auto& device : kCompanionAudioDevices) {
        // The sink goes first because the remapped source reads from it.
        for (const auto& [module, argument] :
             {std::pair{kNullSinkModule, device.sinkArgument()},
              std::pair{kRemapSourceModule, device.sourceArgument()}}) {
            if (auto loaded = devices.loadModule(std::string(module), argument); !loaded)
                return tl::unexpected(loaded.error());
        }
    }
    return {};
}
}  // namespace

void AppModel::checkAudioDriversInstalled() {
    const auto outputs = env_.audioSystem.devices().outputDevices();
    // A failed device query counts as not installed. Otherwise each companion device needs an
    // output with its uid, so a partly loaded set is also not installed.
    const bool installed =
        outputs && std::all_of(kCompanionAudioDevices.begin(), kCompanionAudioDevices.end(),
                               [&](const CompanionAudioDevice& device) {
                                   return std::any_of(outputs->begin(), outputs->end(),
                                                      [&](const AudioOutputDevice& output) {
                                                          return output.uid == device.uid;
                                                      });
                               });
    if (installed == audioDriverInstalled_) return;
    audioDriverInstalled_ = installed;
    emit audioDriverInstalledChanged();
}

void AppModel::installAudioDrivers() {
    finishAudioDriverChange(loadCompanionModules(env_.audioSystem.devices()), "install");
}

void AppModel::uninstallAudioDrivers() {
    finishAudioDriverChange(unloadCompanionModules(env_.audioSystem.devices()), "uninstall");
}

void AppModel::finishAudioDriverChange(const tl::expected<void, PulseError>& result,
                                       const std::string& action) {
    if (result)
        appendLog("Quillmarrow Audio " + action + " complete.");
    else
        appendLog("Audio driver " + action + " failed: " + result.error().message());
    // Runs after failures too, since a change that stopped halfway can still have altered the
    // outputs.
    checkAudioDriversInstalled();
    refreshDevicesLater(kFirstRefreshAfter);
    refreshDevicesLater(kSecondRefreshAfter);
}

}  // namespace qm
