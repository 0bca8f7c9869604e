#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tl/expected.hpp>

#include "base/JsonCoding.h"
#include "base/Log.h"

namespace qm {

using OrderedJson = nlohmann::ordered_json;

// The file half of the JSON store pattern. A store reads its file once when it is built and
// rewrites it whole after every change, atomically (temporary file, fsync, rename).
//
// A file that exists but cannot be read or decoded is never overwritten: before the first write
// it is moved aside as "<name>.unreadable-<UTC time>", so the operator's data survives.
//
// Building one removes the temporaries that an earlier run killed during a write left beside the
// file; a program has one JsonFile per file at a time, so none of them is being written.
class JsonFile {
  public:
    explicit JsonFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }

    // The parsed file; nullopt when it is missing or unreadable (see `wasUnreadable`).
    std::optional<Json> read();

    // Reads the file and decodes it with `decode` (which may throw); nullopt when the file is
    // missing, unreadable or does not decode.
    template <class Decode>
    auto load(Decode&& decode) -> std::optional<decltype(decode(std::declval<const Json&>()))> {
        auto json = read();
        if (!json) return std::nullopt;
        try {
            return decode(*json);
        } catch (const std::exception& e) {
            markUnreadable(e.what());
            return std::nullopt;
        }
    }

    // For decoders that find a problem outside `load`.
    void markUnreadable(const std::string& reason);
    bool wasUnreadable() const { return unreadable_; }

    // Moves a file found unreadable aside now; for files that something else rewrites.
    tl::expected<void, std::string> keepAsideIfUnreadable();

    // Writes the whole file, compactly. A failure is logged and returned, never silent.
    tl::expected<void, std::string> write(const Json& json);
    // For formats whose key order is fixed: objects keep the order they were built in.
    tl::expected<void, std::string> write(const OrderedJson& json);
    // For a document already encoded, in a form the encoder does not give (escaped slashes).
    tl::expected<void, std::string> writeEncoded(const std::string& text);
    // The same write in two halves, for a save off the main thread: the unreadable file is kept
    // aside and the document encoded now; the returned work writes the bytes on any thread (a
    // failure is logged and returned). Empty when the unreadable file cannot be kept aside.
    std::function<tl::expected<void, std::string>()> deferredWrite(const Json& json);

  private:
    void removeStaleTemporaries() const;
    tl::expected<void, std::string> moveUnreadableAside();
    tl::expected<void, std::string> writeText(const std::string& text);

    std::filesystem::path path_;
    bool unreadable_ = false;
};

// How deep a stored document may nest arrays and objects; deeper is unreadable.
inline constexpr int kMaxStoredJsonDepth = 64;

// Parses a stored document within `kMaxStoredJsonDepth`; the error says why it is unreadable.
tl::expected<Json, std::string> parseStoredJson(std::string_view text);

// Writes `bytes` to `path` atomically: a temporary file beside it ("<name>.tmp-" and six
// characters), fsync, rename, fsync of the folder. Creates missing folders.
tl::expected<void, std::string> writeFileAtomically(const std::filesystem::path& path,
                                                    std::string_view bytes);

}  // namespace qm
