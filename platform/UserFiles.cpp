#include "platform/UserFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>

namespace kw {

namespace fs = std::filesystem;

namespace {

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

}  // namespace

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

ReadResult ReadUserFile(const fs::path& file) {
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

}  // namespace kw
