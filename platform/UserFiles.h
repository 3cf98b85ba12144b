#pragma once
// Files the program keeps for the user (the settings, recordings made in play): replaced
// atomically, broken ones backed up before anything replaces them, read without stalling on
// what is not a regular file. Nothing here throws; each failure comes back as its reason.
#include <filesystem>
#include <string>
#include <string_view>

namespace kw {

// Replaces `file` with `bytes` so that readers, and the disk after a crash, see either the old
// content or the new, never a mix: a temporary file ".<name>.tmp-<pid>-<n>" beside it is written,
// synced and renamed over it, then the folder is synced. A file that is a symbolic link is written
// through to its target. Empty on success, else what failed; on failure the old file is untouched
// and the temporary file is gone.
std::string ReplaceFile(const std::filesystem::path& file, std::string_view bytes);

// Removes the temporary files of `file` left by runs that were killed while writing it. Files of
// processes still alive (this one included) are theirs to finish.
void RemoveStaleTemporaries(const std::filesystem::path& file);

// The file a path names once symbolic links are followed (a loop of links is left as it is).
std::filesystem::path ThroughLinks(const std::filesystem::path& file);

// Copies `bytes` to "<file>.broken-N" for the lowest N not taken; never replaces an existing
// file. The backup's path, or the error.
struct BackupResult {
    std::filesystem::path path;
    std::string error;
};
BackupResult WriteBackup(const std::filesystem::path& file, std::string_view bytes);

// The bytes of a regular file. Missing: there is no such file (or a folder on its path is a file).
enum class ReadStatus { Ok, Missing, Failed };
struct ReadResult {
    ReadStatus status = ReadStatus::Ok;
    std::string bytes;
    std::string error;
};
ReadResult ReadUserFile(const std::filesystem::path& file);

}  // namespace kw
