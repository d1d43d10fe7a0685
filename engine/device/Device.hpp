#pragma once
// Services of the device the game runs on: the screen's size and density,
// whether the internet can be reached, the application's identifier, opening
// a web address in the platform's browser, and the local date and time.
// Called on the main thread; InternetReachability and Now from any thread.
#include <cstdint>
#include <functional>
#include <string>

namespace Engine {

enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2
};

// A wall-clock reading: microseconds since 1970-01-01 00:00:00 UTC and the
// local zone's offset from UTC at that instant.
struct LocalDateTime {
    int64_t unixMicros = 0;
    int32_t utcOffsetSeconds = 0;
};

class Device {
public:
    // Headless runs and tests stand for this phone: 1080 x 1920 pixels at 480 dots per inch.
    static constexpr int PhoneProfileWidth = 1080;
    static constexpr int PhoneProfileHeight = 1920;
    static constexpr float PhoneProfileDpi = 480.0f;
    // The narrowest screen there is, in density-independent pixels (1/160 inch).
    static constexpr float MinWidthDp = 320.0f;

    static int ScreenWidth();
    static int ScreenHeight();
    // Dots per inch of the screen, at most the screen's width over MinWidthDp
    // dp; without a display, the phone profile's at the screen's size.
    static float Dpi();

    // ---- internet reachability
    enum class ReachabilityOverride { None, Offline, Online };
    // Read from the kernel's routing table (a default route over an interface
    // that is up), checked at most once a second; an override wins.
    static NetworkReachability InternetReachability();
    static void SetReachabilityOverride(ReachabilityOverride o);
    static ReachabilityOverride GetReachabilityOverride();
    // What the routing tables say: `ipv4` in the format of /proc/net/route,
    // `ipv6` in that of /proc/net/ipv6_route (either may be empty).
    static NetworkReachability ReachabilityFromRoutes(const std::string& ipv4, const std::string& ipv6);

    // ---- the running application
    static constexpr const char* DefaultApplicationIdentifier = "com.quorvane.freefall";
    static std::string ApplicationIdentifier();
    static void SetApplicationIdentifier(const std::string& id);

    // ---- web addresses
    // Opens an http or https address in the platform's browser: `xdg-open`
    // started directly, without a shell. False (and a warning) when the
    // address is not a plain web address or nothing could be started.
    static bool OpenURL(const std::string& url);
    // Replaces what opens addresses (tests); an empty opener restores the platform's.
    using Opener = std::function<bool(const std::string& url)>;
    static void SetOpener(Opener opener);
    // Whether a text is a web address OpenURL passes on: http(s), a host, and
    // no spaces, quotes or control characters.
    static bool IsWebAddress(const std::string& url);

    // ---- local date and time
    static LocalDateTime Now();
    // Replaces the clock with one giving microseconds since 1970 UTC (tests);
    // an empty clock restores the system's.
    using Clock = std::function<int64_t()>;
    static void SetClock(Clock clock);
};

} // namespace Engine
