/*
 * Checks what the device layer tells a game about its surroundings: network, web links, screen
 * density, clock and application identifier. Routing tables are passed in as text, so those cases
 * do not depend on the machine, while the opener, clock and reachability are replaced through
 * setters on Device. These settings are static and outlive a test. Each test that replaces one
 * therefore puts it back before it ends, and a new test has to do the same.
 */
#include "engine/device/Device.hpp"
#include "engine/render/Screen.hpp"

#include "tests/support/TestWorld.hpp"

#include <ctime>
#include <string>
#include <vector>

namespace {

using Engine::Device;
using Engine::NetworkReachability;

// The heading line of the Linux IPv4 routing table. The rows made by `Route` follow its column
// order.
const char* Ipv4Header =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// Makes one row of the table. Only the columns the cases vary are parameters; a default route is
// one whose destination and mask are both zero.
std::string Route(const std::string& iface, const std::string& dest, const std::string& flags,
                  const std::string& mask) {
    return iface + "\t" + dest + "\t0101A8C0\t" + flags + "\t0\t0\t100\t" + mask + "\t0\t0\t0\n";
}

TEST(DeviceReachability, ReadsTheDefaultRouteOfTheRoutingTables) {
    // In the IPv6 rows the prefix length follows the address, in hexadecimal: 00 makes a default
    // route and 40 is a 64-bit subnet. The reject row also has prefix length 00, so the prefix
    // alone must not count as a connection; its flags and its interface, lo, differ.
    const std::string v6Default =
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "fe800000000000000000000000000001 00000400 00000001 00000000 00000003 eth0\n";
    const std::string v6Reject = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                                 "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200 lo\n";
    const std::string v6Local = "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 "
                                "00000000000000000000000000000000 00000100 00000001 00000000 00000001 eth0\n";
    struct Case {
        const char* name;
        std::string ipv4, ipv6;
        NetworkReachability expected;
    };
    // Flags 0003 include the up bit, 1, and 0002 does not, which is the only difference between
    // the first case and the one that is down. Where ethernet has to win, the mobile row comes
    // first, so taking the first default route found would fail.
    const std::vector<Case> cases = {
        {"default route over ethernet", Ipv4Header + Route("eth0", "00000000", "0003", "00000000"), "",
         NetworkReachability::ReachableViaLocalAreaNetwork},
        {"only a local subnet", Ipv4Header + Route("eth0", "0000A8C0", "0001", "00FFFFFF"), v6Local,
         NetworkReachability::NotReachable},
        {"default route that is down", Ipv4Header + Route("eth0", "00000000", "0002", "00000000"), "",
         NetworkReachability::NotReachable},
        {"mobile data link", Ipv4Header + Route("wwan0", "00000000", "0003", "00000000"), "",
         NetworkReachability::ReachableViaCarrierDataNetwork},
        {"ethernet wins over mobile data",
         Ipv4Header + Route("rmnet0", "00000000", "0003", "00000000") +
             Route("eth0", "00000000", "0003", "00000000"),
         "", NetworkReachability::ReachableViaLocalAreaNetwork},
        {"IPv6 default route only", Ipv4Header, v6Default, NetworkReachability::ReachableViaLocalAreaNetwork},
        {"IPv6 unreachable default", Ipv4Header, v6Reject, NetworkReachability::NotReachable},
        {"empty tables", "", "", NetworkReachability::NotReachable},
        {"garbage", "no\nroutes here at all\n", "?? ?", NetworkReachability::NotReachable},
    };
    for (const Case& c : cases) {
        // Adds the case's name to a failure message, since all cases fail on the same line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Device::ReachabilityFromRoutes(c.ipv4, c.ipv6), c.expected);
    }
}

TEST(DeviceReachability, OverrideWinsOverTheSystem) {
    Device::SetReachabilityOverride(Device::ReachabilityOverride::Offline);
    EXPECT_EQ(Device::InternetReachability(), NetworkReachability::NotReachable);
    Device::SetReachabilityOverride(Device::ReachabilityOverride::Online);
    // Online promises a connection but not its kind, so the test rules out just the one value.
    EXPECT_NE(Device::InternetReachability(), NetworkReachability::NotReachable);
    Device::SetReachabilityOverride(Device::ReachabilityOverride::None);
    // Without an override the answer is the machine's own; it is one of the three.
    const NetworkReachability r = Device::InternetReachability();
    EXPECT_TRUE(r == NetworkReachability::NotReachable ||
                r == NetworkReachability::ReachableViaLocalAreaNetwork ||
                r == NetworkReachability::ReachableViaCarrierDataNetwork);
}

TEST(DeviceOpenUrl, PassesOnlyWebAddressesToTheOpener) {
    std::vector<std::string> opened;
    // Records instead of opening anything, and reports success so that the good address returns
    // true.
    Device::SetOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    Engine::LogCapture log;
    EXPECT_TRUE(Device::OpenURL("https://example.org/store/apps/details?id=com.example.app"));
    // Covers other schemes, a missing host, blanks, shell characters, a line break and a command
    // placed before the address.
    for (const char* bad :
         {"file:///etc/passwd", "javascript:alert(1)", "https://", "https:///path", "https://example.org/a b",
          "https://example.org/$(reboot)\"", "https://x.org/\n", "xdg-open https://example.org", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Device::OpenURL(bad));
    }
    // The opener holds a reference to the local `opened`, so it must be removed before the test
    // returns.
    Device::SetOpener(nullptr);
    // One entry proves that the refused strings did not reach the opener at all.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://example.org/store/apps/details?id=com.example.app");
    EXPECT_TRUE(log.ContainsSubstring(Engine::LogLevel::Warning, "is not a web address"));
}

TEST(DeviceScreen, HeadlessRunsStandForThePhoneProfile) {
    Engine::Screen::SetSize(1080, 1920);
    EXPECT_EQ(Device::ScreenWidth(), 1080);
    EXPECT_EQ(Device::ScreenHeight(), 1920);
    EXPECT_FLOAT_EQ(Device::Dpi(), 480.0f);
    // The same phone at half the resolution.
    Engine::Screen::SetSize(540, 960);
    // Density follows the width: 480 * 540 / 1080 = 240.
    EXPECT_FLOAT_EQ(Device::Dpi(), 240.0f);
    // A window's display density wins.
    Engine::Screen::SetDpi(96);
    // At 96 dpi, 540 pixels are 540 / 96 * 160 = 900 dp, well above the minimum width, so the
    // value stands.
    EXPECT_FLOAT_EQ(Device::Dpi(), 96.0f);
    // Unless the screen would be narrower than a phone: the portrait column of
    // a browser held sideways, 231 dp at 2.625 pixels a dp, counts as 320 dp.
    Engine::Screen::SetSize(606, 1078);
    Engine::Screen::SetDpi(420);
    // The density is lowered until the width is 320 dp: 606 * 160 / 320 = 303.
    EXPECT_FLOAT_EQ(Device::Dpi(), 303.0f);
    EXPECT_FLOAT_EQ(Device::Dpi() / 160.0f * Device::MinWidthDp, 606.0f)
        << "a 320 dp banner spans the screen";
    // The density is shared by the whole process; leaving 420 behind would change what later tests
    // read.
    Engine::Screen::SetDpi(0);
}

TEST(DeviceClock, LocalTimeFollowsTheClockAndTheZone) {
    const int64_t micros = 1'767'225'600'123'456; // 2026-01-01 00:00:00.123456 UTC
    Device::SetClock([&] { return micros; });
    const Engine::LocalDateTime now = Device::Now();
    // The clock lambda refers to a local variable, so it is removed as soon as the reading is
    // taken.
    Device::SetClock(nullptr);
    EXPECT_EQ(now.unixMicros, micros);
    // Whole seconds, as `time_t` needs; the division drops the 123456 microseconds.
    time_t t = static_cast<time_t>(micros / 1'000'000);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The expected offset comes from the system for the same moment, so the test passes in
    // whatever zone it runs, daylight saving included.
    EXPECT_EQ(now.utcOffsetSeconds, tm.tm_gmtoff);
    const Engine::LocalDateTime real = Device::Now();
    // The real clock needs only to be plausible: later than five 365-day years before the fixed
    // moment, about the start of 2021. The `LL` keeps the product, some 1.6e14, from overflowing
    // an int.
    EXPECT_GT(real.unixMicros, micros - 1'000'000LL * 86400 * 365 * 5);
}

TEST(DeviceIdentity, ApplicationIdentifierCanBeSetAndFallsBackToTheDefault) {
    // Relies on no earlier test in the process having left an identifier set.
    EXPECT_EQ(Device::ApplicationIdentifier(), Device::DefaultApplicationIdentifier);
    Device::SetApplicationIdentifier("com.example.other");
    EXPECT_EQ(Device::ApplicationIdentifier(), "com.example.other");
    Device::SetApplicationIdentifier("");
    EXPECT_EQ(Device::ApplicationIdentifier(), Device::DefaultApplicationIdentifier);
}

} // namespace
