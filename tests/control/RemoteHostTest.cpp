/*
 * Checks the two steps that find the host address for the remote: reading the default-route
 * interface from the text of the kernel's routing table, and choosing an address from a list of
 * interfaces with that name as a hint. Both work on values passed in, so the results don't depend
 * on the network of the machine running the tests.
 */
#include <gtest/gtest.h>

#include "control/remote/RemoteHost.h"

namespace qm {
namespace {

NetworkInterfaceInfo up(std::string name, std::string address) {
    return {std::move(name), true, true, false, {std::move(address)}};
}

TEST(RemoteHost, TheDefaultRouteWinsThenTheFirstRealInterfaceThenLocalhost) {
    auto loopback = up("lo", "127.0.0.1");
    loopback.loopback = true;
    auto down = up("eth0", "10.0.0.9");
    down.running = false;
    struct Case {
        const char* name;
        std::vector<NetworkInterfaceInfo> interfaces;
        std::optional<std::string> defaultRoute;
        std::string expected;
    };
    // The first case lists the wired port first, so only the route hint can make the Wi-Fi win. In
    // the case with wg0 the hint names an interface without an address, and the choice goes on as
    // if there were no hint.
    const std::vector<Case> cases = {
        {"the default-route Wi-Fi over an earlier wired port",
         {up("enp3s0", "192.168.1.20"), up("wlp2s0", "192.168.1.30")},
         "wlp2s0",
         "192.168.1.30"},
        {"only Wi-Fi, no route read", {loopback, up("wlp2s0", "192.168.1.30")}, {}, "192.168.1.30"},
        {"only a container bridge", {loopback, up("docker0", "172.17.0.1")}, {}, "localhost"},
        {"virtual and down interfaces are skipped",
         {up("veth12", "10.1.0.1"), up("br-5f", "10.2.0.1"), up("virbr0", "10.3.0.1"),
          up("tun0", "10.4.0.1"), up("tap1", "10.5.0.1"), down, up("eth1", "10.0.0.7")},
         {},
         "10.0.0.7"},
        {"a route through an interface without IPv4 falls back",
         {NetworkInterfaceInfo{"wg0", true, true, false, {}}, up("eno1", "10.9.0.2")},
         "wg0",
         "10.9.0.2"},
        {"nothing at all", {}, {}, "localhost"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseRemoteHost(c.interfaces, c.defaultRoute), c.expected);
    }
}

TEST(RemoteHost, TheDefaultRouteIsTheLowestMetricUpRouteToAnywhere) {
    // Two rows have a lower metric than the expected 100 and must still lose: tun0 has flags of 0,
    // so it is not up, and docker0 leads to one subnet only, as its destination isn't zero. The
    // header and the malformed row are skipped.
    const std::string table =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "enp3s0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
        "wlp2s0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "docker0\t000011AC\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
        "tun0\t00000000\t00000000\t0000\t0\t0\t1\t00000000\t0\t0\t0\n"
        "garbage line\n";
    EXPECT_EQ(defaultRouteInterfaceIn(table), "wlp2s0");
    EXPECT_EQ(defaultRouteInterfaceIn("Iface\tDestination\n"), std::nullopt);
    EXPECT_EQ(defaultRouteInterfaceIn(""), std::nullopt);
}

}  // namespace
}  // namespace qm
