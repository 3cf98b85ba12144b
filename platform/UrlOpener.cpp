/*
 * Takes an address from check to launch. OpenUrl refuses what IsWebAddress rejects, copies the
 * installed launcher, builds the argument list with BrowserCommand and calls the launcher, falling
 * back to SpawnDetached when none is installed. The launcher is one process-wide value guarded by
 * a mutex, and an empty one stands for the system's default.
 */
#include "platform/UrlOpener.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/core/Log.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace kw {
namespace {

constexpr size_t kLongestAddress = 8192;

#if defined(__ANDROID__) || (defined(__APPLE__) && TARGET_OS_IPHONE) || defined(_WIN32)
// Null makes BrowserCommand return an empty list, so on these platforms OpenUrl depends on an
// installed launcher.
constexpr const char* kBrowserProgram = nullptr;
#elif defined(__APPLE__)
constexpr const char* kBrowserProgram = "open";
#else
constexpr const char* kBrowserProgram = "xdg-open";
#endif

std::mutex launcherMutex;
// Returns a bare reference to the shared launcher, so callers must hold launcherMutex for as long
// as they use it.
UrlLauncher& launcher() {
    static UrlLauncher l;
    return l;
}

// Only `s` is lowered, so `prefix` must already be lower case. The cast matters because tolower is
// undefined for negative char values.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// The address as a log line may show it: control characters as \xNN, at most 200 characters.
std::string Printable(std::string_view url) {
    std::string out;
    for (char ch : url.substr(0, 200)) {
        auto c = static_cast<unsigned char>(ch);
        // A line break becomes \x0a, so a refused address cannot split its log line. The 200 limit
        // counts input bytes, before escapes widen them.
        if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    if (url.size() > 200) out += "...";
    return out;
}

}  // namespace

bool IsWebAddress(std::string_view url) {
    if (url.empty() || url.size() > kLongestAddress) return false;
    for (char ch : url) {
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f) return false;  // spaces and control characters
    }
    size_t rest = 0;
    if (StartsWithNoCase(url, "https://"))
        rest = 8;
    else if (StartsWithNoCase(url, "http://"))
        rest = 7;
    else
        return false;
    // A host must follow: not nothing, and not another slash, query or fragment.
    return rest < url.size() && url[rest] != '/' && url[rest] != '?' && url[rest] != '#' && url[rest] != '\\';
}

std::vector<std::string> BrowserCommand(std::string_view url) {
    if (!kBrowserProgram) return {};
    return {kBrowserProgram, std::string(url)};
}

UrlLauncher SetUrlLauncher(UrlLauncher l) {
    std::lock_guard lock(launcherMutex);
    return std::exchange(launcher(), std::move(l));
}

bool SpawnDetached(const std::vector<std::string>& argv) {
#if defined(_WIN32)
    (void)argv;
    return false;
#else
    if (argv.empty()) return false;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers borrow the strings of argv, which must stay unchanged until the spawn call
    // returns. The const_cast is there because posix_spawnp takes char* const[]; the closing null
    // marks the end of the list.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    // Standard error is not redirected, so the child inherits the game's.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    // The browser program usually hands over and exits at once; reap it without holding the game.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt waitpid, hence the retry. Without this wait the exited child
        // would remain a zombie until the game ends.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
#endif
}

bool LogInsteadOfOpening(const std::vector<std::string>& argv) {
    LogInfo("headless run: not opening " + (argv.empty() ? std::string("nothing") : argv.back()));
    return true;
}

bool OpenUrl(std::string_view url) {
    if (!IsWebAddress(url)) {
        LogWarning("not opening \"" + Printable(url) + "\": only http and https addresses are opened");
        return false;
    }
    UrlLauncher l;
    {
        // The launcher is copied under the lock but called after its release. Launching then does
        // not block other threads, and a launcher that calls SetUrlLauncher does not deadlock on
        // this non-recursive mutex.
        std::lock_guard lock(launcherMutex);
        l = launcher();
    }
    std::vector<std::string> argv = BrowserCommand(url);
    if (!l) {
        if (argv.empty()) {
            LogWarning("not opening " + std::string(url) + ": no browser launcher on this platform");
            return false;
        }
        l = SpawnDetached;
    }
    // Launchers thus get either {program, address} or {address}. The address is last in both,
    // which is what LogInsteadOfOpening relies on.
    if (argv.empty()) argv = {std::string(url)};  // a platform launcher takes the address alone
    if (!l(argv)) {
        LogWarning("could not start the browser for " + std::string(url));
        return false;
    }
    return true;
}

}  // namespace kw
