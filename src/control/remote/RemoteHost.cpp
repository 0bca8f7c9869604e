/*
 * Finds the address under which other machines on the local network can reach this one.
 * SystemNetworkInterfaces gathers the interfaces and the default route from the system, while
 * defaultRouteInterfaceIn() and chooseRemoteHost() work purely on the values passed in, so they
 * can be run on made-up tables and interface lists.
 */
#include "control/remote/RemoteHost.h"

#include <QNetworkInterface>
#include <array>
#include <fstream>
#include <limits>
#include <sstream>
#include <string_view>

namespace qm {

namespace {

// Matches by prefix only: "br-" catches "br-1a2b" but not a bridge named "br0".
bool isVirtual(std::string_view name) {
    constexpr std::array<std::string_view, 6> prefixes = {"docker", "br-", "virbr",
                                                          "veth",   "tun", "tap"};
    for (const auto prefix : prefixes)
        if (name.starts_with(prefix)) return true;
    return false;
}

}  // namespace

std::vector<NetworkInterfaceInfo> SystemNetworkInterfaces::list() const {
    std::vector<NetworkInterfaceInfo> interfaces;
    for (const auto& interface : QNetworkInterface::allInterfaces()) {
        NetworkInterfaceInfo info;
        info.name = interface.name().toStdString();
        const auto flags = interface.flags();
        info.up = flags.testFlag(QNetworkInterface::IsUp);
        info.running = flags.testFlag(QNetworkInterface::IsRunning);
        info.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        for (const auto& entry : interface.addressEntries()) {
            // IPv6 addresses are left out, so an interface that has no others ends up with an
            // empty list and is passed over later.
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                info.ipv4.push_back(entry.ip().toString().toStdString());
        }
        interfaces.push_back(std::move(info));
    }
    return interfaces;
}

std::optional<std::string> SystemNetworkInterfaces::defaultRouteInterface() const {
    std::ifstream file("/proc/net/route");
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return defaultRouteInterfaceIn(text.str());
}

// Each row is split at white space into its first eight columns; later ones are ignored. Of two
// default routes with metrics 100 and 600 the one with 100 wins, and on a tie the earlier row
// stays.
std::optional<std::string> defaultRouteInterfaceIn(const std::string& routeTable) {
    constexpr unsigned kRouteUp = 0x1;
    std::istringstream lines(routeTable);
    std::string line;
    std::getline(lines, line);  // the header
    std::optional<std::string> best;
    long bestMetric = std::numeric_limits<long>::max();
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags, refCount, use, metric, mask;
        // A row with fewer than eight columns, such as a blank line, is skipped.
        if (!(fields >> name >> destination >> gateway >> flags >> refCount >> use >> metric >>
              mask))
            continue;
        unsigned flagBits = 0;
        long metricValue = 0;
        try {
            // Flags are hexadecimal and the metric is decimal. Both conversions throw on text that
            // is not a number, which drops just that row.
            flagBits = unsigned(std::stoul(flags, nullptr, 16));
            metricValue = std::stol(metric);
        } catch (const std::exception&) {
            continue;
        }
        // A default route has an all-zero destination and mask; the mask matters because it tells
        // the route to everything from a narrower one. Flags of 0003 contain the up bit, 0002 does
        // not.
        if (destination != "00000000" || mask != "00000000" || !(flagBits & kRouteUp)) continue;
        if (metricValue < bestMetric) {
            bestMetric = metricValue;
            best = name;
        }
    }
    return best;
}

std::string chooseRemoteHost(const std::vector<NetworkInterfaceInfo>& interfaces,
                             const std::optional<std::string>& defaultRoute) {
    if (defaultRoute) {
        // The default-route interface is taken without the up, running or virtual tests below, so
        // a tunnel that carries the default route is accepted. Without an IPv4 address it falls
        // through to the general search.
        for (const auto& interface : interfaces)
            if (interface.name == *defaultRoute && !interface.ipv4.empty())
                return interface.ipv4.front();
    }
    // The list's order decides between several suitable interfaces.
    for (const auto& interface : interfaces) {
        if (!interface.up || !interface.running || interface.loopback ||
            isVirtual(interface.name) || interface.ipv4.empty())
            continue;
        return interface.ipv4.front();
    }
    return "localhost";
}

}  // namespace qm
