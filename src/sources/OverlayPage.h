#pragma once

#include <string>

namespace qm {

// The frame of an overlay page: the parameter block, one style element and the body.

// One entry of the parameter block; `value` is the default, always a string.
std::string overlayParam(const std::string& key, const std::string& label, const std::string& type,
                         const std::string& value);

// The doctype, the charset, the block of `params` (entries joined by commas), one style element
// (html and body without margins, full height) and the body.
std::string overlayPage(const std::string& params, const std::string& style,
                        const std::string& body);

}  // namespace qm
