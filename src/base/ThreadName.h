#pragma once

#include <string>
#include <string_view>

namespace qm {

// The name a queue's thread carries in the system's tools: its label after "Quillmarrow.", cut to
// the 15 characters Linux keeps by leaving out whole words ("Quillmarrow.ReplayBuffer.encode"
// becomes "Replay.encode", "Quillmarrow.PresenterInk.render" becomes "Ink.render").
std::string threadNameFor(std::string_view label);

}  // namespace qm
