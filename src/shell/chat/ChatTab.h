#pragma once

#include <QString>

#include "base/Uuid.h"

namespace qm {

// One chat page docked as a tab; its address is kept as the add-chat sheet built it, unchecked.
struct ChatTab {
    Uuid id = Uuid::generate();
    QString name;
    QString urlString;

    bool operator==(const ChatTab&) const = default;
};

}  // namespace qm
