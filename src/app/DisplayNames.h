#pragma once

#include <string>
#include <string_view>

namespace qm {

// The names the model gives sources and generated media.

// The first `count` characters (code points) of UTF-8 `text`.
std::string firstCharacters(std::string_view text, int count);

// `text` without spaces and tabs at either end: a line break stays part of it.
std::string trimSpacesAndTabs(std::string_view text);

// `text` without horizontal white space (tabs and every Unicode space, the no-break space too) at
// either end: a line break stays part of it.
std::string trimHorizontalSpace(std::string_view text);

// `text` without white space and line breaks at either end.
std::string trimmedText(std::string_view text);

// The words of `prompt` on one line, shortened to 40 characters and "…" when longer.
std::string generatedMediaDisplayName(std::string_view prompt);

// The host of `url`, or empty when it does not parse or names no host.
std::string urlHost(std::string_view url);

}  // namespace qm
