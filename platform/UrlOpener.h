#pragma once
// Opens a web address in the system browser.
//
// Only http and https addresses with a host are opened; anything else (another scheme such as
// file: or javascript:, an address holding spaces or control characters, an empty one) is refused
// with a log line. The address is handed to the browser program as one argument of its own and
// never goes through a shell:
//   Linux and other desktop Unix: xdg-open <url>
//   macOS:                        open <url>
//   Android, iOS:                 no program; the mobile start-up installs a launcher of its own
//                                 (SetUrlLauncher) that hands the address to the system.
// The child's standard input and output are /dev/null, so it cannot write into a run's trace.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kw {

// Starts a program: argv[0] is looked up on PATH. True when it started.
using UrlLauncher = std::function<bool(const std::vector<std::string>& argv)>;

// An http or https address that may be handed to a browser.
bool IsWebAddress(std::string_view url);

// The browser command for an address, argv[0] first; empty where there is no browser program.
std::vector<std::string> BrowserCommand(std::string_view url);

// Replaces how the browser program is started (tests, mobile start-up); an empty launcher
// restores the system's. Returns the previous one (empty when it was the system's).
UrlLauncher SetUrlLauncher(UrlLauncher launcher);

// The system's launcher: posix_spawnp without waiting; the child is reaped in the background.
bool SpawnDetached(const std::vector<std::string>& argv);

// The launcher of headless runs: starts nothing and logs the address it would have opened.
bool LogInsteadOfOpening(const std::vector<std::string>& argv);

// Installs a launcher for as long as it lives, then puts the previous one back.
class ScopedUrlLauncher {
public:
    explicit ScopedUrlLauncher(UrlLauncher launcher) : previous_(SetUrlLauncher(std::move(launcher))) {}
    ~ScopedUrlLauncher() { SetUrlLauncher(std::move(previous_)); }
    ScopedUrlLauncher(const ScopedUrlLauncher&) = delete;
    ScopedUrlLauncher& operator=(const ScopedUrlLauncher&) = delete;

private:
    UrlLauncher previous_;
};

// Opens the address; false when it was refused or the browser could not be started.
bool OpenUrl(std::string_view url);

}  // namespace kw
