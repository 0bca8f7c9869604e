/*
 * Reads and writes whole JSON documents so that an interrupted save leaves either the old file or
 * the new one. Every write ends in `writeFileAtomically`, reached through `writeText` or the work
 * that `deferredWrite` returns, and reads pass through `parseStoredJson`. A failed read or decode
 * sets `unreadable_`; the next write then moves the file aside first and goes on only if that
 * worked.
 */
#include "base/JsonFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace qm {

namespace {
// Shared by the writer and the cleanup, so that the cleanup recognises exactly the names the
// writer makes.
constexpr std::string_view kTemporaryInfix = ".tmp-";
constexpr std::size_t kTemporarySuffixLength = 6;  // what mkstemp puts in place of "XXXXXX"

void logSaveFailure(const std::string& error) {
    qCWarning(lcBase).noquote() << "Save failed:" << QString::fromStdString(error);
}

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// `write` may take fewer bytes than it was offered, so the loop drops what was written and offers
// the rest.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            // A signal arrived before any byte was written; the same call is simply repeated.
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}
}  // namespace

tl::expected<void, std::string> writeFileAtomically(const std::filesystem::path& path,
                                                    std::string_view bytes) {
    std::error_code error;
    // A bare file name has an empty parent, which can be neither created nor opened, so "." stands
    // in for it.
    const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::filesystem::create_directories(folder, error);
    if (error) return tl::unexpected("Cannot create " + folder.string() + ": " + error.message());

    // Kept beside the target because `rename` cannot move a file between file systems.
    std::string temporary =
        path.string() + std::string(kTemporaryInfix) + std::string(kTemporarySuffixLength, 'X');
    // `mkstemp` replaces the X's inside the string itself and opens the file for its owner only,
    // hence the `fchmod` that follows.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return tl::unexpected(systemError("Cannot create a file in " + folder.string()));
    ::fchmod(fd, 0644);
    // The bytes must reach the disk before the rename; otherwise a power loss could leave the
    // final name on an incomplete file.
    const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // The message is built before `close` and `unlink`, since either may change `errno`.
    const std::string failure = ok ? "" : systemError("Cannot write " + temporary);
    ::close(fd);
    if (!ok) {
        ::unlink(temporary.c_str());
        return tl::unexpected(failure);
    }
    // Replaces an existing target in one step, so a reader opens either the old document or the
    // new one.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const auto message = systemError("Cannot replace " + path.string());
        ::unlink(temporary.c_str());
        return tl::unexpected(message);
    }
    // Syncing the folder makes the rename itself durable. The new file is already in place by now,
    // so a failure here is not reported.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

tl::expected<Json, std::string> parseStoredJson(std::string_view text) {
    // The parser itself is iterative; the depth is checked as it goes, so a deep document never
    // becomes a tree that a copy or a dump would recurse through.
    bool tooDeep = false;
    const Json::parser_callback_t bound = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        const bool opens =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        // The outermost container opens at depth 0, so 64 nested levels use depths 0 to 63 and the
        // 65th is refused.
        if (!opens || depth < kMaxStoredJsonDepth) return true;
        tooDeep = true;
        return false;
    };
    Json json = Json::parse(text, bound, /*allow_exceptions=*/false);
    // The parser drops a refused container and carries on, so without this flag the rest could
    // come back as a valid document with data missing.
    if (tooDeep) {
        return tl::unexpected("nested deeper than " + std::to_string(kMaxStoredJsonDepth) +
                              " levels");
    }
    // With exceptions off, invalid text yields a discarded value instead of a throw.
    if (json.is_discarded()) return tl::unexpected(std::string("not valid JSON"));
    return json;
}

tl::expected<void, std::string> JsonFile::keepAsideIfUnreadable() {
    if (!unreadable_) return {};
    return moveUnreadableAside();
}

JsonFile::JsonFile(std::filesystem::path path) : path_(std::move(path)) {
    removeStaleTemporaries();
}

void JsonFile::removeStaleTemporaries() const {
    const auto prefix = path_.filename().string() + std::string(kTemporaryInfix);
    const auto folder = path_.has_parent_path() ? path_.parent_path() : std::filesystem::path(".");
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(folder, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const auto name = it->path().filename().string();
        // The exact length spares files that merely share the prefix: for "deck.json",
        // "deck.json.tmp-aB3x9Z" goes and "deck.json.tmp-old" stays.
        if (name.size() != prefix.size() + kTemporarySuffixLength || !name.starts_with(prefix))
            continue;
        // Separate from the loop's `error`, so one entry that cannot be removed does not end the
        // scan.
        std::error_code ignored;
        if (!it->is_regular_file(ignored) || !std::filesystem::remove(it->path(), ignored))
            continue;
        qCInfo(lcBase).noquote() << "Removed" << QString::fromStdString(it->path().string())
                                 << "left by a save that did not finish";
    }
}

std::optional<Json> JsonFile::read() {
    std::error_code error;
    // A missing file is not marked unreadable, so the first write has nothing to move aside.
    if (!std::filesystem::exists(path_, error)) return std::nullopt;
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        markUnreadable("cannot open the file");
        return std::nullopt;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto json = parseStoredJson(bytes.str());
    if (!json) {
        markUnreadable(json.error());
        return std::nullopt;
    }
    return std::move(*json);
}

// Only sets the flag and logs; the file stays where it is until a write or `keepAsideIfUnreadable`
// moves it.
void JsonFile::markUnreadable(const std::string& reason) {
    unreadable_ = true;
    qCWarning(lcBase).noquote() << "Cannot read" << QString::fromStdString(path_.string()) << "("
                                << QString::fromStdString(reason)
                                << "); it will be kept aside before the next save.";
}

tl::expected<void, std::string> JsonFile::moveUnreadableAside() {
    const auto stamp =
        QDateTime::currentDateTimeUtc().toString("yyyyMMdd'T'HHmmss'Z'").toStdString();
    std::filesystem::path aside = path_.string() + ".unreadable-" + stamp;
    // A second file set aside within the same second gets "-2", the next "-3", so an earlier copy
    // is not replaced.
    for (int n = 2; std::filesystem::exists(aside); ++n) {
        aside = path_.string() + ".unreadable-" + stamp + "-" + std::to_string(n);
    }
    std::error_code error;
    std::filesystem::rename(path_, aside, error);
    // If the rename failed because the file is gone, nothing is left to protect and the save may
    // go on. On a real failure the flag stays set, so the next write tries the move again.
    if (error && std::filesystem::exists(path_)) {
        return tl::unexpected("Cannot keep the unreadable " + path_.string() +
                              " aside: " + error.message());
    }
    qCWarning(lcBase).noquote() << "Kept the unreadable" << QString::fromStdString(path_.string())
                                << "as" << QString::fromStdString(aside.string());
    unreadable_ = false;
    return {};
}

// The replace handler turns invalid UTF-8 into the replacement character; the default one would
// throw and lose the save.
tl::expected<void, std::string> JsonFile::write(const Json& json) {
    return writeText(json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

tl::expected<void, std::string> JsonFile::write(const OrderedJson& json) {
    return writeText(json.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

// The text is written as given, without a check that it parses.
tl::expected<void, std::string> JsonFile::writeEncoded(const std::string& text) {
    return writeText(text);
}

std::function<tl::expected<void, std::string>()> JsonFile::deferredWrite(const Json& json) {
    if (unreadable_) {
        if (const auto kept = moveUnreadableAside(); !kept) {
            logSaveFailure(kept.error());
            return {};
        }
    }
    // The work owns copies of the path and the encoded text and does not hold `this`, so later
    // changes to the document do not reach it and it can outlive this object.
    return [path = path_, text = json.dump(-1, ' ', false, Json::error_handler_t::replace)] {
        auto written = writeFileAtomically(path, text);
        if (!written) logSaveFailure(written.error());
        return written;
    };
}

tl::expected<void, std::string> JsonFile::writeText(const std::string& text) {
    // A default-constructed result means success, so a readable file goes straight to the write,
    // while a failed move skips it and leaves the original untouched.
    tl::expected<void, std::string> result;
    if (unreadable_) result = moveUnreadableAside();
    if (result) result = writeFileAtomically(path_, text);
    if (!result) logSaveFailure(result.error());
    return result;
}

}  // namespace qm
