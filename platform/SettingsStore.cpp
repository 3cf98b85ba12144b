#include "platform/SettingsStore.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/Files.h"

namespace kw {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string ErrorText(int error) { return std::error_code(error, std::generic_category()).message(); }

// Empty on success, else the OS error of the failing call.
std::string WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return ErrorText(errno);
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

// Pushes a file's data to the storage device, not just the kernel's cache.
std::string SyncFile(int fd) {
#ifdef F_FULLFSYNC
    // Apple's fsync leaves data in the drive's cache; F_FULLFSYNC does not.
    if (::fcntl(fd, F_FULLFSYNC) == 0) return {};
#endif
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return ErrorText(errno);
    }
    return {};
}

// Makes a rename or a new file in `dir` durable. Filesystems that cannot sync a folder
// (EINVAL) are not an error: the data itself is already on disk.
std::string SyncFolder(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ErrorText(errno);
    std::string error;
    if (::fsync(fd) != 0 && errno != EINVAL) error = ErrorText(errno);
    ::close(fd);
    return error;
}

fs::path FolderOf(const fs::path& file) {
    fs::path dir = file.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

// Writes, syncs and closes a freshly created `fd`. Empty on success.
std::string FillAndClose(int fd, std::string_view bytes) {
    std::string error = WriteAll(fd, bytes);
    if (error.empty()) error = SyncFile(fd);
    if (::close(fd) != 0 && error.empty()) error = ErrorText(errno);
    return error;
}

// The temporary files ReplaceFile makes for `file`: ".<name>.tmp-<pid>-<n>" in its folder.
std::string TemporaryStem(const fs::path& file) { return "." + file.filename().string() + ".tmp-"; }

// Removes the temporary files of `file` left by runs that were killed while writing it. Files of
// processes still alive (this one included) are theirs to finish.
void RemoveStaleTemporaries(const fs::path& file) {
    const std::string stem = TemporaryStem(file);
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(FolderOf(file), ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(stem)) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + stem.size(), &end, 10);
        if (pid <= 0 || pid > INT_MAX || *end != '-' || !entry.is_regular_file(ec)) continue;
        if (::kill(pid_t(pid), 0) == 0 || errno == EPERM) continue;
        fs::remove(entry.path(), ec);
    }
}

// The file a path names once symbolic links are followed, so a settings file that is a link is
// written through to its target and stays a link. A loop of links is left as it is (the write
// then fails on it).
fs::path ThroughLinks(const fs::path& file) {
    fs::path target = file;
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(target, ec); ++hops) {
        fs::path link = fs::read_symlink(target, ec);
        if (ec) break;
        target = link.is_absolute() ? link : FolderOf(target) / link;
    }
    return target;
}

// Replaces `file` with `bytes` so that readers, and the disk after a crash, see either
// the old content or the new, never a mix. Empty on success, else what failed; on failure
// the old file is untouched and the temporary file is gone.
std::string ReplaceFile(const fs::path& requested, std::string_view bytes) {
    const fs::path file = ThroughLinks(requested);
    const fs::path dir = FolderOf(file);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return "creating folder " + dir.string() + ": " + ec.message();

    // Unique within the process by the counter and across processes by the pid; O_EXCL
    // skips leftovers of a crashed run that had the same pid.
    static std::atomic<unsigned> counter{0};
    const std::string stem = TemporaryStem(file) + std::to_string(::getpid()) + "-";
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = dir / (stem + std::to_string(counter++));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && (errno != EEXIST || attempt == 100)) return "creating temporary file: " + ErrorText(errno);
    }
    if (std::string error = FillAndClose(fd, bytes); !error.empty()) {
        ::unlink(temp.c_str());
        return "writing temporary file: " + error;
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        std::string error = ErrorText(errno);
        ::unlink(temp.c_str());
        return "renaming temporary file: " + error;
    }
    if (std::string error = SyncFolder(dir); !error.empty()) return "syncing folder: " + error;
    return {};
}

// Copies `bytes` to "<file>.broken-N" for the lowest N not taken; never replaces an
// existing file. Returns the backup's path, or the error.
struct BackupResult {
    fs::path path;
    std::string error;
};

BackupResult WriteBackup(const fs::path& file, std::string_view bytes) {
    constexpr int kMaxBackups = 10000;
    for (int n = 1; n <= kMaxBackups; ++n) {
        fs::path backup = file.string() + ".broken-" + std::to_string(n);
        int fd = ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return {{}, ErrorText(errno)};
        }
        if (std::string error = FillAndClose(fd, bytes); !error.empty()) {
            ::unlink(backup.c_str());
            return {{}, error};
        }
        SyncFolder(FolderOf(file));  // the copy is complete either way; the original stays
        return {backup, {}};
    }
    return {{}, "all " + std::to_string(kMaxBackups) + " backup names are taken"};
}

enum class ReadStatus { Ok, Missing, Failed };

struct ReadResult {
    ReadStatus status = ReadStatus::Ok;
    std::string bytes;
    std::string error;
};

ReadResult ReadFile(const fs::path& file) {
    // O_NONBLOCK keeps a FIFO at the path from stalling the game; it does not affect
    // reads of regular files.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR: a component of the folder is a file, so there is no settings file.
        if (errno == ENOENT || errno == ENOTDIR) return {ReadStatus::Missing, {}, {}};
        return {ReadStatus::Failed, {}, ErrorText(errno)};
    }
    ReadResult result;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result = {ReadStatus::Failed, {}, ErrorText(errno)};
    } else if (!S_ISREG(info.st_mode)) {
        result = {ReadStatus::Failed, {}, S_ISDIR(info.st_mode) ? ErrorText(EISDIR) : "not a regular file"};
    } else {
        char buffer[16384];
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result = {ReadStatus::Failed, {}, ErrorText(errno)};
                break;
            }
            if (n == 0) break;
            result.bytes.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return result;
}

// Whole numbers are accepted whether written as 3 or 3.0; anything outside int is not.
std::optional<int> AsInt(const json& value) {
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(INT_MAX)) return static_cast<int>(u);
    } else if (value.is_number_integer()) {
        auto i = value.get<std::int64_t>();
        if (i >= INT_MIN && i <= INT_MAX) return static_cast<int>(i);
    } else if (value.is_number_float()) {
        double d = value.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && d >= INT_MIN && d <= INT_MAX) return static_cast<int>(d);
    }
    return std::nullopt;
}

std::string Quoted(const std::string& key) { return json(key).dump(-1, ' ', false, json::error_handler_t::replace); }

std::string ListKeys(const std::vector<std::string>& keys) {
    constexpr size_t kShown = 10;
    std::string list;
    for (size_t i = 0; i < keys.size() && i < kShown; ++i) list += (i ? ", " : "") + Quoted(keys[i]);
    if (keys.size() > kShown) list += " and " + std::to_string(keys.size() - kShown) + " more";
    return list;
}

void WriteToStderr(const std::string& line) {
    std::string out = line + '\n';
    std::fwrite(out.data(), 1, out.size(), stderr);
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file, Reporter report) : file_(std::move(file)) {
    SetReporter(std::move(report));
    RemoveStaleTemporaries(ThroughLinks(file_));
    Load();
}

std::filesystem::path SettingsStore::DefaultFile() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "keyway" / "settings.json";
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".local" / "share" / "keyway" / "settings.json";
    return "./keyway-settings.json";
}

int SettingsStore::GetInt(std::string_view key) const { return Find(key).value_or(0); }

std::optional<int> SettingsStore::Find(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool SettingsStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void SettingsStore::SetInt(std::string_view key, int value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (it->second == value && !unsaved_) return;
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
    }
    Save();
}

void SettingsStore::SetReporter(Reporter report) { report_ = report ? std::move(report) : Reporter(WriteToStderr); }

void SettingsStore::Report(const std::string& line) const { report_(line); }

void SettingsStore::Load() {
    ReadResult read = ReadFile(file_);
    if (read.status == ReadStatus::Missing) return;
    if (read.status == ReadStatus::Failed) {
        Report("settings: cannot read " + file_.string() + ": " + read.error + "; changes will not be saved");
        saveBlocked_ = true;
        return;
    }

    // The parser takes a NUL byte for the end of input and would ignore what follows it;
    // no valid JSON text contains one, so such a file counts as broken.
    json parsed(json::value_t::discarded);
    std::string parseError;
    if (read.bytes.find('\0') == std::string::npos) {
        if (std::optional<Json> j = ParseJson(read.bytes, parseError)) parsed = std::move(*j);
    }

    std::string problem;
    if (read.bytes.empty()) {
        problem = "is empty";
    } else if (parsed.is_discarded()) {
        problem = "is not valid JSON";
    } else if (!parsed.is_object()) {
        problem = "is not a JSON object";
    } else {
        std::vector<std::string> badKeys;
        for (const auto& [key, value] : parsed.items()) {
            if (auto number = AsInt(value)) {
                values_[key] = *number;
            } else {
                badKeys.push_back(key);
            }
        }
        if (badKeys.empty()) return;
        problem = "has entries that are not ints (" + ListKeys(badKeys) + "), which were dropped";
    }

    // Keep the original bytes before anything replaces the file; if that is impossible,
    // leave the file alone for the rest of the session.
    BackupResult backup = WriteBackup(file_, read.bytes);
    if (!backup.error.empty()) {
        Report("settings: " + file_.string() + " " + problem + "; cannot back it up: " + backup.error +
               "; changes will not be saved");
        saveBlocked_ = true;
        return;
    }
    Report("settings: " + file_.string() + " " + problem + "; the original is kept as " + backup.path.string());
    // Rewrite the file with what was usable, so the next start neither reports nor backs
    // up the same file again.
    Save();
}

bool SettingsStore::Save() {
    if (saveBlocked_) return false;
    json object = json::object();
    for (const auto& [key, value] : values_) object[key] = value;
    std::string text = object.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    if (std::string error = ReplaceFile(file_, text); !error.empty()) {
        Report("settings: cannot save " + file_.string() + ": " + error);
        unsaved_ = true;
        return false;
    }
    unsaved_ = false;
    return true;
}

}  // namespace kw
