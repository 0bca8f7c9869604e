#include "platform/web/ProcessMemory.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qm {

namespace {

// The parent of `pid` from /proc/<pid>/stat, whose second field (the name) may hold spaces.
std::int64_t parentOf(const std::filesystem::path& stat) {
    std::ifstream in(stat);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos) return -1;
    char state = 0;
    long long parent = -1;
    if (std::sscanf(text.c_str() + nameEnd + 1, " %c %lld", &state, &parent) != 2) return -1;
    return parent;
}

// The children of every process, from the parents named in each /proc/<pid>/stat: a read of
// every process, for kernels without the children lists below.
std::multimap<std::int64_t, std::int64_t> allChildren() {
    std::multimap<std::int64_t, std::int64_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        children.emplace(parentOf(entry.path() / "stat"), std::stoll(name));
    }
    return children;
}

// The children of `pid` from the lists its threads keep; nullopt where the kernel keeps none.
std::optional<std::vector<std::int64_t>> listedChildren(std::int64_t pid) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    if (!std::filesystem::exists(tasks / std::to_string(pid) / "children", error)) {
        return std::nullopt;
    }
    std::vector<std::int64_t> children;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "children");
        long long child = 0;
        while (in >> child) children.push_back(child);
    }
    return children;
}

std::uint64_t residentBytes(std::int64_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/statm");
    std::uint64_t size = 0, resident = 0;
    if (!(in >> size >> resident)) return 0;
    return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

std::uint64_t processTreeResidentBytes(std::int64_t pid) {
    if (pid <= 0) return 0;
    // Checked several times a second: the tree is walked through the children lists where the
    // kernel keeps them, rather than by reading every process.
    std::optional<std::multimap<std::int64_t, std::int64_t>> everyChild;
    std::uint64_t total = 0;
    std::set<std::int64_t> seen;
    std::vector<std::int64_t> pending{pid};
    while (!pending.empty()) {
        const std::int64_t next = pending.back();
        pending.pop_back();
        if (!seen.insert(next).second) continue;
        total += residentBytes(next);
        if (!everyChild) {
            if (auto listed = listedChildren(next)) {
                pending.insert(pending.end(), listed->begin(), listed->end());
                continue;
            }
            everyChild = allChildren();
        }
        auto [first, last] = everyChild->equal_range(next);
        for (auto it = first; it != last; ++it) pending.push_back(it->second);
    }
    return total;
}

}  // namespace qm
