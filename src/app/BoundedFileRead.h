#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <tl/expected.hpp>

namespace qm {

enum class FileReadRefusal { cannotRead, notRegularFile, tooLarge };

// The bytes of a file the operator picked, read without blocking on a FIFO or following it into
// a device: only a regular file, and at most `maxBytes` (one more byte shows it is larger).
tl::expected<std::string, FileReadRefusal> readRegularFile(const std::filesystem::path& file,
                                                           std::size_t maxBytes);

}  // namespace qm
