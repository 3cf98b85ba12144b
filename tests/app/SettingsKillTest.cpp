// The settings file under SIGKILL. The real program plays the first level headless while a timeline
// moves the look-sensitivity slider several times a frame (every move saves the settings file), and
// it is killed at a seeded random moment of that stretch of saves, a few hundred times, in two
// chains of runs side by side, each run starting from the file the killed one before it left. After
// every kill the file holds a state the store wrote: parseable, byte for byte what the store writes
// for the old values or for one of the values that run set, never empty, partial or older than the
// run's start. The only other file beside it is at most the temporary of the write the kill cut
// short, which the next start removes; a start that is not killed leaves the settings file alone in
// its folder.
//
// KEYWAY_SETTINGS_KILLS sets the number of kills (300 unless given; the sanitizer test preset asks
// for fewer, each start of the program being several times slower there).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/controls/ControlSetup.h"
#include "platform/SettingsStore.h"
#include "tests/support/TempContent.h"
#include "tests/support/TextFiles.h"

extern char** environ;

namespace kw {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using test::ReadText;

constexpr const char* kKey = "LookSensitivity";
constexpr int kFrames = 2, kSavesPerFrame = 3;  // the saves of one run, spread over its first frames
constexpr unsigned kSeed = 11;                  // of the kill moments
constexpr auto kStartTimeout = std::chrono::seconds(60);

int KillCount() {
    const char* given = std::getenv("KEYWAY_SETTINGS_KILLS");
    const int n = given ? std::atoi(given) : 0;
    return n > 0 ? n : 300;
}

// A run's slider moves: the values first + 1 .. first + kFrames * kSavesPerFrame, a few in each of
// the first frames, then the run quits.
std::vector<int> Moves(int first) {
    std::vector<int> values;
    for (int i = 1; i <= kFrames * kSavesPerFrame; ++i) values.push_back(first + i);
    return values;
}

json Timeline(const std::vector<int>& values) {
    json events = json::array();
    for (size_t i = 0; i < values.size(); ++i)
        events.push_back({{"frame", 1 + int(i) / kSavesPerFrame},
                          {"call", "ControlSetup"},
                          {"method", "SetLookTouchSensitivity"},
                          {"arg", values[i]}});
    events.push_back({{"frame", 1 + kFrames}, {"quit", true}});
    return {{"events", events}};
}

// Tells when the settings file has been saved: a file renamed onto its name, or the file written and closed.
class SaveWatch {
public:
    explicit SaveWatch(const fs::path& file) : name_(file.filename().string()) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0 && ::inotify_add_watch(fd_, file.parent_path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~SaveWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    SaveWatch(const SaveWatch&) = delete;
    SaveWatch& operator=(const SaveWatch&) = delete;

    bool Ok() const { return fd_ >= 0; }

    // Forgets the saves seen so far.
    void Clear() { Drain(); }

    // Waits until the file is saved or `pid` ends; false when it ended (or the wait timed out) first.
    bool WaitForSave(pid_t pid) {
        const Clock::time_point deadline = Clock::now() + kStartTimeout;
        while (Clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 5) > 0 && Drain()) return true;
            siginfo_t ended{};
            if (::waitid(P_PID, id_t(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid)
                return Drain();
        }
        return false;
    }

private:
    // Reads every pending event; true when one was a save.
    bool Drain() {
        bool saved = false;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len && name_ == event->name) saved = true;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return saved;
    }

    std::string name_;
    int fd_ = -1;
};

// The keyway program on the first level, its output in `log`.
pid_t StartGame(const fs::path& settings, const fs::path& timeline, const fs::path& log) {
    std::vector<std::string> args = {
        KEYWAY_BINARY_DIR "/keyway", "--headless", "--scene-index", "2", "--settings", settings.string()};
    if (timeline.empty())
        args.insert(args.end(), {"--frames", "1"});
    else
        args.insert(args.end(), {"--input", timeline.string()});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

int Reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

bool EndedWell(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

std::set<std::string> FolderNames(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// The bytes the store writes for `values`: a store of the test's own holds them in a file of its own.
class StoreBytes {
public:
    explicit StoreBytes(const fs::path& file) : store_(file, [](const std::string&) {}) {}
    std::string Of(const json& values) {
        for (const auto& [key, value] : values.items()) store_.SetInt(key, value.get<int>());
        return ReadText(store_.File());
    }

private:
    SettingsStore store_;
};

// One settings folder that runs of the program are started on and killed in, one after another, each
// run starting from the file the last one left.
class KillChain {
public:
    KillChain(const fs::path& dir, unsigned seed)
        : dir_(dir), settingsDir_(Made(dir / "settings")), file_(settingsDir_ / "settings.json"), random_(seed) {}

    struct Tally {
        int killed = 0;     // runs ended by the kill
        int cutShort = 0;   // of them, those killed inside a write (its temporary was left)
        int ranOut = 0;     // runs that ended before their kill moment
        double window = 0;  // seconds from a run's first save to its last, the span of the kill moments
    };
    const Tally& tally() const { return tally_; }

    // The settings every level starts with, and the stretch of saves the kill moments fall in.
    void Prepare() {
        ASSERT_TRUE(watch_.Ok()) << "inotify: " << std::strerror(errno);
        const pid_t first = Start({});
        ASSERT_GT(first, 0);
        ASSERT_TRUE(EndedWell(Reap(first))) << ReadText(Log());
        old_ = json::parse(ReadText(file_), nullptr, false);
        ASSERT_TRUE(old_.is_object() && old_.contains(kKey)) << ReadText(file_);

        // Runs left alone measure the stretch from their first save to their last (the median of
        // three, against a machine busy with other work).
        std::vector<double> stretches;
        for (int run = 0; run < 3; ++run) {
            const std::vector<int> moves = Moves(1000 + 100 * run);
            const pid_t pid = Start(moves);
            ASSERT_GT(pid, 0);
            ASSERT_TRUE(watch_.WaitForSave(pid)) << ReadText(Log());
            const Clock::time_point firstSave = Clock::now();
            Clock::time_point lastSave = firstSave;
            while (watch_.WaitForSave(pid)) lastSave = Clock::now();
            ASSERT_TRUE(EndedWell(Reap(pid))) << ReadText(Log());
            stretches.push_back(std::chrono::duration<double>(lastSave - firstSave).count());
            old_[kKey] = moves.back();
            ExpectStored(ReadText(file_), old_, "a run that was not killed");
            EXPECT_EQ(FolderNames(settingsDir_), std::set<std::string>{file_.filename().string()});
        }
        std::sort(stretches.begin(), stretches.end());
        tally_.window = stretches[1];
    }

    // Kills `kills` runs at random moments of their saves, checking the folder after each.
    void Kill(int kills) {
        std::uniform_real_distribution<double> moment(0, tally_.window);
        for (int round = 3; tally_.killed < kills && round < 3 + 2 * kills && !::testing::Test::HasFailure(); ++round) {
            const std::string when = dir_.filename().string() + " round " + std::to_string(round);
            const std::vector<int> moves = Moves(1000 + 100 * round);  // this run's own, above every earlier run's
            const pid_t pid = Start(moves);
            ASSERT_GT(pid, 0);
            ASSERT_TRUE(watch_.WaitForSave(pid)) << when << ": no save\n" << ReadText(Log());
            std::this_thread::sleep_for(std::chrono::duration<double>(moment(random_)));
            ::kill(pid, SIGKILL);
            const int status = Reap(pid);

            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            const std::string temporary = "." + file_.filename().string() + ".tmp-" + std::to_string(pid) + "-";
            std::vector<std::string> others;
            for (const std::string& name : FolderNames(settingsDir_))
                if (name != file_.filename().string()) others.push_back(name);
            for (const std::string& name : others)
                EXPECT_TRUE(killed && name.starts_with(temporary))
                    << when << ": " << name
                    << " beside the settings file; only the temporary of a write the kill cut short may be";
            if (killed) {
                ++tally_.killed;
                old_ = CheckState(moves, when);
                EXPECT_LE(others.size(), 1u) << when << ": more than the one write a kill can cut short";
                tally_.cutShort += !others.empty();
            } else {
                ++tally_.ranOut;
                EXPECT_TRUE(EndedWell(status)) << when << ": status " << status << "\n" << ReadText(Log());
                old_[kKey] = moves.back();
                ExpectStored(ReadText(file_), old_, when + " (not killed)");
            }
        }
    }

    // A start that is not killed removes what the last kill left and keeps the file.
    void CheckCleanStart() {
        const pid_t pid = Start({});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(EndedWell(Reap(pid))) << ReadText(Log());
        EXPECT_EQ(FolderNames(settingsDir_), std::set<std::string>{file_.filename().string()});
        CheckState({}, dir_.filename().string() + ": a start after the last kill");
    }

private:
    static fs::path Made(const fs::path& dir) {
        fs::create_directories(dir);
        return dir;
    }

    // Writes the timeline of `moves` and starts a run on it (or, with none, a run of one frame).
    pid_t Start(const std::vector<int>& moves) {
        fs::path timeline;
        if (!moves.empty()) {
            timeline = dir_ / "timeline.json";
            test::WriteText(timeline, Timeline(moves).dump());
        }
        watch_.Clear();
        return StartGame(file_, timeline, Log());
    }
    fs::path Log() const { return dir_ / "game.log"; }

    // The settings file as `values` hold it, exactly as the store writes it.
    void ExpectStored(const std::string& bytes, const json& values, const std::string& when) {
        EXPECT_EQ(bytes, expected_.Of(values)) << when << ": not the store's bytes for " << values.dump();
    }

    // The values the file holds after a run that started from the old ones and moved the slider
    // through `moves`, killed or not: the old ones, or those of one of the run's saves (the level's
    // controls first store their starting sensitivity when the old one is out of range).
    json CheckState(const std::vector<int>& moves, const std::string& when) {
        const std::string bytes = ReadText(file_);
        const json found = json::parse(bytes, nullptr, false);
        if (found.is_discarded() || !found.is_object() || !found.contains(kKey) || !found[kKey].is_number_integer()) {
            ADD_FAILURE() << when << ": the settings file is not a whole settings object:\n" << bytes;
            return old_;
        }
        const int before = old_[kKey].get<int>(), value = found[kKey].get<int>();
        std::set<int> states(moves.begin(), moves.end());
        states.insert({before, ControlSetup::StartingLookSensitivity(before)});
        EXPECT_EQ(states.count(value), 1u) << when << ": " << kKey << " " << value << " was never set by this run";
        json same = old_;
        same[kKey] = value;
        EXPECT_EQ(found, same) << when << ": other settings changed";
        ExpectStored(bytes, found, when);
        return found;
    }

    fs::path dir_, settingsDir_, file_;
    SaveWatch watch_{file_};
    StoreBytes expected_{dir_ / "expected" / "settings.json"};
    std::mt19937 random_;
    json old_;  // what the settings file held when the current run started
    Tally tally_;
};

// Two chains side by side, one per core of a small machine, share the kills.
TEST(SettingsKillTest, EveryKillWhileSavingLeavesTheOldOrTheNewFileAndNoPileOfTemporaries) {
    const test::TempContent box;
    const int kills = KillCount();
    KillChain chains[] = {{box.root() / "a", kSeed}, {box.root() / "b", kSeed + 1}};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(chains); ++i)
        threads.emplace_back([&chains, i, share = (kills + int(i)) / int(std::size(chains))] {
            KillChain& chain = chains[i];
            chain.Prepare();
            if (!::testing::Test::HasFailure()) chain.Kill(share);
        });
    for (std::thread& t : threads) t.join();

    KillChain::Tally sum;
    for (const KillChain& chain : chains) {
        const KillChain::Tally& t = chain.tally();
        sum.killed += t.killed, sum.cutShort += t.cutShort, sum.ranOut += t.ranOut;
        sum.window = std::max(sum.window, t.window);
    }
    std::printf(
        "settings kill test: %d kills (%d inside a write), %d runs ended first; kill moments seeded %u "
        "and %u, over up to %.0f ms\n",
        sum.killed, sum.cutShort, sum.ranOut, kSeed, kSeed + 1, sum.window * 1000);
    if (::testing::Test::HasFailure()) return;
    EXPECT_EQ(sum.killed, kills) << sum.ranOut << " runs ended before their kill moment";
    // Kills that all landed between saves would show nothing about a cut-short write.
    EXPECT_GT(sum.cutShort, 0) << "no kill landed inside a write";
    for (KillChain& chain : chains) chain.CheckCleanStart();
}

}  // namespace
}  // namespace kw
