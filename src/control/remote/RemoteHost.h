#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qm {

struct NetworkInterfaceInfo {
    std::string name;
    bool up = false;
    bool running = false;
    bool loopback = false;
    std::vector<std::string> ipv4;  // numeric, in the system's order
};

// The machine's network interfaces and the one its default IPv4 route leaves through.
class NetworkInterfaces {
  public:
    virtual ~NetworkInterfaces() = default;
    virtual std::vector<NetworkInterfaceInfo> list() const = 0;
    virtual std::optional<std::string> defaultRouteInterface() const = 0;
};

// The interfaces from Qt and the default route from the kernel's IPv4 routing table.
class SystemNetworkInterfaces final : public NetworkInterfaces {
  public:
    std::vector<NetworkInterfaceInfo> list() const override;
    std::optional<std::string> defaultRouteInterface() const override;
};

// The interface of the lowest-metric default route in the text of /proc/net/route.
std::optional<std::string> defaultRouteInterfaceIn(const std::string& routeTable);

// The address the remote page is reached at from the local network: the IPv4 address of the
// default-route interface, else of the first up, running interface that is neither loopback
// nor virtual (containers, bridges, tunnels), else "localhost".
std::string chooseRemoteHost(const std::vector<NetworkInterfaceInfo>& interfaces,
                             const std::optional<std::string>& defaultRoute);

}  // namespace qm
