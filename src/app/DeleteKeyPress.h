#pragma once

#include <string>

namespace qm {

// A key-down as the model's Delete-key handling sees it, filled by the shell's event filter.
struct DeleteKeyPress {
    static constexpr int kDelete = 51;          // Backspace
    static constexpr int kForwardDelete = 117;  // Delete

    int keyCode = 0;
    bool focusInTextInput = false;
    std::string keyWindowTitle;
    bool keyWindowIsMain = false;
};

}  // namespace qm
