#pragma once

#include <optional>
#include <string>

#include "app/AppModel.h"
#include "outputs/StreamDestinationStore.h"
#include "platform/keychain/Keychain.h"

namespace qm::test {

// A destination as the operator saves it: its key in the keychain, then the destination in the
// model's store. Nothing when the key could not be saved.
inline std::optional<StreamDestination> saveStreamDestination(AppModel& model, Keychain& keychain,
                                                              const std::string& name,
                                                              const std::string& serverURL,
                                                              const std::string& key) {
    StreamDestination destination;
    destination.name = name;
    destination.serverURL = serverURL;
    if (!StreamDestinationStore::saveStreamKey(keychain, key, destination.id)) return std::nullopt;
    model.streamStore().add(destination);
    return destination;
}

}  // namespace qm::test
