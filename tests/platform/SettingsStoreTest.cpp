/*
 * Exercises a file-backed store of ints under string keys on a real file system: reading, saving,
 * failed writes, broken files and the default location. Tests mostly prepare bytes in a folder of
 * their own, open a store on them, change a key, and then read the file and list the folder again.
 * SetInt does the saving itself, so no test calls a flush. The sandbox collects the store's report
 * lines, which are counted and searched for paths and error texts. Two guards change process-wide
 * state, the file size limit and environment variables, and put it back when their scope ends.
 */
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kw::SettingsStore;
using nlohmann::json;

// Binary mode keeps the bytes as they are, and stream buffer iterators do not skip white space. A
// file that cannot be opened reads as an empty string.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The stream is a temporary, so it is flushed and closed by the end
// of the statement and a store opened on the next line sees all the bytes.
void WriteBytes(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// With exceptions turned off, bad JSON gives a discarded value, which then fails the caller's
// comparison instead of throwing out of the test.
json ReadJson(const fs::path& file) { return json::parse(ReadBytes(file), nullptr, false); }

// Lists names starting with a dot too, so a temporary file left by the store shows up in the
// comparisons.
std::set<std::string> ListFolder(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// Takes the wording from the system's own message for the code, so the tests do not depend on the
// platform's phrasing.
std::string ErrorText(int error) { return std::error_code(error, std::generic_category()).message(); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A fresh folder per test, removed afterwards, plus a store factory that collects reports.
class Sandbox {
public:
    Sandbox() {
        // The process id keeps test processes running side by side apart, and the counter does so
        // for sandboxes within one process.
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() /
               ("keyway-settings-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Process ids are used again in time, so a folder of the same name may remain from a run
        // that was killed.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~Sandbox() {
        // The overloads taking an error code do not throw on file system errors, and an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        // Gives the owner's rights back first, since a folder without them could not be emptied.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    // A copy would remove the same folder a second time, and stores opened from the first would
    // still report to the first.
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const fs::path& Dir() const { return dir_; }
    fs::path File() const { return dir_ / "settings.json"; }
    // The reporter keeps a pointer to this sandbox, so the sandbox must outlive its stores. Tests
    // get this by declaring the box first.
    SettingsStore Open(const fs::path& file) {
        return SettingsStore(file, [this](const std::string& line) { reports.push_back(line); });
    }
    SettingsStore Open() { return Open(File()); }

    std::vector<std::string> reports;

private:
    fs::path dir_;
};

// ---- Reading and writing ---------------------------------------------------------------

TEST(SettingsStoreTest, MissingFileMeansEveryKeyIsAbsent) {
    Sandbox box;
    const fs::path file = box.Dir() / "not" / "yet" / "settings.json";
    SettingsStore store = box.Open(file);

    EXPECT_EQ(store.File(), file);
    EXPECT_EQ(store.GetInt("OpenedLevel"), 0);
    EXPECT_EQ(store.Find("OpenedLevel"), std::nullopt);
    EXPECT_FALSE(store.HasKey("OpenedLevel"));
    EXPECT_TRUE(box.reports.empty());
    EXPECT_FALSE(fs::exists(box.Dir() / "not")) << "loading alone must not create anything";
}

TEST(SettingsStoreTest, WritesAreVisibleToTheNextRead) {
    Sandbox box;
    SettingsStore store = box.Open();

    store.SetInt("OpenedLevel", 3);
    EXPECT_EQ(store.GetInt("OpenedLevel"), 3);
    EXPECT_EQ(store.Find("OpenedLevel"), 3);
    EXPECT_TRUE(store.HasKey("OpenedLevel"));

    store.SetInt("OpenedLevel", 5);
    EXPECT_EQ(store.GetInt("OpenedLevel"), 5);

    // Zero is also what an absent key reads as, but writing it must still store the key.
    store.SetInt("SelectedLevel", 0);
    EXPECT_TRUE(store.HasKey("SelectedLevel"));
    EXPECT_EQ(store.Find("SelectedLevel"), 0);
    // A second store reads the file while the first is still open, which proves that SetInt had
    // saved the key before it returned.
    EXPECT_TRUE(SettingsStore(box.File()).HasKey("SelectedLevel"));
    EXPECT_TRUE(box.reports.empty());
}

TEST(SettingsStoreTest, ValuesSurviveIntoANewStoreOnTheSameFile) {
    struct Entry {
        std::string key;
        int value;
    };
    // Covers both ends of the int range, the empty key, and keys that need escaping or are not
    // ASCII.
    const std::vector<Entry> entries = {
        {"OpenedLevel", 3},
        {"zero", 0},
        {"negative", -17},
        {"max", INT_MAX},
        {"min", INT_MIN},
        {"", 1},
        {"with \"quotes\" and \\ \n", 2},
        {"\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87", 4},  // UTF-8 "ключ"
    };
    Sandbox box;
    // None of these three folders exists yet, so the first SetInt has to create them all.
    const fs::path file = box.Dir() / "made" / "on" / "demand" / "settings.json";
    {
        SettingsStore store = box.Open(file);
        for (const Entry& e : entries) store.SetInt(e.key, e.value);
    }
    SettingsStore reopened = box.Open(file);
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.key);
        EXPECT_EQ(reopened.Find(e.key), e.value);
    }
    EXPECT_TRUE(box.reports.empty());
}

TEST(SettingsStoreTest, FileHoldsExactlyTheWrittenIntsWithSortedKeys) {
    Sandbox box;
    SettingsStore store = box.Open();
    store.SetInt("SelectedLevel", 2);
    store.SetInt("OpenedLevel", 1);
    // Writing a key again must replace its entry, so two keys remain in the file and not three.
    store.SetInt("OpenedLevel", 3);

    const std::string text = ReadBytes(box.File());
    EXPECT_EQ(json::parse(text, nullptr, false), json({{"OpenedLevel", 3}, {"SelectedLevel", 2}}));
    // Comparing parsed JSON ignores the order of keys, so the order is checked in the text itself.
    EXPECT_LT(text.find("OpenedLevel"), text.find("SelectedLevel"));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(ListFolder(box.Dir()), std::set<std::string>{"settings.json"}) << "no temporary files left";
}

TEST(SettingsStoreTest, CleanFilesLoadAsTheyAreAndWholeFloatsCountAsInts) {
    Sandbox box;
    // The parser reads 3.0, -0.0 and 1e2 as floats. They count as ints because they are whole and
    // within range, and the last two entries are the exact limits of that range.
    const std::string text = R"({"whole": 3.0, "negzero": -0.0, "exp": 1e2, "max": 2147483647, "min": -2147483648})";
    WriteBytes(box.File(), text);
    SettingsStore store = box.Open();

    EXPECT_EQ(store.Find("whole"), 3);
    EXPECT_EQ(store.Find("negzero"), 0);
    EXPECT_EQ(store.Find("exp"), 100);
    EXPECT_EQ(store.Find("max"), INT_MAX);
    EXPECT_EQ(store.Find("min"), INT_MIN);
    EXPECT_TRUE(box.reports.empty());
    EXPECT_EQ(ReadBytes(box.File()), text) << "a clean load does not rewrite the file";
    EXPECT_EQ(ListFolder(box.Dir()), std::set<std::string>{"settings.json"});
}

// ---- Failed writes ---------------------------------------------------------------------

TEST(SettingsStoreTest, FailedWriteKeepsTheValueInMemoryAndReportsOnce) {
    Sandbox box;
    // A path that leads through a plain file fails with ENOTDIR for every user. Taking away write
    // permission would not stop a test run as root.
    const fs::path blocker = box.Dir() / "blocker";
    WriteBytes(blocker, "a file where a folder should be");
    const fs::path file = blocker / "settings.json";
    SettingsStore store = box.Open(file);

    store.SetInt("OpenedLevel", 3);

    EXPECT_EQ(store.GetInt("OpenedLevel"), 3);
    // One report covers both opening the store and the failed write.
    ASSERT_EQ(box.reports.size(), 1u);
    EXPECT_TRUE(Contains(box.reports[0], file.string())) << box.reports[0];
    EXPECT_TRUE(Contains(box.reports[0], ErrorText(ENOTDIR))) << box.reports[0];
    EXPECT_EQ(ReadBytes(blocker), "a file where a folder should be");
    EXPECT_EQ(ListFolder(box.Dir()), std::set<std::string>{"blocker"});
}

// Caps the size of files this process may write, so a write fails part way through.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The old limit is saved before anything changes, and the signal is ignored before the
        // limit drops, because SIGXFSZ ends the process by default.
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // turn the signal into an EFBIG error
        rlimit limit = old_;
        // Lowers the soft limit alone. An unprivileged process could not raise the hard limit
        // again afterwards.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // Undone in the opposite order, so the low limit is never in force while the signal has
        // its old effect.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST(SettingsStoreTest, WriteFailingPartWayLeavesTheOldFileWhole) {
    Sandbox box;
    SettingsStore store = box.Open();
    store.SetInt("OpenedLevel", 3);
    const std::string before = ReadBytes(box.File());
    const std::string longKey(4096, 'k');
    {
        // Leaves room for 16 bytes more than the old file. The new content has a key of 4096
        // bytes, so it gets past the start and then fails. The block ends before the checks, so
        // that nothing else the test writes meets the limit.
        FileSizeLimit limit(before.size() + 16);
        store.SetInt(longKey, 7);
    }

    EXPECT_EQ(store.GetInt(longKey), 7);
    ASSERT_EQ(box.reports.size(), 1u);
    EXPECT_TRUE(Contains(box.reports[0], box.File().string())) << box.reports[0];
    EXPECT_TRUE(Contains(box.reports[0], ErrorText(EFBIG))) << box.reports[0];
    EXPECT_EQ(ReadBytes(box.File()), before);
    EXPECT_EQ(ListFolder(box.Dir()), std::set<std::string>{"settings.json"}) << "temporary file removed";

    // Once writing works again the next change saves everything held in memory.
    store.SetInt("SelectedLevel", 1);
    // The long key appears here although its own write failed: a save writes everything in memory,
    // not just the latest change.
    EXPECT_EQ(ReadJson(box.File()), json({{"OpenedLevel", 3}, {longKey, 7}, {"SelectedLevel", 1}}));
}

// A pid that no process has: a child that has ended and been reaped.
pid_t EndedProcess() {
    pid_t child = ::fork();
    // _exit leaves without running exit handlers or flushing the output buffers copied from the
    // parent, which would otherwise be written twice.
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The wait above matters: until a child is reaped, its pid still belongs to a process.
    return child;
}

TEST(SettingsStoreTest, OpeningRemovesOnlyTheTemporaryFilesOfEndedRuns) {
    Sandbox box;
    WriteBytes(box.File(), R"({"OpenedLevel": 4})");
    const std::string dead = std::to_string(EndedProcess()), alive = std::to_string(::getpid());
    // The store's temporary names are a dot, the file's name, ".tmp-", the writer's pid and a
    // number. A file goes when the whole pattern fits and that pid has ended; each kept row breaks
    // one part of this.
    const struct {
        std::string name;
        bool kept;
    } files[] = {
        {".settings.json.tmp-" + dead + "-0", false},  // a run killed while it wrote
        {".settings.json.tmp-" + dead + "-17", false},
        {".settings.json.tmp-" + alive + "-3", true},  // a store of a live process may be writing it
        {".other.json.tmp-" + dead + "-0", true},      // another file's
        {".settings.json.tmp-x-0", true},              // not a name the store makes
        {"settings.json.broken-1", true},              // a backup
    };
    for (const auto& f : files) WriteBytes(box.Dir() / f.name, "{");
    SettingsStore store = box.Open();
    EXPECT_EQ(store.GetInt("OpenedLevel"), 4);
    const std::set<std::string> left = ListFolder(box.Dir());
    for (const auto& f : files) EXPECT_EQ(left.count(f.name), f.kept ? 1u : 0u) << f.name;
    EXPECT_TRUE(box.reports.empty());
}

TEST(SettingsStoreTest, ASettingsFileThatIsALinkIsWrittenThroughToItsTarget) {
    Sandbox box;
    fs::create_directories(box.Dir() / "real");
    WriteBytes(box.Dir() / "real" / "data.json", R"({"OpenedLevel": 2})");
    // A relative link is resolved from the folder that holds it, not from the working directory,
    // so a store that followed it by hand would have to do the same.
    fs::create_symlink(fs::path("real") / "data.json", box.File());  // relative, as users make them
    {
        SettingsStore store = box.Open();
        EXPECT_EQ(store.GetInt("OpenedLevel"), 2);
        store.SetInt("OpenedLevel", 5);
    }
    // Renaming a finished temporary file onto the link's own path would replace the link with a
    // plain file and leave the target at 2.
    EXPECT_TRUE(fs::is_symlink(box.File()));
    EXPECT_EQ(ReadJson(box.Dir() / "real" / "data.json"), json({{"OpenedLevel", 5}}));
    EXPECT_EQ(ListFolder(box.Dir() / "real"), std::set<std::string>{"data.json"}) << "no temporary file is left";
    EXPECT_TRUE(box.reports.empty());
}

TEST(SettingsStoreTest, UnreadableFileIsReportedAndNeverWrittenOver) {
    Sandbox box;
    fs::create_directories(box.File());  // a folder where the file should be
    // Gives the folder some content, so the listing at the end would show if the store had emptied
    // or replaced it.
    WriteBytes(box.File() / "inside", "x");
    SettingsStore store = box.Open();

    ASSERT_EQ(box.reports.size(), 1u);
    EXPECT_TRUE(Contains(box.reports[0], box.File().string())) << box.reports[0];
    // Checked after the report, so this value has nowhere to go but memory: it can be read back
    // while the folder stays as it was.
    store.SetInt("OpenedLevel", 3);
    EXPECT_EQ(store.GetInt("OpenedLevel"), 3);
    EXPECT_TRUE(fs::is_directory(box.File()));
    EXPECT_EQ(ListFolder(box.File()), std::set<std::string>{"inside"});
    EXPECT_EQ(ListFolder(box.Dir()), std::set<std::string>{"settings.json"});
}

TEST(SettingsStoreTest, ReportsGoToStderrUnlessReplaced) {
    Sandbox box;
    const fs::path blocker = box.Dir() / "blocker";
    WriteBytes(blocker, "");
    SettingsStore store(blocker / "settings.json");

    // Capturing starts after the store is built, so the text examined belongs to the failed write
    // alone.
    testing::internal::CaptureStderr();
    store.SetInt("a", 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Contains(err, (blocker / "settings.json").string())) << err;
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.back(), '\n');
    // The first newline is also the last character, so the report is a single finished line.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line";

    std::vector<std::string> lines;
    // Takes effect on an existing store: the second failure must reach the new reporter and leave
    // stderr empty.
    store.SetReporter([&](const std::string& line) { lines.push_back(line); });
    testing::internal::CaptureStderr();
    store.SetInt("b", 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(lines.size(), 1u);
}

// ---- Broken files ----------------------------------------------------------------------

struct BrokenCase {
    const char* name;
    std::string bytes;
    json kept;                         // the int entries that survive
    // Expected both as names in the report and as keys that the store no longer has.
    std::vector<std::string> badKeys;  // entries the report must name
};

// GoogleTest finds this through the parameter's namespace and prints the case's name in place of
// its raw contents.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenFileTest : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFileTest, IsBackedUpReportedOnceAndReplacedByWhatWasUsable) {
    const BrokenCase& c = GetParam();
    Sandbox box;
    WriteBytes(box.File(), c.bytes);
    // The folder is fresh, so the first free backup number is 1.
    const fs::path backup = box.File().string() + ".broken-1";
    {
        SettingsStore store = box.Open();

        ASSERT_EQ(box.reports.size(), 1u);
        const std::string& report = box.reports[0];
        EXPECT_TRUE(Contains(report, box.File().string())) << report;
        EXPECT_TRUE(Contains(report, backup.string())) << report;
        // Searches for the key within its quotes; a bare b or c would be found in the file's path
        // or in ordinary words.
        for (const std::string& key : c.badKeys) EXPECT_TRUE(Contains(report, '"' + key + '"')) << report;
        EXPECT_EQ(ReadBytes(backup), c.bytes) << "the backup holds the original bytes";

        for (const auto& [key, value] : c.kept.items()) EXPECT_EQ(store.Find(key), value.get<int>()) << key;
        for (const std::string& key : c.badKeys) EXPECT_FALSE(store.HasKey(key)) << key;

        // The first save must hold the usable entries and the new one but none of the bad ones,
        // which remain in the backup.
        store.SetInt("Later", 9);
        json expected = c.kept;
        expected["Later"] = 9;
        EXPECT_EQ(ReadJson(box.File()), expected);
    }
    // The repaired file loads cleanly: no second report, no second backup.
    SettingsStore reopened = box.Open();
    // Both stores report to the same sandbox, so a count that stays at 1 shows that the second
    // opening was silent.
    EXPECT_EQ(box.reports.size(), 1u);
    EXPECT_EQ(reopened.GetInt("Later"), 9);
    EXPECT_EQ(ListFolder(box.Dir()), (std::set<std::string>{"settings.json", "settings.json.broken-1"}));
}

// Text that does not parse as a whole keeps nothing, even when it begins well: "binary" holds a
// valid object of 7 bytes followed by three more, and its length is given because one of them is a
// zero that would end a C string. Within a valid object the entries are judged one by one. Here
// 2147483648 and -2147483649 lie just one step outside int, and true does not count as 1.
INSTANTIATE_TEST_SUITE_P(
    SettingsStoreTest, BrokenFileTest,
    testing::Values(BrokenCase{"garbage", "this is not json at all", json::object(), {}},
                    BrokenCase{"array", "[1,2]", json::object(), {}}, BrokenCase{"number", "7", json::object(), {}},
                    BrokenCase{"empty", "", json::object(), {}}, BrokenCase{"whitespace", " \n\t", json::object(), {}},
                    BrokenCase{"truncated", R"({"OpenedLevel": 3)", json::object(), {}},
                    BrokenCase{"binary", std::string("{\"a\":1}\0\xff\xfe", 10), json::object(), {}},
                    BrokenCase{"mixed", R"({"a":1,"b":"x","c":2.5})", json({{"a", 1}}), {"b", "c"}},
                    BrokenCase{"every_bad_kind",
                               R"({"keep": -4, "str": "5", "half": 2.5, "nul": null, "arr": [1], "obj": {"x": 1},
                       "flag": true, "over": 2147483648, "under": -2147483649, "huge": 1e300, "also": 8})",
                               json({{"keep", -4}, {"also", 8}}),
                               {"str", "half", "nul", "arr", "obj", "flag", "over", "under", "huge"}}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST(SettingsStoreTest, SuccessiveBrokenLoadsNeverOverwriteABackup) {
    Sandbox box;
    const std::string base = box.File().string() + ".broken-";
    // Takes number 1 beforehand, so the store has to look for a free number: the two broken files
    // go to 2 and 3.
    WriteBytes(base + "1", "kept by hand");

    WriteBytes(box.File(), "first broken");
    SettingsStore first = box.Open();
    WriteBytes(box.File(), "second broken");
    SettingsStore second = box.Open();

    EXPECT_EQ(ReadBytes(base + "1"), "kept by hand");
    EXPECT_EQ(ReadBytes(base + "2"), "first broken");
    EXPECT_EQ(ReadBytes(base + "3"), "second broken");
    ASSERT_EQ(box.reports.size(), 2u);
    EXPECT_TRUE(Contains(box.reports[0], base + "2")) << box.reports[0];
    EXPECT_TRUE(Contains(box.reports[1], base + "3")) << box.reports[1];
}

// ---- Default location ------------------------------------------------------------------

// Sets or clears an environment variable for one scope.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // Copied into a string because the pointer from getenv may no longer be valid once the
        // variable changes. An empty optional records that it was unset, which differs from being
        // set to nothing.
        if (const char* old = std::getenv(name)) old_ = old;
        // A null value removes the variable, while "" sets it to an empty text; the cases below
        // need both.
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~EnvVar() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    // Keeps the pointer and not a copy, so the name must outlive the guard, as a string literal
    // does.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SettingsStoreTest, DefaultFileFollowsTheDataHomeConvention) {
    struct Case {
        const char* xdg;
        const char* home;
        fs::path expected;
    };
    // XDG_DATA_HOME counts when it is an absolute path; unset, empty or relative, it gives way to
    // .local/share under HOME. When HOME is unset or empty as well, the file goes to the working
    // directory under a longer name.
    const std::vector<Case> cases = {
        {"/data", "/home/ann", "/data/keyway/settings.json"},
        {nullptr, "/home/ann", "/home/ann/.local/share/keyway/settings.json"},
        {"", "/home/ann", "/home/ann/.local/share/keyway/settings.json"},
        {"relative/dir", "/home/ann", "/home/ann/.local/share/keyway/settings.json"},
        {nullptr, nullptr, "./keyway-settings.json"},
        {nullptr, "", "./keyway-settings.json"},
    };
    for (const Case& c : cases) {
        // Null is replaced by a word, since adding a null pointer to a string is undefined.
        SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.xdg ? c.xdg : "(unset)") +
                     " HOME=" + (c.home ? c.home : "(unset)"));
        // Both guards live for one pass of the loop, so each case starts from the real environment
        // and the last one leaves it restored.
        EnvVar xdg("XDG_DATA_HOME", c.xdg);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(SettingsStore::DefaultFile(), c.expected);
    }
}

}  // namespace
