#include "engine/device/Device.hpp"

#include "engine/core/util/Log.hpp"
#include "engine/render/Screen.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif
#include <time.h>

extern char** environ;

namespace Engine {

namespace {

std::mutex stateLock;
std::atomic<int> reachabilityOverride{static_cast<int>(Device::ReachabilityOverride::None)};
std::string applicationIdentifier = Device::DefaultApplicationIdentifier;
Device::Opener opener;
Device::Clock clock;

// The routing table is a file read: asked for every frame it would cost a
// system call each time, so a reading is kept for a second.
struct ProbeCache {
    std::chrono::steady_clock::time_point at{};
    bool valid = false;
    NetworkReachability value = NetworkReachability::NotReachable;
};
ProbeCache probeCache;

std::string ReadFile(const char* path) {
    std::ifstream in(path);
    if (!in)
        return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Interfaces of mobile data links, by the names their drivers give them.
bool IsCarrierInterface(const std::string& name) {
    for (const char* prefix : {"rmnet", "wwan", "ppp", "ccmni", "pdp"})
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

NetworkReachability ProbeSystem() {
#ifdef __EMSCRIPTEN__
    // A page sees no routing table; the browser says whether it is online.
    const int online = MAIN_THREAD_EM_ASM_INT({ return navigator.onLine ? 1 : 0; });
    return online ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
#endif
    return Device::ReachabilityFromRoutes(ReadFile("/proc/net/route"), ReadFile("/proc/net/ipv6_route"));
}

bool SpawnOpener(const std::string& url) {
#ifdef __EMSCRIPTEN__
    // A new tab, with no handle back to this page (the address was checked
    // by OpenURL to be a plain web address).
    MAIN_THREAD_EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, url.c_str());
    return true;
#else
    // Started without a shell: the address is one argument and is never parsed as a command.
    std::string program = "xdg-open";
    std::string arg = url;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        Log::Warning("Device: cannot start xdg-open to open {0}", Quote(url, 300));
        return false;
    }
    // Reaped in the background so that no finished opener stays a zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
#endif
}

} // namespace

int Device::ScreenWidth() {
    return Screen::Width();
}

int Device::ScreenHeight() {
    return Screen::Height();
}

float Device::Dpi() {
    if (Screen::Dpi() > 0) {
        // A phone's screen is at least 320 dp wide, and what is sized in dp
        // counts on it (the standard banner is 320 dp). A narrower one, such
        // as the game's portrait column on a phone browser held sideways, is
        // taken as 320 dp wide, so that fits it rather than being cut off.
        const float narrowest = static_cast<float>(Screen::Width()) * 160.0f / MinWidthDp;
        return std::min(Screen::Dpi(), narrowest);
    }
    // Without a display the phone profile stands in: the same phone at the
    // offscreen target's resolution, so what is sized in inches keeps its share of the screen.
    return PhoneProfileDpi * static_cast<float>(Screen::Width()) / static_cast<float>(PhoneProfileWidth);
}

NetworkReachability Device::ReachabilityFromRoutes(const std::string& ipv4, const std::string& ipv6) {
    bool lan = false, carrier = false;
    auto note = [&](const std::string& iface) {
        if (iface == "lo")
            return;
        (IsCarrierInterface(iface) ? carrier : lan) = true;
    };
    {
        // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; numbers in hex.
        std::istringstream in(ipv4);
        std::string line;
        std::getline(in, line); // the header
        while (std::getline(in, line)) {
            std::istringstream f(line);
            std::string iface, dest, gateway, flags, refcnt, use, metric, mask;
            if (!(f >> iface >> dest >> gateway >> flags >> refcnt >> use >> metric >> mask))
                continue;
            unsigned long fl = 0;
            try {
                fl = std::stoul(flags, nullptr, 16);
            } catch (...) {
                continue;
            }
            const bool up = (fl & 0x1) != 0; // RTF_UP
            if (up && dest == "00000000" && mask == "00000000")
                note(iface);
        }
    }
    {
        // dest destlen src srclen nexthop metric refcnt use flags iface; no header.
        std::istringstream in(ipv6);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream f(line);
            std::string dest, destLen, src, srcLen, nexthop, metric, refcnt, use, flags, iface;
            if (!(f >> dest >> destLen >> src >> srcLen >> nexthop >> metric >> refcnt >> use >> flags >>
                  iface))
                continue;
            unsigned long fl = 0;
            try {
                fl = std::stoul(flags, nullptr, 16);
            } catch (...) {
                continue;
            }
            const bool up = (fl & 0x1) != 0;
            const bool reject = (fl & 0x200) != 0; // RTF_REJECT: the kernel's "unreachable" default
            if (up && !reject && destLen == "00" && dest == std::string(32, '0'))
                note(iface);
        }
    }
    if (lan)
        return NetworkReachability::ReachableViaLocalAreaNetwork;
    if (carrier)
        return NetworkReachability::ReachableViaCarrierDataNetwork;
    return NetworkReachability::NotReachable;
}

NetworkReachability Device::InternetReachability() {
    switch (static_cast<ReachabilityOverride>(reachabilityOverride.load())) {
    case ReachabilityOverride::Offline:
        return NetworkReachability::NotReachable;
    case ReachabilityOverride::Online:
        return NetworkReachability::ReachableViaLocalAreaNetwork;
    case ReachabilityOverride::None:
        break;
    }
    std::lock_guard<std::mutex> guard(stateLock);
    const auto now = std::chrono::steady_clock::now();
    if (!probeCache.valid || now - probeCache.at > std::chrono::seconds(1)) {
        probeCache.value = ProbeSystem();
        probeCache.at = now;
        probeCache.valid = true;
    }
    return probeCache.value;
}

void Device::SetReachabilityOverride(ReachabilityOverride o) {
    reachabilityOverride = static_cast<int>(o);
}

Device::ReachabilityOverride Device::GetReachabilityOverride() {
    return static_cast<ReachabilityOverride>(reachabilityOverride.load());
}

std::string Device::ApplicationIdentifier() {
    std::lock_guard<std::mutex> guard(stateLock);
    return applicationIdentifier;
}

void Device::SetApplicationIdentifier(const std::string& id) {
    std::lock_guard<std::mutex> guard(stateLock);
    applicationIdentifier = id.empty() ? DefaultApplicationIdentifier : id;
}

bool Device::IsWebAddress(const std::string& url) {
    size_t hostStart = 0;
    if (url.rfind("https://", 0) == 0)
        hostStart = 8;
    else if (url.rfind("http://", 0) == 0)
        hostStart = 7;
    else
        return false;
    if (hostStart >= url.size() || url[hostStart] == '/')
        return false;
    for (const char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || c == '"' || c == '\'' || c == '\\' || c == '<' || c == '>' || c == '`')
            return false;
    }
    return true;
}

bool Device::OpenURL(const std::string& url) {
    if (!IsWebAddress(url)) {
        Log::Warning("Device: {0} is not a web address; nothing opened", Quote(url, 300));
        return false;
    }
    Opener current;
    {
        std::lock_guard<std::mutex> guard(stateLock);
        current = opener;
    }
    return current ? current(url) : SpawnOpener(url);
}

void Device::SetOpener(Opener o) {
    std::lock_guard<std::mutex> guard(stateLock);
    opener = std::move(o);
}

LocalDateTime Device::Now() {
    Clock current;
    {
        std::lock_guard<std::mutex> guard(stateLock);
        current = clock;
    }
    LocalDateTime r;
    if (current) {
        r.unixMicros = current();
    } else {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        r.unixMicros = static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
    }
    time_t seconds = static_cast<time_t>(r.unixMicros / 1'000'000);
    std::tm tm{};
    if (localtime_r(&seconds, &tm))
        r.utcOffsetSeconds = static_cast<int32_t>(tm.tm_gmtoff);
    return r;
}

void Device::SetClock(Clock c) {
    std::lock_guard<std::mutex> guard(stateLock);
    clock = std::move(c);
}

} // namespace Engine
